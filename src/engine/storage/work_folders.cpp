/*
 * Builds the working directory's sub-folder paths and makes the folders, stopping at the first one
 * that cannot be made.
 */
#include "engine/storage/work_folders.h"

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

Status MakeWorkFolders(std::string_view workDir) {
  namespace fs = std::filesystem;
  // An empty working directory would put the folders at the file-system root.
  if (workDir.empty()) return Status::Failure("No working folder is set.");
  // Folders are made in kWorkFolderNames order, so a failure leaves the ones made before it in
  // place.
  for (std::string_view name : kWorkFolderNames) {
    std::string path(workDir);
    path += '/';
    path += name;
    std::error_code error;
    if (fs::is_directory(path, error)) continue;
    // create_directory, not create_directories: one level only.
    if (!fs::create_directory(path, error) || error) {
      if (!error) error = std::make_error_code(std::errc::file_exists);
      return Status::Failure(error.message());
    }
  }
  return Status::Ok();
}

}  // namespace markwise
