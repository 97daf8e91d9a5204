/*
 * Moves bytes through raw read and write calls, retrying on EINTR; CopyBytes streams its input
 * through WriteAll in 64 KiB pieces until end of input.
 */
#include "engine/storage/descriptor_io.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace markwise {

bool WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A short write leaves the rest: 10 of 30 bytes written leaves 20 for the next pass.
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool CopyBytes(int in, int out) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (!WriteAll(out, std::string_view(buffer, static_cast<std::size_t>(got)))) return false;
  }
}

}  // namespace markwise
