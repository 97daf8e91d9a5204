#pragma once

#include <string>
#include <string_view>

#include "engine/analysis/expected.h"

namespace markwise {

// Replaces the file at `path` with `content` so that a crash, a kill or a full
// disk leaves either the old file or the new one, whole: the content goes to a
// temporary file in the same folder, is flushed, renamed over the target, and
// the folder is flushed. The temporary name starts with ".markwise-tmp-" and
// never ends in a page or result extension, so it is never taken for either.
Status WriteFileAtomically(const std::string& path, std::string_view content);

// True for the names of such temporary files.
bool IsAtomicTempName(std::string_view fileName);

}  // namespace markwise
