/*
 * Reads an open descriptor by offset with pread, keeping its own position and a 64 KiB window of
 * cached bytes, so that the image library's many small reads do not each cost a system call; a
 * seek only moves the position, and the descriptor is closed on destruction.
 */
#include "decode/descriptor_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

namespace markwise {

namespace {

// Most scanned pages in Group 4 fit whole; larger files are read in steps.
constexpr std::size_t kWindowBytes = std::size_t{64} << 10;

}  // namespace

DescriptorReader::DescriptorReader(int fd) : fd_(fd) {
  struct stat status {};
  // SEEK_END is measured from the size taken here, once.
  if (fd_ >= 0 && fstat(fd_, &status) == 0) size_ = status.st_size;
}

DescriptorReader::~DescriptorReader() {
  if (fd_ >= 0) close(fd_);
}

std::size_t DescriptorReader::Read(void* buffer, std::size_t size, std::size_t count) {
  if (size == 0 || count == 0 || !valid()) return 0;
  // A count whose product with size would overflow reads nothing; dividing by size gives whole
  // items only, so 10 bytes read with size 4 give 2.
  if (count > std::numeric_limits<std::size_t>::max() / size) return 0;
  return ReadBytes(static_cast<std::uint8_t*>(buffer), size * count) / size;
}

bool DescriptorReader::Seek(std::int64_t offset, int origin) {
  std::int64_t base = 0;
  switch (origin) {
    case SEEK_SET:
      break;
    case SEEK_CUR:
      base = position_;
      break;
    case SEEK_END:
      base = size_;
      break;
    default:
      return false;
  }
  // A position that would overflow or fall below 0 is refused; one past the end is allowed, and
  // reads from there return nothing.
  if (offset > 0 ? base > std::numeric_limits<std::int64_t>::max() - offset : base + offset < 0) {
    return false;
  }
  position_ = base + offset;
  return true;
}

std::size_t DescriptorReader::ReadBytes(std::uint8_t* out, std::size_t bytes) {
  std::size_t done = 0;
  while (done < bytes) {
    const std::int64_t intoWindow = position_ - windowStart_;
    if (intoWindow >= 0 && static_cast<std::uint64_t>(intoWindow) < windowLength_) {
      const auto at = static_cast<std::size_t>(intoWindow);
      const std::size_t chunk = std::min(bytes - done, windowLength_ - at);
      std::memcpy(out + done, window_.data() + at, chunk);
      done += chunk;
      position_ += static_cast<std::int64_t>(chunk);
      continue;
    }
    // A remainder of at least 64 KiB starting outside the window goes straight into the caller's
    // buffer and leaves the window as it was.
    if (bytes - done >= kWindowBytes) {  // large reads go straight to the caller
      const std::size_t got = ReadAt(out + done, bytes - done, position_);
      done += got;
      position_ += static_cast<std::int64_t>(got);
      break;
    }
    window_.resize(kWindowBytes);
    windowStart_ = position_;
    // The window starts at the current position: reading 10 bytes at 70000 loads from 70000 on,
    // and the next pass copies from its offset 0.
    windowLength_ = ReadAt(window_.data(), kWindowBytes, position_);
    if (windowLength_ == 0) break;  // the end of the file
  }
  return done;
}

std::size_t DescriptorReader::ReadAt(std::uint8_t* out, std::size_t bytes,
                                     std::int64_t offset) const {
  std::size_t done = 0;
  while (done < bytes) {
    const ssize_t got = pread(fd_, out + done, bytes - done, offset + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    const bool shortRead = static_cast<std::size_t>(got) < bytes - done;
    done += static_cast<std::size_t>(got);
    if (shortRead) break;  // a file ends where a read comes back short
  }
  return done;
}

}  // namespace markwise
