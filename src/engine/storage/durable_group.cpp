#include "engine/storage/durable_group.h"
#include "engine/storage/descriptor_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <utility>

namespace markwise {

namespace {

// Both start as IsAtomicTempName expects, so that the leftover sweep takes
// what a kill leaves; neither ends in a page or result extension.
constexpr std::string_view kWritePrefix = ".markwise-tmp-";
constexpr std::string_view kCopyPrefix = ".markwise-tmp-move-";

std::string SystemError(std::string_view what, const std::string& path, int error) {
  return std::string(what) + " " + path + ": " + std::strerror(error);
}

std::string FolderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

// More than this waiting to be written, on all file systems together, and a
// flush of the whole file system would wait long for other programs' writes.
// Less is written within a few tenths of a second even by a hard disk, about
// what a group's flushes one by one cost there; and a batch of pages just
// copied into ProcessIn (a few hundred pages) stays below it.
constexpr long kMostPendingKb = 32768;

// The kilobytes waiting to be written or on their way to the disk, on the
// whole system; none when the kernel does not say.
std::optional<long> PendingWritesKb() {
  std::ifstream info("/proc/meminfo");
  std::optional<long> dirty;
  std::optional<long> writeback;
  std::string line;
  while (std::getline(info, line)) {
    std::optional<long>* field = line.starts_with("Dirty:")       ? &dirty
                                 : line.starts_with("Writeback:") ? &writeback
                                                                  : nullptr;
    if (field == nullptr) continue;
    const std::size_t digits = line.find_first_of("0123456789");
    long kb = 0;
    if (digits == std::string::npos ||
        std::from_chars(line.data() + digits, line.data() + line.size(), kb).ec != std::errc()) {
      return std::nullopt;
    }
    *field = kb;
  }
  if (!dirty || !writeback) return std::nullopt;
  return *dirty + *writeback;
}

// A flush of the whole file system says that a write failed (a full or
// failing disk) only from Linux 5.8 on; before, it succeeds whatever
// happened, where a flush of the file says so.
bool SyncfsReportsFailures() {
  static const bool reports = [] {
    utsname system{};
    if (::uname(&system) != 0) return false;
    int major = 0;
    int minor = 0;
    const char* end = system.release + std::strlen(system.release);
    const auto [afterMajor, majorError] = std::from_chars(system.release, end, major);
    if (majorError != std::errc() || afterMajor == end || *afterMajor != '.') return false;
    if (std::from_chars(afterMajor + 1, end, minor).ec != std::errc()) return false;
    return major > 5 || (major == 5 && minor >= 8);
  }();
  return reports;
}

// The file systems of local disks, whose flush of the whole writes every
// file: ext2 to ext4, XFS, Btrfs, F2FS, and tmpfs, whose flushes are free.
bool OnLocalDisk(int fd) {
  struct statfs system {};
  if (::fstatfs(fd, &system) != 0) return false;
  constexpr std::array<unsigned long, 5> kLocal = {0xEF53, 0x58465342, 0x9123683E, 0xF2F52010,
                                                   0x01021994};
  const auto type = static_cast<unsigned long>(system.f_type);
  return std::find(kLocal.begin(), kLocal.end(), type) != kLocal.end();
}

FileFlusher& SystemFlusher() {
  static FileFlusher flusher;
  return flusher;
}

// Flushes a folder; the error number, or 0.
int FlushFolder(const std::string& folder, FileFlusher& flusher) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = flusher.Flush(fd, folder) ? 0 : errno;
  ::close(fd);
  return error;
}

// The folders of `paths` once each, in the order first named.
std::vector<std::string> FoldersOf(const std::vector<std::string>& paths) {
  std::vector<std::string> folders;
  for (const std::string& path : paths) {
    std::string folder = FolderOf(path);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(std::move(folder));
    }
  }
  return folders;
}

