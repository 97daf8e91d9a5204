/*
 * Lists a folder's entries by type and name, and splits file names into base and extension.
 * ListRegularFiles walks the folder once, skips hidden names and anything not a regular file, and
 * hands each remaining name to a filter. The extension, plain-file and link listings and the count
 * all stop quietly at the first iterator error and return what they gathered. Comparison without
 * case folds only ASCII letters.
 */
#include "engine/storage/folder_listing.h"

#include <filesystem>
#include <system_error>

namespace markwise {

namespace {

namespace fs = std::filesystem;

template <typename Keep>
std::vector<std::string> ListRegularFiles(const std::string& folder, Links links, Keep keep) {
  std::vector<std::string> names;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  // An error opening or advancing ends the loop, so an unreadable folder gives an empty list, not
  // a failure.
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    std::error_code typeError;
    // With Count a link to a regular file is followed and kept; otherwise only the entry itself
    // counts, so links are left out.
    const bool regular = links == Links::Count
                             ? it->is_regular_file(typeError)
                             : it->symlink_status(typeError).type() == fs::file_type::regular;
    if (!regular) continue;
    std::string name = it->path().filename().string();
    if (name.starts_with('.')) continue;
    if (keep(name)) names.push_back(std::move(name));
  }
  return names;
}

}  // namespace

std::vector<std::string> ListFilesWithExtension(const std::string& folder,
                                                std::string_view extension, Links links) {
  return ListRegularFiles(folder, links, [extension](const std::string& name) {
    // The text after the last dot is the extension: "a.tar.GZ" matches "gz", while a name with no
    // dot never matches.
    const std::size_t dot = name.rfind('.');
    return dot != std::string::npos &&
           EqualsIgnoringCase(std::string_view(name).substr(dot + 1), extension);
  });
}

std::vector<std::string> ListNormalFiles(const std::string& folder) {
  return ListRegularFiles(folder, Links::Leave, [](const std::string&) { return true; });
}

std::vector<std::string> ListLinks(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    std::error_code typeError;
    if (!it->is_symlink(typeError)) continue;
    std::string name = it->path().filename().string();
    if (!name.starts_with('.')) names.push_back(std::move(name));
  }
  return names;
}

int CountFiles(const std::string& folder) {
  int count = 0;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    std::error_code typeError;
    // Hidden entries are counted too, unlike in the listings.
    if (!it->is_directory(typeError)) ++count;
  }
  return count;
}

std::string FileNameOf(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string BaseNameOf(std::string_view path) {
  std::string name = FileNameOf(path);
  // Only the last extension goes: "a.tar.gz" gives "a.tar", and ".profile" gives an empty name.
  if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
  return name;
}

std::string ExtensionOf(std::string_view path) {
  const std::string name = FileNameOf(path);
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && UpperAscii(a) == UpperAscii(b);
}

}  // namespace markwise
