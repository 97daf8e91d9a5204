#include "engine/storage/file_moves.h"
#include "engine/storage/descriptor_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace markwise {

namespace {

// Beside the target while it is copied; hidden, so no listing takes it for a page.
constexpr std::string_view kCopyPrefix = ".markwise-tmp-move-";

std::string SystemError(std::string_view what, const std::string& path, int error) {
  return std::string(what) + " " + path + ": " + std::strerror(error);
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

std::string FolderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

void FlushFolder(const std::string& path) {
  Descriptor dir(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY));
  if (dir.get() >= 0) ::fsync(dir.get());
}

// A full, flushed copy of `from` in a hidden file of the target's folder.
Expected<std::string> CopyBeside(const std::string& from, const std::string& to) {
  // A link is never copied: its target could be any file the operator may read.
  Descriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (in.get() < 0) return Expected<std::string>::Failure(SystemError("Cannot open", from, errno));
  std::string temp = FolderOf(to) + "/" + std::string(kCopyPrefix) + "XXXXXX";
  Descriptor out(::mkstemp(temp.data()));
  if (out.get() < 0) {
    return Expected<std::string>::Failure(SystemError("Cannot create a file beside", to, errno));
  }
  struct stat source {};
  if (::fstat(in.get(), &source) == 0) ::fchmod(out.get(), source.st_mode & 07777);
  const bool copied = CopyBytes(in.get(), out.get()) && ::fsync(out.get()) == 0;
  const int error = errno;
  if (out.Close() != 0 || !copied) {
    ::unlink(temp.c_str());
    return Expected<std::string>::Failure(SystemError("Cannot copy", from, copied ? errno : error));
  }
  return temp;
}

// Puts a finished file in place under its final name.
Status PlaceFile(const std::string& temp, const std::string& to, ExistingTarget existing) {
  if (existing == ExistingTarget::Replace) {
    if (::rename(temp.c_str(), to.c_str()) == 0) return Status::Ok();
    return Status::Failure(SystemError("Cannot replace", to, errno));
  }
  if (::link(temp.c_str(), to.c_str()) == 0) {
    ::unlink(temp.c_str());
    return Status::Ok();
  }
  const int error = errno;
  if (error == EEXIST) return Status::Failure("A file named " + to + " is already there.");
  // A file system without hard links: the check and the rename are two steps.
  if (PathTaken(to)) return Status::Failure("A file named " + to + " is already there.");
  if (::rename(temp.c_str(), to.c_str()) == 0) return Status::Ok();
  return Status::Failure(SystemError("Cannot move to", to, error));
}

Status RenameKeeping(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) == 0) {
    if (::unlink(from.c_str()) == 0) return Status::Ok();
    const int error = errno;
    ::unlink(to.c_str());
    return Status::Failure(SystemError("Cannot move", from, error));
  }
  const int error = errno;
  if (error == EEXIST) return Status::Failure("A file named " + to + " is already there.");
  if (error == EXDEV) return MoveByCopy(from, to, ExistingTarget::Keep);
  if (PathTaken(to)) return Status::Failure("A file named " + to + " is already there.");
  if (::rename(from.c_str(), to.c_str()) == 0) return Status::Ok();
  if (errno == EXDEV) return MoveByCopy(from, to, ExistingTarget::Keep);
  return Status::Failure(SystemError("Cannot move", from, errno));
}

}  // namespace

bool PathTaken(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

bool RegularFileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

bool SameFileContent(const std::string& a, const std::string& b) {
  Descriptor first(::open(a.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  Descriptor second(::open(b.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  struct stat one {};
  struct stat two {};
  if (first.get() < 0 || second.get() < 0 || ::fstat(first.get(), &one) != 0 ||
      ::fstat(second.get(), &two) != 0 || !S_ISREG(one.st_mode) || !S_ISREG(two.st_mode) ||
      one.st_size != two.st_size) {
    return false;
  }
  std::array<char, 65536> left{};
  std::array<char, 65536> right{};
  for (off_t at = 0; at < one.st_size;) {
    const ssize_t got = ::pread(first.get(), left.data(), left.size(), at);
    if (got <= 0 || ::pread(second.get(), right.data(), static_cast<std::size_t>(got), at) != got ||
        std::memcmp(left.data(), right.data(), static_cast<std::size_t>(got)) != 0) {
      return false;
    }
    at += got;
  }
  return true;
}

Status MoveFile(const std::string& from, const std::string& to, ExistingTarget existing) {
  if (!PathTaken(from)) return Status::Failure("There is no file " + from + ".");
  Status moved = Status::Ok();
  if (existing == ExistingTarget::Keep) {
    moved = RenameKeeping(from, to);
  } else if (::rename(from.c_str(), to.c_str()) != 0) {
    moved = errno == EXDEV ? MoveByCopy(from, to, existing)
                           : Status::Failure(SystemError("Cannot move", from, errno));
  }
  if (moved) {
    FlushFolder(to);
    FlushFolder(from);
  }
  return moved;
}

Status MoveByCopy(const std::string& from, const std::string& to, ExistingTarget existing) {
  if (existing == ExistingTarget::Keep && PathTaken(to)) {
    return Status::Failure("A file named " + to + " is already there.");
  }
  Expected<std::string> temp = CopyBeside(from, to);
  if (!temp) return Status::Failure(temp.error());
  if (Status placed = PlaceFile(*temp, to, existing); !placed) {
    ::unlink(temp->c_str());
    return placed;
  }
  FlushFolder(to);
  // The copy is safely in place before the original goes; if the original
  // cannot go, the copy goes instead, so the file is never in both places.
  // An original gone meanwhile was moved by someone else, whose copy may be
  // the very file in place now: that copy is the only one left, and stays.
  if (::unlink(from.c_str()) != 0) {
    const int error = errno;
    if (error == ENOENT) {
      return Status::Failure(from + " was taken away during the move; the copy at " + to +
                             " is kept.");
    }
    ::unlink(to.c_str());
    return Status::Failure(SystemError("Cannot remove", from, error));
  }
  FlushFolder(from);
  return Status::Ok();
}

Status MoveFileReplacing(const std::string& from, const std::string& to) {
  // A folder put in a page's place after the listing is no page: renamed, it
  // would take whatever it holds into ProcessOut, or replace a folder there.
  struct stat info {};
  if (::lstat(from.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    return Status::Failure(from + " is a folder, not a file.");
  }
  if (::rename(from.c_str(), to.c_str()) == 0) return Status::Ok();
  if (errno == EXDEV) return MoveByCopy(from, to, ExistingTarget::Replace);
  return Status::Failure(SystemError("Cannot move", from, errno));
}

}  // namespace markwise
