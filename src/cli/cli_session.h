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

// Loads the settings (writing the defaults of a first start), takes --workdir
// over the stored working folder, and makes the working sub-folders. Null with
// the reason in `error` when there is no usable working folder.
std::unique_ptr<Session> OpenSession(const CommandArgs& args, std::string& error);

}  // namespace markwise::cli
