/*
 * Makes and removes the fuzz working folder and gives each input fresh files inside it. The
 * constructor gets a unique folder from mkdtemp and then creates the work sub-folders; if either
 * step fails, root_ is left empty, and callers check for that before use.
 */
#include "inputs/fuzz_work_folder.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/pipeline/work_folder_setup.h"

namespace markwise::fuzz {

namespace fs = std::filesystem;

FuzzWorkFolder::FuzzWorkFolder() {
  std::error_code error;
  std::string pattern = (fs::temp_directory_path(error) / "markwise-fuzz-XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in place, so pattern then holds the path of the folder it made.
  if (::mkdtemp(pattern.data()) == nullptr) return;
  root_ = pattern;
  folders_ = WorkFoldersOf(root_);
  SilentPrompt prompt;
  if (!CreateWorkFolders(root_, prompt)) {
    // A partly built tree is removed so that an empty root_ means there is no folder to use.
    fs::remove_all(root_, error);
    root_.clear();
  }
}

FuzzWorkFolder::~FuzzWorkFolder() {
  if (root_.empty()) return;
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

void EmptyFolder(const std::string& folder) {
  std::error_code error;
  // An error ends the walk quietly, and an entry that cannot be removed stays.
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    std::error_code ignored;
    fs::remove_all(entry->path(), ignored);
  }
}

bool WriteInputFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace markwise::fuzz
