#pragma once

#include <string>

#include "engine/expected.h"

namespace markwise {

// Moves the file `from` to the path `to`, replacing a file already there, so
// that the page is never lost on the way. Within one file system this is a
// rename, which replaces the old file in one step. Across file systems the
// content is copied to a hidden temporary file beside `to` (named as
// WriteFileAtomically names its own), flushed, renamed over `to`, and only
// then is `from` deleted. A failure leaves `from` where it was (and a copy at
// `to` only when the copy is complete but `from` could not be deleted) and
// gives the reason with the system's error text.
Status MoveFileReplacing(const std::string& from, const std::string& to);

}  // namespace markwise
