/*
 * Replaces a file by writing a temporary file made with mkstemp beside it and renaming that file
 * over the target; it also tells temporary names apart by their prefix. FileDescriptor closes the
 * descriptor on every early return unless it has been released. WriteFileAtomically releases it
 * only to close it itself, so a failed close is reported. After the rename, FlushFolder syncs the
 * folder so that the new entry survives a crash.
 */
#include "engine/storage/atomic_file.h"
#include "engine/storage/descriptor_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace markwise {

namespace {

constexpr std::string_view kTempPrefix = ".markwise-tmp-";

std::string SystemError(std::string_view what, const std::string& path) {
  return std::string(what) + " " + path + ": " + std::strerror(errno);
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

void FlushFolder(const std::string& folder) {
  // An empty folder means the target had no directory part, so the current directory is flushed; a
  // failure to open or sync it is ignored.
  FileDescriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY));
  if (dir.get() >= 0) ::fsync(dir.get());
}

}  // namespace

bool IsAtomicTempName(std::string_view fileName) {
  return fileName.starts_with(kTempPrefix);
}

Status WriteFileAtomically(const std::string& path, std::string_view content) {
  const std::filesystem::path target(path);
  const std::string folder = target.parent_path().string();
  // Never the target's name in it: a name near the file system's 255 bytes
  // would leave no room for the prefix, and the file could never be written.
  std::string pattern =
      (folder.empty() ? std::string() : folder + "/") + std::string(kTempPrefix) + "XXXXXX";
  FileDescriptor fd(::mkstemp(pattern.data()));
  if (fd.get() < 0) return Status::Failure(SystemError("Cannot create a file beside", path));
  const std::string temp = pattern;
  auto fail = [&](std::string_view what) {
    Status status = Status::Failure(SystemError(what, path));
    ::unlink(temp.c_str());
    return status;
  };
  // mkstemp makes the file private; results and profiles are ordinary files.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd.get(), static_cast<mode_t>(0666 & ~mask));
  if (!WriteAll(fd.get(), content)) return fail("Cannot write");
  if (::fsync(fd.get()) != 0) return fail("Cannot flush");
  if (::close(fd.release()) != 0) return fail("Cannot close");
  // The rename replaces the target in one step only within one file system, which is why the
  // temporary file is made in the target's folder.
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail("Cannot replace");
  FlushFolder(folder);
  return Status::Ok();
}

}  // namespace markwise
