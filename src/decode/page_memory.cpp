/*
 * Maps the sealed memory file in which decoded pages pass between the program and the decoder
 * process, growing the mapping only for a larger page and reusing it otherwise. Create sets the
 * file's size before sealing it, so that size is fixed from then on; Adopt accepts a file only
 * with those same seals. Writable and Readable check the file's size before mapping, since mapped
 * bytes beyond a file's end fault when touched.
 */
#include "decode/page_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace markwise {

namespace {

constexpr unsigned kSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;

// Memory beyond the current page that is kept for the next one; more than
// this, left by an unusually large page, goes back to the system.
constexpr std::size_t kSpareBytes = std::size_t{64} << 20;

std::size_t SizeOf(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0 || status.st_size < 0) return 0;
  return static_cast<std::size_t>(status.st_size);
}

}  // namespace

PageMemory PageMemory::Create(std::size_t capacity) {
  // Every failure below returns while `memory` owns fd, so its destructor closes the descriptor.
  const int fd = memfd_create("markwise-pages", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return {};
  PageMemory memory(fd);
  // The size has to be set before the seals, which then forbid any change of size and any further
  // seal.
  if (ftruncate(fd, static_cast<off_t>(capacity)) != 0) return {};
  if (fcntl(fd, F_ADD_SEALS, kSeals) != 0) return {};
  return memory;
}

PageMemory PageMemory::Adopt(int fd) {
  const int seals = fcntl(fd, F_GET_SEALS);
  PageMemory memory(fd);
  // The descriptor is owned even on refusal: `memory` closes it when {} is returned.
  if (seals < 0 || (static_cast<unsigned>(seals) & kSeals) != kSeals) return {};
  return memory;
}

PageMemory::~PageMemory() {
  Unmap();
  if (fd_ >= 0) close(fd_);
}

PageMemory::PageMemory(PageMemory&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      address_(std::exchange(other.address_, nullptr)),
      mapped_(std::exchange(other.mapped_, 0)) {}

PageMemory& PageMemory::operator=(PageMemory&& other) noexcept {
  if (this != &other) {
    Unmap();
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    address_ = std::exchange(other.address_, nullptr);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}

void PageMemory::Unmap() {
  if (address_ != nullptr) munmap(address_, mapped_);
  address_ = nullptr;
  mapped_ = 0;
}

std::uint8_t* PageMemory::Map(std::size_t size, int protection) {
  // A mapping at least as large is reused as it is; a smaller one is replaced, never extended.
  if (size <= mapped_) return address_;
  Unmap();
  void* address = mmap(nullptr, size, protection, MAP_SHARED, fd_, 0);
  if (address == MAP_FAILED) return nullptr;
  address_ = static_cast<std::uint8_t*>(address);
  mapped_ = size;
  return address_;
}

std::uint8_t* PageMemory::Writable(std::size_t size) {
  if (fd_ < 0 || size == 0) return nullptr;
  if (size > mapped_) {
    if (SizeOf(fd_) < size) return nullptr;
    return Map(size, PROT_READ | PROT_WRITE);
  }
  // Example: with 200 MiB mapped and a 100 MiB page, 100 MiB lies beyond; that exceeds kSpareBytes
  // (64 MiB), so those bytes are freed and the mapping shrinks to 100 MiB. With 150 MiB mapped,
  // the spare 50 MiB stays.
  if (mapped_ - size > kSpareBytes) {
    // The file cannot shrink; its pages past this page's end can be freed.
    fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(size),
              static_cast<off_t>(mapped_ - size));
    Unmap();
    return Map(size, PROT_READ | PROT_WRITE);
  }
  return address_;
}

const std::uint8_t* PageMemory::Readable(std::size_t size) {
  if (fd_ < 0 || size == 0) return nullptr;
  // What is mapped stays backed: the file never shrinks.
  if (size <= mapped_) return address_;
  if (SizeOf(fd_) < size) return nullptr;
  return Map(size, PROT_READ);
}

}  // namespace markwise
