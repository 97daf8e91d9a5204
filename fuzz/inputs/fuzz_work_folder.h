#pragma once

#include <string>
#include <string_view>

#include "engine/storage/work_folders.h"

namespace markwise::fuzz {

// A working folder of its own under the system's temporary folder, with the
// eight sub-folders made, removed with everything in it when the object goes.
// Fuzz targets keep one for the whole run; regression tests make one a case.
class FuzzWorkFolder {
 public:
  FuzzWorkFolder();
  FuzzWorkFolder(const FuzzWorkFolder&) = delete;
  FuzzWorkFolder& operator=(const FuzzWorkFolder&) = delete;
  ~FuzzWorkFolder();

  // Empty when the folder could not be made.
  const std::string& root() const { return root_; }
  const WorkFolders& folders() const { return folders_; }

 private:
  std::string root_;
  WorkFolders folders_;
};

// Removes everything inside `folder`, keeping the folder, so that one input
// never sees the files another one left.
void EmptyFolder(const std::string& folder);

// Replaces the file at `path` with `bytes`; false when it cannot be written.
bool WriteInputFile(const std::string& path, std::string_view bytes);

}  // namespace markwise::fuzz