// A full, flushed copy of `from` in a hidden file of the target's folder.
Expected<std::string> CopyBeside(const std::string& from, const std::string& to,
                                 FileFlusher& flusher) {
  // A link is never copied: its target could be any file the operator may read.
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (in < 0) return Expected<std::string>::Failure(SystemError("Cannot open", from, errno));
  std::string temp = FolderOf(to) + "/" + std::string(kCopyPrefix) + "XXXXXX";
  const int out = ::mkostemp(temp.data(), O_CLOEXEC);
  if (out < 0) {
    const int error = errno;
    ::close(in);
    return Expected<std::string>::Failure(SystemError("Cannot create a file beside", to, error));
  }
  struct stat source {};
  if (::fstat(in, &source) == 0) ::fchmod(out, source.st_mode & 07777);
  const bool copied = CopyBytes(in, out) && flusher.Flush(out, temp);
  const int error = errno;
  ::close(in);
  const bool closed = ::close(out) == 0;
  if (!copied || !closed) {
    ::unlink(temp.c_str());
    return Expected<std::string>::Failure(SystemError("Cannot copy", from, copied ? errno : error));
  }
  return temp;
}

}  // namespace

bool FileFlusher::Flush(int fd, const std::string&) {
  return ::fsync(fd) == 0;
}

bool FileFlusher::FlushFileSystem(int fd, const std::string&) {
  return ::syncfs(fd) == 0;
}

bool FileFlusher::OneFlushServes(int fd) {
  return SyncfsReportsFailures() && OnLocalDisk(fd) &&
         PendingWritesKb().value_or(kMostPendingKb + 1) <= kMostPendingKb;
}

DurableGroup::DurableGroup(FlushGrouping grouping)
    : grouping_(std::move(grouping)),
      flusher_(grouping_.flusher != nullptr ? *grouping_.flusher : SystemFlusher()) {}

DurableGroup::~DurableGroup() {
  for (const Written& file : files_) {
    ::close(file.fd);
    ::unlink(file.temp.c_str());
  }
}

std::chrono::steady_clock::time_point DurableGroup::Now() const {
  return grouping_.now ? grouping_.now() : std::chrono::steady_clock::now();
}

void DurableGroup::Join() {
  if (members_ == 0) firstJoined_ = Now();
  ++members_;
}

bool DurableGroup::Due() const {
  if (members_ == 0) return false;
  return members_ >= grouping_.maxMembers || Now() - firstJoined_ >= grouping_.maxWait;
}

Expected<std::size_t> DurableGroup::Write(const std::string& path, std::string_view content) {
  // Never the target's name in it: a name near the file system's 255 bytes
  // would leave no room for the prefix.
  std::string temp = FolderOf(path) + "/" + std::string(kWritePrefix) + "XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    return Expected<std::size_t>::Failure(SystemError("Cannot create a file beside", path, errno));
  }
  // mkstemp makes the file private; results are ordinary files.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, static_cast<mode_t>(0666 & ~mask));
  if (!WriteAll(fd, content)) {
    const int error = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return Expected<std::size_t>::Failure(SystemError("Cannot write", path, error));
  }
  files_.push_back({std::move(temp), path, fd});
  return files_.size() - 1;
}

std::vector<Status> DurableGroup::FlushFiles() {
  std::vector<Status> statuses(files_.size(), Status::Ok());
  if (files_.size() > 1 && flusher_.OneFlushServes(files_.front().fd)) {
    if (!flusher_.FlushFileSystem(files_.front().fd, files_.front().temp)) {
      const int error = errno;
      for (std::size_t i = 0; i < files_.size(); ++i) {
        statuses[i] = Status::Failure(SystemError("Cannot flush", files_[i].target, error));
      }
    }
    return statuses;
  }
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (!flusher_.Flush(files_[i].fd, files_[i].temp)) {
      statuses[i] = Status::Failure(SystemError("Cannot flush", files_[i].target, errno));
    }
  }
  return statuses;
}

std::vector<Status> DurableGroup::Flush() {
  std::vector<Status> statuses = FlushFiles();
  std::vector<std::string> placed;  // the targets renamed into place
  for (std::size_t i = 0; i < files_.size(); ++i) {
    const Written& file = files_[i];
    Status& status = statuses[i];
    if (::close(file.fd) != 0 && status) {
      status = Status::Failure(SystemError("Cannot close", file.target, errno));
    }
    if (status && ::rename(file.temp.c_str(), file.target.c_str()) != 0) {
      status = Status::Failure(SystemError("Cannot replace", file.target, errno));
    }
    if (status) {
      placed.push_back(file.target);
    } else {
      ::unlink(file.temp.c_str());
    }
  }
  for (const std::string& folder : FoldersOf(placed)) {
    const int error = FlushFolder(folder, flusher_);
    if (error == 0) continue;
    for (std::size_t i = 0; i < files_.size(); ++i) {
      if (statuses[i] && FolderOf(files_[i].target) == folder) {
        statuses[i] = Status::Failure(SystemError("Cannot flush", folder, error));
      }
    }
  }
  files_.clear();
  members_ = 0;
  return statuses;
}

