/*
 * Reads a whole regular file into a string and refuses links, non-files and files larger than a
 * limit. A refusal or an open error comes back as a failure carrying a readable reason.
 */
#include "engine/storage/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace markwise {

Expected<std::string> ReadBoundedFile(const std::string& path, std::uintmax_t limit) {
  using Result = Expected<std::string>;
  // O_NOFOLLOW makes a link in the last part of the name fail with ELOOP, and O_NONBLOCK stops the
  // open from hanging on a FIFO.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ELOOP) return Result::Failure("the name is that of a link, not of a file");
    return Result::Failure(std::string("the file cannot be opened: ") + std::strerror(errno));
  }
  std::string text;
  struct stat status {};
  std::string problem;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    problem = "the name is not that of a file";
  } else if (static_cast<std::uintmax_t>(status.st_size) > limit) {
    problem = "the file is too large (" + std::to_string(status.st_size) + " bytes, more than " +
              std::to_string(limit) + ")";
  } else {
    text.resize(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t got = read(fd, text.data() + done, text.size() - done);
      if (got < 0 && errno == EINTR) continue;
      // A return of 0 is end of file, so a file that shrank stops the loop early; any other error
      // also ends it and keeps the bytes already read.
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    // A file cut short while it was read is read as it is now.
    text.resize(done);
  }
  close(fd);
  if (!problem.empty()) return Result::Failure(problem);
  return text;
}

}  // namespace markwise
