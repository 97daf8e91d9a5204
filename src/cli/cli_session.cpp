/*
 * Builds the Session that every command shares. It loads the settings from the store, takes the
 * working folder from --workdir or the settings, checks or makes that folder as the FolderUse
 * asks, and connects the two activity logs to the terminal. The status bar is tied to the progress
 * bar before anything is printed, so later lines erase the bar and draw it again. The Session
 * lives behind a unique_ptr, so the members that other members point at (progress, status, clock)
 * keep their addresses when it is returned.
 */
#include "cli/cli_session.h"

#include <filesystem>

#include "decode/image_decoding.h"
#include "engine/pipeline/work_folder_setup.h"

namespace markwise::cli {

namespace {

// The working folder, when it is there to be used as it is.
bool ExistingFolder(const std::string& folder, std::string& error) {
  std::error_code ec;
  // With an error_code this never throws; a failed check counts as no folder.
  if (std::filesystem::is_directory(folder, ec)) return true;
  // exists tells a path that is there but is no folder (a file, say) from one that is absent, only
  // to word the message.
  error =
      std::filesystem::exists(folder, ec) ? "not a folder: " + folder : "no such folder: " + folder;
  return false;
}

}  // namespace

std::unique_ptr<Session> OpenSession(const CommandArgs& args, SettingsStore& store, FolderUse use,
                                     std::string& error) {
  auto session = std::make_unique<Session>();
  session->status.KeepBelow(&session->progress);
  session->status.SetVerbose(args.Has("verbose"));
  session->settings = LoadSettings(store);
  SetPixelLimit(PixelLimitOf(session->settings));
  SetPdfDpi(session->settings.PdfDpi);
  if (auto workdir = args.Value("workdir")) {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(*workdir, ec);
    // If absolute fails, the text is kept as typed; the loop below then strips trailing slashes,
    // e.g. "/data/work/" becomes "/data/work", while the size guard leaves a bare "/" alone.
    session->settings.WorkDir = ec ? *workdir : absolute.lexically_normal().string();
    while (session->settings.WorkDir.size() > 1 && session->settings.WorkDir.ends_with('/')) {
      session->settings.WorkDir.pop_back();
    }
  }
  if (session->settings.WorkDir.empty()) {
    error = "no working folder: give --workdir DIR or set WorkDir in the settings file";
    return nullptr;
  }
  if (use == FolderUse::ExistingOnly) {
    if (!ExistingFolder(session->settings.WorkDir, error)) return nullptr;
  } else {
    // A folder named on the command line is made when missing; the eight
    // sub-folders below it are made one level deep as the window does.
    std::error_code made;
    // The error from this call is not checked; only the result of CreateWorkFolders decides
    // whether the session opens.
    std::filesystem::create_directories(session->settings.WorkDir, made);
    if (!CreateWorkFolders(session->settings.WorkDir, session->prompt)) {
      error = "cannot make the working folders in " + session->settings.WorkDir;
      return nullptr;
    }
  }
  session->folders = WorkFoldersOf(session->settings.WorkDir);
  // Both daily files are written into the Log folder; each gets a MessagePanel on this session's
  // status bar.
  session->profileFile = std::make_unique<ActivityLog>(
      LogKind::Profile, session->folders.Log, session->clock, MessagePanel(&session->status));
  session->processFile = std::make_unique<ActivityLog>(
      LogKind::Process, session->folders.Log, session->clock, MessagePanel(&session->status));
  // ConsoleLog keeps a reference to its file, so the files must be built first; a line written to
  // either console log reaches both stderr and its daily file.
  session->profileLog = std::make_unique<ConsoleLog>(*session->profileFile, session->status);
  session->processLog = std::make_unique<ConsoleLog>(*session->processFile, session->status);
  return session;
}

}  // namespace markwise::cli
