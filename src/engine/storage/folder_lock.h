#pragma once

#include <string>
#include <string_view>

#include "engine/analysis/expected.h"

namespace markwise {

// The file at the working folder's root whose lock says the folder is in use.
inline constexpr std::string_view kFolderLockName = ".markwise.lock";

// One working folder held by this program: while a FolderLock lives, no other
// program (or other part of this one) can take the folder for work that
// writes or moves pages, results or profiles. The kernel drops the lock when
// its holder ends, however it ends, so a crash never leaves the folder locked.
class FolderLock {
 public:
  // Takes the folder for `program`, or says why not: in use ("The working
  // folder is in use by markwise-cli (process 1234) on this host"), or the
  // lock file cannot be made, with the system's reason.
  static Expected<FolderLock> Take(const std::string& workDir, std::string_view program);

  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

 private:
  explicit FolderLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace markwise
