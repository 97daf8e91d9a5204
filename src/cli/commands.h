#pragma once

#include <string>
#include <vector>

namespace markwise::cli {

// Each command takes the words after its name and returns the exit status:
// 0 success, 1 refused or failed (with a one-line reason on stderr), 2 misuse.
int CreateProfileCommand(const std::vector<std::string>& words);
int ReadCommand(const std::vector<std::string>& words);
// Besides those: 3 when the run was interrupted (Ctrl-C).
int ProcessCommand(const std::vector<std::string>& words);
int ProfilesCommand(const std::vector<std::string>& words);
int ReviewCommand(const std::vector<std::string>& words);
int DemoCommand(const std::vector<std::string>& words);

}  // namespace markwise::cli
