#pragma once

#include <string>
#include <string_view>

namespace markwise {

// A log line made fit for a message box: a path under `folder` is cut to its
// last name (a file's name, or a sub-folder's own name), and the log's square
// and angle brackets around names become plain double quotes. The log keeps
// the full line; the box shows what the operator recognises.
std::string BoxText(std::string_view text, std::string_view folder);

}  // namespace markwise
