#include "engine/file_moves.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/atomic_file.h"

namespace markwise {

namespace {

// The prefix of WriteFileAtomically's temporary files, which listings of pages
// and results pass over (IsAtomicTempName), so a copy cut short is never taken
// for a page.
constexpr std::string_view kCopyPrefix = ".markwise-tmp-";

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

std::string FolderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

// A rename is on disk only once its folders are.
void FlushFolder(const std::string& folder) {
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY));
  if (dir.get() >= 0) ::fsync(dir.get());
}

std::string Reason(std::string_view what, const std::string& from, const std::string& to,
                   int error) {
  return std::string(what) + " " + from + " to " + to + ": " + std::strerror(error);
}

bool CopyAll(int in, int out) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      done += put;
    }
  }
}

// The copy is whole and on disk under its final name before the original goes.
Status CopyAcross(const std::string& from, const std::string& to) {
  FileDescriptor in(::open(from.c_str(), O_RDONLY));
  struct stat info {};
  if (in.get() < 0 || ::fstat(in.get(), &info) != 0) {
    return Status::Failure(Reason("Cannot move", from, to, errno));
  }
  if (!S_ISREG(info.st_mode)) return Status::Failure(Reason("Cannot move", from, to, EINVAL));
  const std::string folder = FolderOf(to);
  std::string temp = folder + "/" + std::string(kCopyPrefix) +
                     std::filesystem::path(to).filename().string() + ".XXXXXX";
  FileDescriptor out(::mkstemp(temp.data()));
  if (out.get() < 0) return Status::Failure(Reason("Cannot copy", from, to, errno));
  auto fail = [&](std::string_view what) {
    const int error = errno;
    ::unlink(temp.c_str());
    return Status::Failure(Reason(what, from, to, error));
  };
  ::fchmod(out.get(), info.st_mode & 07777);
  if (!CopyAll(in.get(), out.get())) return fail("Cannot copy");
  if (::fsync(out.get()) != 0) return fail("Cannot flush the copy of");
  if (::close(out.release()) != 0) return fail("Cannot copy");
  if (::rename(temp.c_str(), to.c_str()) != 0) return fail("Cannot copy");
  FlushFolder(folder);
  if (::unlink(from.c_str()) != 0) {
    return Status::Failure(Reason("Copied but could not remove the original of", from, to, errno));
  }
  return Status::Ok();
}

}  // namespace

// A rename is one step in the file system's journal: after a crash the file
// is under one name or the other, never under none. Flushing the folders would
// only make the move last sooner, and a move a crash undoes merely has the
// page read again, so the run does not wait for the disk here.
Status MoveFileReplacing(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) == 0) return Status::Ok();
  if (errno == EXDEV) return CopyAcross(from, to);
  return Status::Failure(Reason("Cannot move", from, to, errno));
}

}  // namespace markwise
