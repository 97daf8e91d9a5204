/*
 * Takes a working folder by opening a lock file at its root and holding an open-file-description
 * write lock on it. The FolderLock owns the descriptor, and closing it releases the lock. The
 * winner writes a "program pid host" line into the file so that a refused Take can name the
 * holder.
 */
#include "engine/storage/folder_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <utility>

namespace markwise {

namespace {

std::string ThisHost() {
  std::array<char, 256> name{};
  // Leaves the last byte unwritten so the zero-filled array stays terminated even when the name is
  // cut at the buffer's size; on failure the host is empty.
  if (gethostname(name.data(), name.size() - 1) != 0) return {};
  return name.data();
}

// A write lock over the whole file, owned by the open file description: two
// descriptors of one process exclude each other too, unlike process locks.
bool LockWhole(int fd) {
  // Value-initialisation leaves l_start and l_len at zero, which covers the file to its end
  // however it grows. It also leaves l_pid at zero, which OFD locks require.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// "program pid host" as the holder wrote it, for the message.
std::string HolderOf(int fd) {
  std::array<char, 512> text{};
  const ssize_t got = pread(fd, text.data(), text.size() - 1, 0);
  // A failed read (-1) or an empty file gives an empty stream, so program and pid stay empty and
  // the generic message is returned.
  std::istringstream words(std::string(text.data(), got > 0 ? static_cast<std::size_t>(got) : 0));
  std::string program;
  std::string pid;
  std::string host;
  words >> program >> pid >> host;
  if (program.empty() || pid.empty()) return "The working folder is in use by another program";
  const std::string where = host == ThisHost() ? "this host" : host;
  return "The working folder is in use by " + program + " (process " + pid + ") on " + where;
}

void WriteHolder(int fd, std::string_view program) {
  const std::string line =
      std::string(program) + " " + std::to_string(getpid()) + " " + ThisHost() + "\n";
  // Truncating first stops a longer line from an earlier holder leaving text after this one. A
  // failed write is ignored because the line only feeds the message.
  if (ftruncate(fd, 0) == 0) {
    [[maybe_unused]] const ssize_t written = pwrite(fd, line.data(), line.size(), 0);
  }
}

}  // namespace

Expected<FolderLock> FolderLock::Take(const std::string& workDir, std::string_view program) {
  if (workDir.empty()) return Expected<FolderLock>::Failure("No working folder is set.");
  const std::string path = workDir + "/" + std::string(kFolderLockName);
  // O_NOFOLLOW makes the open fail when the lock name is a symbolic link. The file is made on
  // first use and is never removed, only locked.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644);
  if (fd < 0) {
    return Expected<FolderLock>::Failure("The working folder cannot be locked: " + path + ": " +
                                         std::strerror(errno));
  }
  // Wrapping the descriptor before locking means every failure return below closes it through the
  // destructor.
  FolderLock lock(fd);
  if (!LockWhole(fd)) {
    // EAGAIN or EACCES means another description holds the lock; any other errno is reported with
    // the system's reason.
    if (errno == EAGAIN || errno == EACCES) return Expected<FolderLock>::Failure(HolderOf(fd));
    return Expected<FolderLock>::Failure("The working folder cannot be locked: " + path + ": " +
                                         std::strerror(errno));
  }
  WriteHolder(fd, program);
  return lock;
}

FolderLock::FolderLock(FolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace markwise
