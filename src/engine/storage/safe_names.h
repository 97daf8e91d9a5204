#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace markwise {

// The name with every byte that is not part of valid UTF-8, and every
// control character (C0, DEL, C1), replaced by '_'; none when the name is
// already text that XML, logs and terminals take as it is.
std::optional<std::string> SafeFileName(std::string_view name);

// Text for a log line or a terminal: control characters and bytes that are
// not valid UTF-8 are shown escaped ("\r", "\n", "\t", "\x1b"), so a name
// can neither start a forged log line nor send a terminal a command. A
// backslash stays as it is.
std::string EscapedText(std::string_view text);

// `name` when no entry of `folder` (ending with a separator) has it, else the
// first free "{stem}-2{.ext}", "{stem}-3{.ext}", ...
// Names in `alsoTaken` count as taken too (names promised to files on their
// way into the folder).
std::string FreeNameIn(const std::string& folder, const std::string& name,
                       const std::set<std::string>& alsoTaken = {});

}  // namespace markwise
