// markwise-decode: decodes image files for Markwise in a process of its own,
// so that a file crafted to break the image library cannot take the program
// with it. Started by the program with its socket as descriptor 3 and the
// two memories that pages are handed over in as descriptors 4 and 5.

#include <malloc.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "decode/decode_worker.h"

namespace {

// Room for the largest page the program accepts, twice over for a
// conversion, and the libraries themselves.
constexpr std::uint64_t kAddressSpaceBytes = std::uint64_t{3} << 30;
constexpr int kSocket = 3;
constexpr int kFirstPageMemory = 4;

bool IsSocket(int fd) {
  struct stat status {};
  return fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode);
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// The leak check at exit lists the process's threads through /proc, which the
// confined decoder may not open.
extern "C" const char* __asan_default_options() {
  return "detect_leaks=0";
}
#endif

int main(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[1], "--serve") != 0 || !IsSocket(kSocket)) {
    std::fputs(
        "markwise-decode is started by Markwise to decode image files; it is not run by "
        "hand.\n",
        stderr);
    return 2;
  }
  // Every page needs the same large buffers: kept, not handed back to the
  // system and faulted in afresh for the next page.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
  return markwise::ServeDecodeRequests(kSocket, kFirstPageMemory, kAddressSpaceBytes);
}