std::vector<Status> DurableGroup::Move(const std::vector<FileMove>& moves) {
  std::vector<Status> statuses(moves.size(), Status::Ok());
  struct Copy {
    std::size_t move;
    std::string temp;
    bool placed = false;
  };
  std::vector<Copy> copies;
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const FileMove& move = moves[i];
    // A folder put in a page's place after the listing is no page: renamed, it
    // would take whatever it holds along, or replace a folder at the target.
    struct stat info {};
    if (::lstat(move.from.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      statuses[i] = Status::Failure(move.from + " is a folder, not a file.");
      continue;
    }
    if (::rename(move.from.c_str(), move.to.c_str()) == 0) continue;
    if (errno != EXDEV) {
      statuses[i] = Status::Failure(SystemError("Cannot move", move.from, errno));
      continue;
    }
    Expected<std::string> temp = CopyBeside(move.from, move.to, flusher_);
    if (!temp) {
      statuses[i] = Status::Failure(temp.error());
      continue;
    }
    copies.push_back({i, std::move(*temp)});
  }
  if (copies.empty()) return statuses;

  std::vector<std::string> placed;
  for (Copy& copy : copies) {
    const std::string& to = moves[copy.move].to;
    if (::rename(copy.temp.c_str(), to.c_str()) == 0) {
      copy.placed = true;
      placed.push_back(to);
      continue;
    }
    statuses[copy.move] = Status::Failure(SystemError("Cannot replace", to, errno));
    ::unlink(copy.temp.c_str());
  }
  for (const std::string& folder : FoldersOf(placed)) {
    const int error = FlushFolder(folder, flusher_);
    if (error == 0) continue;
    for (const Copy& copy : copies) {
      if (copy.placed && FolderOf(moves[copy.move].to) == folder) {
        statuses[copy.move] = Status::Failure(SystemError("Cannot flush", folder, error));
      }
    }
  }
  // A copy is safely in place before its original goes; when the original
  // cannot go, or the copy is not known to be on the disk, the copy goes
  // instead, so that the file is in one place.
  std::vector<std::string> removedFrom;
  for (const Copy& copy : copies) {
    if (!copy.placed) continue;
    const FileMove& move = moves[copy.move];
    if (statuses[copy.move] && ::unlink(move.from.c_str()) == 0) {
      removedFrom.push_back(move.from);
      continue;
    }
    // An original gone meanwhile was moved by someone else, whose copy may be
    // the very file in place now: that copy is the only one left, and stays.
    if (statuses[copy.move] && errno == ENOENT) {
      statuses[copy.move] = Status::Failure(
          move.from + " was taken away during the move; the copy at " + move.to + " is kept.");
      continue;
    }
    if (statuses[copy.move]) {
      statuses[copy.move] = Status::Failure(SystemError("Cannot remove", move.from, errno));
    }
    ::unlink(move.to.c_str());
  }
  // Only so that a page moved does not come back to be read again.
  for (const std::string& folder : FoldersOf(removedFrom)) FlushFolder(folder, flusher_);
  return statuses;
}

std::vector<Status> DurableGroup::Remove(const std::vector<std::string>& paths) {
  std::vector<Status> statuses(paths.size(), Status::Ok());
  std::vector<std::string> removed;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (::unlink(paths[i].c_str()) == 0 || errno == ENOENT) {
      removed.push_back(paths[i]);
      continue;
    }
    statuses[i] = Status::Failure(SystemError("Cannot remove", paths[i], errno));
  }
  for (const std::string& folder : FoldersOf(removed)) {
    const int error = FlushFolder(folder, flusher_);
    if (error == 0) continue;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      if (statuses[i] && FolderOf(paths[i]) == folder) {
        statuses[i] = Status::Failure(SystemError("Cannot flush", folder, error));
      }
    }
  }
  return statuses;
}

}  // namespace markwise
