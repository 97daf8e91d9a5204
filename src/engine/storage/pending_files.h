#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace markwise {

// The normal files of a folder (hidden ones left out, see ListNormalFiles),
// handed out one name at a time in the file system's listing order, each name
// at most once. Files still present when the names of one listing run out are
// listed again, so pages dropped in while the folder is worked through are
// taken too; a name already handed out is never handed out again, so a file
// that could not be moved away cannot keep the work going round. A name whose
// file has gone by the time its turn comes is passed over.
class PendingFiles {
 public:
  explicit PendingFiles(std::string folder);  // ends with a separator

  // The next name, or none when every file present has been handed out.
  std::optional<std::string> Next();

  // The name Next is likely to give after this (or, with `skip`, after that
  // many more), from the current listing; none when the listing has run out.
  std::optional<std::string> Peek(std::size_t skip = 0) const;

  // Counts `name` as handed out: a page renamed in the folder is not taken
  // again under its new name.
  void HandedOut(const std::string& name) { handedOut_.insert(name); }

 private:
  bool Relist();

  std::string folder_;
  std::vector<std::string> listing_;
  std::size_t next_ = 0;
  std::set<std::string> handedOut_;
};

}  // namespace markwise
