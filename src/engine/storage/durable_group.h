#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/analysis/expected.h"

namespace markwise {

// Makes an open file or folder durable. Tests stand in for it to see the
// order of the flushes and to make one fail.
class FileFlusher {
 public:
  // fsync of `fd`, opened from `path`; false, with errno set, when it failed.
  virtual bool Flush(int fd, const std::string& path);

  // syncfs of the file system that holds `fd`, opened from `path`: whatever
  // was written there is on the disk. False, with errno set, when it failed.
  virtual bool FlushFileSystem(int fd, const std::string& path);

  // True when one flush of the file system that holds `fd` makes the files
  // written there as durable as a flush of each, at about their cost: a
  // local disk's file system (a network or user-space one may not pass a
  // flush of the whole on to where the files are kept), with little else
  // waiting to be written.
  virtual bool OneFlushServes(int fd);

  FileFlusher() = default;
  FileFlusher(const FileFlusher&) = default;
  FileFlusher& operator=(const FileFlusher&) = default;
  virtual ~FileFlusher() = default;
};

// How long a group gathers before it is made durable, and with what.
struct FlushGrouping {
  std::size_t maxMembers = 32;
  std::chrono::milliseconds maxWait{250};  // from the first member joining
  // The steady clock the wait is measured on; the system's when empty.
  std::function<std::chrono::steady_clock::time_point()> now;
  FileFlusher* flusher = nullptr;  // the system's flushes when null
};

// One file to move, replacing any file of its name at `to`.
struct FileMove {
  std::string from;
  std::string to;
};

// Files replaced atomically and made durable together, so that one flush of
// a folder serves many files. Each file is written beside its target under a
// temporary name, unflushed; Flush flushes each, renames it over its target
// and then flushes each target folder once. Where one flush of the file
// system serves as well (OneFlushServes), it replaces the flushes of the
// files: a flush per file costs the disk a round of writes each. A target is
// replaced only once its new content is on the disk: whenever a kill or a
// power cut comes, it holds its old content or its new, whole. A kill leaves
// the temporary files of a group not yet flushed; their names pass
// IsAtomicTempName, so the leftover sweep clears them.
//
// Members are what the group waits for (the pages of a run): they need not
// write a file, but they count toward maxMembers.
class DurableGroup {
 public:
  explicit DurableGroup(FlushGrouping grouping = {});
  DurableGroup(const DurableGroup&) = delete;
  DurableGroup& operator=(const DurableGroup&) = delete;
  ~DurableGroup();  // removes the temporary files not flushed

  // One more member; the first starts the wait.
  void Join();
  std::size_t Members() const { return members_; }
  // True once the group holds maxMembers members, or maxWait has passed since
  // its first joined.
  bool Due() const;

  // Writes `content` to a temporary file beside `path`; it replaces `path` at
  // Flush. Returns the file's number among the statuses Flush returns.
  Expected<std::size_t> Write(const std::string& path, std::string_view content);

  // Makes the written files durable and puts them in place. Returns one status
  // per file, in the order written: a file that could not be flushed or put in
  // place is removed and its target left as it was; when a folder cannot be
  // flushed, every file put in it fails (in place, whole, but not known to be
  // on the disk). The group is empty afterwards.
  std::vector<Status> Flush();

  // Moves files, once their group's files are durable, each replacing any file
  // of its name; a folder at `from` is not moved. Within one file system a move
  // is a rename, which waits for no flush: after a crash the file is under one
  // name or the other, and a move undone merely has a page read again. Across
  // file systems each file is copied beside its target and flushed, the
  // copies are put in place, each target folder is flushed once, and only then
  // are the originals removed, so a file is never lost, and in both places
  // only until its original's removal reaches the disk. Returns one status per
  // move; a failed move leaves `from` where it was.
  std::vector<Status> Move(const std::vector<FileMove>& moves);

  // Removes files (one already gone counts as removed) and flushes their
  // folders once, so that a removal is on the disk before what depends on it.
  std::vector<Status> Remove(const std::vector<std::string>& paths);

 private:
  struct Written {
    std::string temp;
    std::string target;
    int fd;
  };

  std::chrono::steady_clock::time_point Now() const;
  // The files made durable, one status each, before any is put in place.
  std::vector<Status> FlushFiles();

  FlushGrouping grouping_;
  FileFlusher& flusher_;
  std::size_t members_ = 0;
  std::chrono::steady_clock::time_point firstJoined_{};
  std::vector<Written> files_;
};

}  // namespace markwise
