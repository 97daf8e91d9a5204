/*
 * Builds the working directory's sub-folder paths and makes any that are missing. When workDir is
 * empty or a folder cannot be made, it tells the operator through the Prompt and returns false.
 */
#include "engine/work_folders.h"

#include <filesystem>
#include <system_error>

namespace markwise {

namespace {

std::string FolderPath(std::string_view workDir, std::string_view name) {
  std::string path(workDir);
  path += '/';
  path += name;
  path += '/';
  return path;
}

}  // namespace

WorkFolders WorkFoldersOf(std::string_view workDir) {
  WorkFolders f;
  f.ProfileImages = FolderPath(workDir, "ProfileImages");
  f.Profiles = FolderPath(workDir, "Profiles");
  f.ProcessIn = FolderPath(workDir, "ProcessIn");
  f.ProcessOut = FolderPath(workDir, "ProcessOut");
  f.ProcessFinal = FolderPath(workDir, "ProcessFinal");
  f.ProcessReject = FolderPath(workDir, "ProcessReject");
  f.Temp = FolderPath(workDir, "Temp");
  f.Log = FolderPath(workDir, "Log");
  return f;
}

bool CreateWorkFolders(std::string_view workDir, Prompt& prompt) {
  namespace fs = std::filesystem;
  if (workDir.empty()) {
    // An empty working directory would put the folders at the file-system root.
    prompt.Ask("No working folder is set.", "Working Directory", PromptButtons::Ok);
    return false;
  }
  for (std::string_view name : kWorkFolderNames) {
    // Each folder is made directly under workDir, in kWorkFolderNames order, and an existing
    // directory is left as it is.
    std::string path(workDir);
    path += '/';
    path += name;
    std::error_code error;
    if (fs::is_directory(path, error)) continue;
    // create_directory, not create_directories: one level only.
    if (!fs::create_directory(path, error) || error) {
      if (!error) error = std::make_error_code(std::errc::file_exists);
      prompt.Ask(error.message(), "Working Directory", PromptButtons::Ok);
      return false;
    }
  }
  return true;
}

}  // namespace markwise
