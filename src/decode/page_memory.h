#pragma once

#include <cstddef>
#include <cstdint>

namespace markwise {

// The memory the decoder process hands decoded pages over in: a memory file
// that the program makes at the size of the largest page it takes, seals
// against shrinking and growing, and passes to the decoder when it starts.
// Both map it once and keep the mapping from page to page, so a page costs
// one copy on each side and no system call. Since the file keeps its size,
// nothing the decoder does to it can make the program's mapping fault, nor
// commit more memory than that size.
class PageMemory {
 public:
  PageMemory() = default;
  // The program's side: a new sealed file of `capacity` bytes, which take no
  // memory until written; not valid where the kernel offers no sealed memory
  // files.
  static PageMemory Create(std::size_t capacity);
  // The decoder's side: the file the program handed over (now owned), used
  // only when it is sealed as the program seals it.
  static PageMemory Adopt(int fd);

  ~PageMemory();
  PageMemory(PageMemory&& other) noexcept;
  PageMemory& operator=(PageMemory&& other) noexcept;
  PageMemory(const PageMemory&) = delete;
  PageMemory& operator=(const PageMemory&) = delete;

  bool valid() const { return fd_ >= 0; }
  int descriptor() const { return fd_; }

  // The decoder's side: room for `size` bytes at the start of the file; null
  // when the file is smaller. Memory a much larger page needed before is
  // given back.
  std::uint8_t* Writable(std::size_t size);

  // The program's side: the first `size` bytes as the decoder left them;
  // null when the file holds fewer.
  const std::uint8_t* Readable(std::size_t size);

  // Bytes mapped now, and the mapping given up (what the file holds stays).
  std::size_t Mapped() const { return mapped_; }
  void Unmap();

 private:
  explicit PageMemory(int fd) : fd_(fd) {}
  std::uint8_t* Map(std::size_t size, int protection);

  int fd_ = -1;
  std::uint8_t* address_ = nullptr;
  std::size_t mapped_ = 0;
};

}  // namespace markwise
