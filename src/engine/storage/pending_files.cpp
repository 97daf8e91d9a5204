/*
 * Next walks the current listing and relists when it runs out. handedOut_ remembers every name it
 * gives, so no name repeats across listings.
 */
#include "engine/storage/pending_files.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "engine/storage/folder_listing.h"

namespace markwise {

PendingFiles::PendingFiles(std::string folder) : folder_(std::move(folder)) {}

std::optional<std::string> PendingFiles::Next() {
  for (;;) {
    while (next_ < listing_.size()) {
      // Moving the name out is harmless because next_ passes this slot at once, and Peek reads
      // only from next_ on.
      std::string name = std::move(listing_[next_++]);
      if (handedOut_.contains(name)) continue;
      std::error_code error;
      // folder_ ends with a separator, so plain concatenation gives the path.
      if (!std::filesystem::is_regular_file(folder_ + name, error)) continue;
      handedOut_.insert(name);
      return name;
    }
    if (!Relist()) return std::nullopt;
  }
}

std::optional<std::string> PendingFiles::Peek(std::size_t skip) const {
  for (std::size_t i = next_; i < listing_.size(); ++i) {
    if (handedOut_.contains(listing_[i])) continue;
    if (skip == 0) return listing_[i];
    --skip;
  }
  return std::nullopt;
}

// False when the folder holds nothing that has not been handed out.
bool PendingFiles::Relist() {
  listing_ = ListNormalFiles(folder_);
  next_ = 0;
  std::erase_if(listing_, [this](const std::string& name) { return handedOut_.contains(name); });
  return !listing_.empty();
}

}  // namespace markwise
