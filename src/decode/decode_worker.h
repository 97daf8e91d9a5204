#pragma once

#include <cstdint>

namespace markwise {

// The decoder process's side of the work: confines itself, then answers the
// program's requests on `socket` one at a time until the program goes away,
// handing decoded pages over in the page memories `firstPageMemory` and the
// descriptor after it, each request naming its own. Returns the process's
// exit code.
int ServeDecodeRequests(int socket, int firstPageMemory, std::uint64_t addressSpaceBytes);

}  // namespace markwise
