#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace markwise {

// Whether a symbolic link to a file counts as a file. Pages and results never
// do: a link could hand the program any file the operator may read.
enum class Links { Count, Leave };

// File names (no folder) of the regular files in `folder` whose extension is
// `extension` compared without regard to case ("bsp" matches a.Bsp and B.BSP),
// in the order the file system lists them. Hidden files (a leading dot, which
// our own temporary files have) are left out. A missing folder lists nothing.
std::vector<std::string> ListFilesWithExtension(const std::string& folder,
                                                std::string_view extension,
                                                Links links = Links::Count);

// File names of the regular, not hidden files of `folder`, in listing order;
// never a link.
std::vector<std::string> ListNormalFiles(const std::string& folder);

// The names of the symbolic links in `folder`, hidden ones left out.
std::vector<std::string> ListLinks(const std::string& folder);

// Every entry of `folder` that is a file, hidden ones included.
int CountFiles(const std::string& folder);

// The name without folder; without folder and last extension; the extension
// without its dot ("" when there is none).
std::string FileNameOf(std::string_view path);
std::string BaseNameOf(std::string_view path);
std::string ExtensionOf(std::string_view path);

// ASCII upper case, for extension comparisons.
std::string UpperAscii(std::string_view text);
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace markwise
