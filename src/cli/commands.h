#pragma once

#include <string>
#include <vector>

#include "engine/storage/log_sink.h"
#include "engine/storage/settings.h"

namespace markwise::cli {

// Each command takes the words after its name and returns the exit status:
// 0 success, 1 refused or failed (with a one-line reason on stderr), 2 misuse.
// The settings are read from, and the defaults of a first start written to,
// `settings`.
int CreateProfileCommand(const std::vector<std::string>& words, SettingsStore& settings);
int ReadCommand(const std::vector<std::string>& words, SettingsStore& settings);
// Besides those: 3 when the run was interrupted (Ctrl-C).
int ProcessCommand(const std::vector<std::string>& words, SettingsStore& settings);
int ProfilesCommand(const std::vector<std::string>& words, SettingsStore& settings);
int ReviewCommand(const std::vector<std::string>& words, SettingsStore& settings);
int DemoCommand(const std::vector<std::string>& words);
int QuestionsCommand(const std::vector<std::string>& words, SettingsStore& settings);
int RethresholdCommand(const std::vector<std::string>& words, SettingsStore& settings);
int ExportCommand(const std::vector<std::string>& words, SettingsStore& settings);
int KeyCommand(const std::vector<std::string>& words, SettingsStore& settings);

// Proposes questions for the profile file at `path` from its bubbles, stores
// them, prints the blocks taken and logs a line; false (said on stderr) when
// the profile cannot be read or written.
bool StoreQuestionProposal(const std::string& path, LogSink& log);

}  // namespace markwise::cli
