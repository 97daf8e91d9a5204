#pragma once

#include <memory>
#include <string>

#include "cli/cli_args.h"
#include "cli/console_screen.h"
#include "engine/storage/activity_log.h"
#include "engine/storage/clock.h"
#include "engine/storage/settings.h"
#include "engine/storage/work_folders.h"

namespace markwise::cli {

// What every command works with: the settings, the working folders and the
// two logs, shown on the terminal.
struct Session {
  AppSettings settings;
  WorkFolders folders;
  SystemClock clock;
  ConsoleStatusBar status;
  ConsolePrompt prompt;
  ConsoleProgressBar progress;
  std::unique_ptr<ActivityLog> profileFile;
  std::unique_ptr<ActivityLog> processFile;
  std::unique_ptr<ConsoleLog> profileLog;
  std::unique_ptr<ConsoleLog> processLog;
};

// What a command may do to the working folder.
enum class FolderUse {
  // Make it, and the eight sub-folders in it, when missing: the commands that
  // write into it.
  MakeMissing,
  // Take it as it is; a folder that does not exist is an error. Nothing is
  // made, so a mistyped name leaves no folder behind.
  ExistingOnly,
};

// Loads the settings from `store` (writing the defaults of a first start
// into it), takes --workdir over the stored working folder and, as `use`
// says, makes the working folders. Null with the reason in `error` when there
// is no usable working folder.
std::unique_ptr<Session> OpenSession(const CommandArgs& args, SettingsStore& store, FolderUse use,
                                     std::string& error);

}  // namespace markwise::cli
