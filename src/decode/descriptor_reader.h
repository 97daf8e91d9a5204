#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace markwise {

// Reads an open file the way the image library reads through stdio (read,
// seek, tell), but keeps the position itself and fills a buffer with pread:
// the library seeks dozens of times per page, and each seek through stdio is
// a system call.
class DescriptorReader {
 public:
  explicit DescriptorReader(int fd);  // takes ownership
  ~DescriptorReader();
  DescriptorReader(const DescriptorReader&) = delete;
  DescriptorReader& operator=(const DescriptorReader&) = delete;

  // False when fd is not an open file.
  bool valid() const { return size_ >= 0; }

  // As fread: up to `count` items of `size` bytes; the position moves on by
  // every byte read, whole items or not.
  std::size_t Read(void* buffer, std::size_t size, std::size_t count);

  // As fseek: origin SEEK_SET, SEEK_CUR or SEEK_END (from the size the file
  // had when it was handed over); a position past the end is allowed.
  bool Seek(std::int64_t offset, int origin);

  std::int64_t Tell() const { return position_; }

 private:
  std::size_t ReadBytes(std::uint8_t* out, std::size_t bytes);
  std::size_t ReadAt(std::uint8_t* out, std::size_t bytes, std::int64_t offset) const;

  int fd_;
  std::int64_t size_ = -1;
  std::int64_t position_ = 0;
  std::vector<std::uint8_t> window_;
  std::int64_t windowStart_ = 0;
  std::size_t windowLength_ = 0;
};

}  // namespace markwise
