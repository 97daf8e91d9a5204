#pragma once

#include <string>
#include <vector>

#include "engine/storage/log_sink.h"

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
int QuestionsCommand(const std::vector<std::string>& words);
int RethresholdCommand(const std::vector<std::string>& words);
int ExportCommand(const std::vector<std::string>& words);
int KeyCommand(const std::vector<std::string>& words);

// Proposes questions for the profile file at `path` from its bubbles, stores
// them, prints the blocks taken and logs a line; false (said on stderr) when
// the profile cannot be read or written.
bool StoreQuestionProposal(const std::string& path, LogSink& log);

}  // namespace markwise::cli
