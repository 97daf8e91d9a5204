#pragma once

#include <cstdint>
#include <string>

#include "engine/analysis/expected.h"

namespace markwise {

// The bytes of a small file we keep (a profile, a result), read whole. A
// folder, device, pipe or link is refused without being read, and so is a
// file larger than `limit` (a real one is a few kilobytes; a huge or sparse
// one would only cost time and memory). The reason is in words for a log line.
Expected<std::string> ReadBoundedFile(const std::string& path, std::uintmax_t limit);

}  // namespace markwise
