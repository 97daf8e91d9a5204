#include "decode/page_memory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace markwise {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// The decoder's copy of the program's page memory, as it arrives over exec.
PageMemory DecoderSideOf(const PageMemory& program) {
  return PageMemory::Adopt(dup(program.descriptor()));
}

off_t FileSize(int fd) {
  struct stat status {};
  fstat(fd, &status);
  return status.st_size;
}

TEST(PageMemory, PageWrittenByTheDecoderIsReadByTheProgram) {
  PageMemory program = PageMemory::Create(4 * kMiB);
  ASSERT_TRUE(program.valid());
  PageMemory decoder = DecoderSideOf(program);
  ASSERT_TRUE(decoder.valid());

  for (const std::size_t size : {std::size_t{1000}, 3 * kMiB, std::size_t{17}}) {
    std::vector<std::uint8_t> page(size);
    for (std::size_t i = 0; i < size; ++i) page[i] = static_cast<std::uint8_t>(i * 31 + size);
    std::uint8_t* place = decoder.Writable(size);
    ASSERT_NE(place, nullptr);
    std::memcpy(place, page.data(), size);
    const std::uint8_t* seen = program.Readable(size);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(std::memcmp(seen, page.data(), size), 0) << size << " bytes";
  }
}

// Whatever a decoder taken over by a crafted file does to the file, what the
// program has mapped stays backed, and it never reads past the end.
TEST(PageMemory, DecoderCannotShrinkWhatTheProgramReads) {
  PageMemory program = PageMemory::Create(2 * kMiB);
  PageMemory decoder = DecoderSideOf(program);
  ASSERT_NE(decoder.Writable(2 * kMiB), nullptr);
  ASSERT_NE(program.Readable(2 * kMiB), nullptr);

  EXPECT_NE(ftruncate(decoder.descriptor(), 0), 0);
  EXPECT_NE(fcntl(decoder.descriptor(), F_ADD_SEALS, F_SEAL_GROW), 0);
  EXPECT_EQ(FileSize(program.descriptor()), static_cast<off_t>(2 * kMiB));
  const std::uint8_t* seen = program.Readable(2 * kMiB);
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(seen[2 * kMiB - 1], 0);  // mapped and backed
  EXPECT_EQ(program.Readable(2 * kMiB + 1), nullptr);
}

// The program makes the memory as large as the largest page; a decoder
// taken over by a crafted file can neither make it larger nor commit memory
// past its end (it once committed 6 GB under a 3 GB address-space limit).
// A page that does not fit goes over the socket.
TEST(PageMemory, DecoderCannotGrowTheMemory) {
  PageMemory program = PageMemory::Create(2 * kMiB);
  PageMemory decoder = DecoderSideOf(program);
  ASSERT_TRUE(decoder.valid());
  EXPECT_EQ(decoder.Writable(2 * kMiB + 1), nullptr);
  EXPECT_NE(ftruncate(decoder.descriptor(), 4 * kMiB), 0);
  EXPECT_NE(fallocate(decoder.descriptor(), 0, 0, 4 * kMiB), 0);
  EXPECT_NE(fallocate(decoder.descriptor(), FALLOC_FL_KEEP_SIZE, kMiB, 64 * kMiB), 0);
  struct stat status {};
  ASSERT_EQ(fstat(decoder.descriptor(), &status), 0);
  EXPECT_EQ(status.st_size, static_cast<off_t>(2 * kMiB));
  EXPECT_EQ(status.st_blocks, 0);
  EXPECT_NE(decoder.Writable(2 * kMiB), nullptr);

  // Nor is a file the decoder could grow taken for page memory.
  const int growable = memfd_create("growable", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  ASSERT_EQ(fcntl(growable, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL), 0);
  EXPECT_FALSE(PageMemory::Adopt(growable).valid());
}

TEST(PageMemory, DecoderTakesOnlyASealedMemoryFile) {
  const int unsealed = memfd_create("unsealed", MFD_CLOEXEC);
  ASSERT_GE(unsealed, 0);
  EXPECT_FALSE(PageMemory::Adopt(unsealed).valid());
  EXPECT_FALSE(PageMemory::Adopt(open("/dev/null", O_RDWR | O_CLOEXEC)).valid());
  EXPECT_FALSE(PageMemory::Adopt(-1).valid());

  PageMemory none = PageMemory::Adopt(-1);
  EXPECT_EQ(none.Writable(10), nullptr);
  EXPECT_EQ(none.Readable(10), nullptr);
}

// One unusually large page must not hold its memory for the rest of a run.
TEST(PageMemory, MemoryOfALargePageIsGivenBackByTheNext) {
  PageMemory program = PageMemory::Create(100 * kMiB);
  PageMemory decoder = DecoderSideOf(program);
  std::uint8_t* large = decoder.Writable(100 * kMiB);
  ASSERT_NE(large, nullptr);
  std::memset(large, 0xAB, 100 * kMiB);
  ASSERT_NE(program.Readable(100 * kMiB), nullptr);

  std::uint8_t* small = decoder.Writable(kMiB);
  ASSERT_NE(small, nullptr);
  struct stat status {};
  ASSERT_EQ(fstat(decoder.descriptor(), &status), 0);
  EXPECT_LE(static_cast<std::size_t>(status.st_blocks) * 512, 2 * kMiB);
  // The small page's bytes are kept, and the program's larger view reads
  // the freed part as empty rather than faulting.
  EXPECT_EQ(small[kMiB - 1], 0xAB);
  const std::uint8_t* seen = program.Readable(100 * kMiB);
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(seen[50 * kMiB], 0);
}

}  // namespace
}  // namespace markwise
