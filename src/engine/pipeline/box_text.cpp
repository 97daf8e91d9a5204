#include "engine/pipeline/box_text.h"

#include <algorithm>

namespace markwise {

namespace {

// Where a path that starts at `from` ends: at the closing bracket or quote of
// a name that was opened just before it, else at the first blank or
// punctuation that follows a path in our texts.
std::size_t PathEnd(std::string_view text, std::size_t start, std::size_t from) {
  const char opened = start > 0 ? text[start - 1] : '\0';
  const char closing = opened == '<' ? '>' : opened == '[' ? ']' : opened == '"' ? '"' : '\0';
  if (closing != '\0') {
    const std::size_t end = text.find(closing, from);
    return end == std::string_view::npos ? text.size() : end;
  }
  std::size_t end = from;
  while (end < text.size()) {
    const char c = text[end];
    if (c == ' ' || c == ':' || c == ',' || c == ';' || c == ')' || c == '\r' || c == '\n') break;
    // A full stop ends a sentence only when nothing of a name follows it.
    if (c == '.' && (end + 1 == text.size() || text[end + 1] == ' ')) break;
    ++end;
  }
  return end;
}

std::string_view LastName(std::string_view path) {
  while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos || path.size() == 1 ? path : path.substr(slash + 1);
}

std::string ShortenPaths(std::string_view text, std::string_view folder) {
  while (folder.size() > 1 && folder.ends_with('/')) folder.remove_suffix(1);
  if (folder.empty() || folder == "/") return std::string(text);
  std::string out;
  std::size_t done = 0;
  for (std::size_t at = text.find(folder); at != std::string_view::npos;
       at = text.find(folder, done)) {
    const std::size_t after = at + folder.size();
    std::size_t end = after;
    if (after < text.size() && text[after] == '/') {
      end = PathEnd(text, at, after);
    } else if (PathEnd(text, at, after) != after) {
      // Another folder whose name begins alike ("/srv/forms2" for "/srv/forms").
      out.append(text.substr(done, after - done));
      done = after;
      continue;
    }
    out.append(text.substr(done, at - done));
    out.append(LastName(text.substr(at, end - at)));
    done = end;
  }
  out.append(text.substr(done));
  return out;
}

}  // namespace

std::string BoxText(std::string_view text, std::string_view folder) {
  std::string box = ShortenPaths(text, folder);
  std::replace_if(
      box.begin(), box.end(), [](char c) { return c == '<' || c == '>' || c == '[' || c == ']'; },
      '"');
  return box;
}

}  // namespace markwise
