#pragma once

#include <cstdint>

namespace markwise {

// The decoder process's side of the work: confines itself, then answers the
// program's requests on `socket` one at a time until the program goes away,
// handing decoded pages over in the page memory `pageMemory`. Returns the
// process's exit code.
int ServeDecodeRequests(int socket, int pageMemory, std::uint64_t addressSpaceBytes);

}  // namespace markwise
