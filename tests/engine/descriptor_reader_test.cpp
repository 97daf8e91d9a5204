/*
 * Checks DescriptorReader, which reads from a raw file descriptor, against a stdio stream opened
 * on the same bytes. Files of several sizes, including ones around 65536, go through thousands of
 * random reads, seeks and no-op steps. After each step the item counts, the bytes, whether the
 * seek succeeded and the position must all agree.
 */
#include "decode/descriptor_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "scratch_folder.h"

namespace markwise {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The reader against stdio, which the image library's own file reading uses:
// the same items, bytes and positions for any mix of reads, seeks and tells.
TEST(DescriptorReader, ReadsSeeksAndTellsAsStdioDoes) {
  const ScratchFolder scratch;
  // The fixed seed replays the same operations on every run, so a reported step number reproduces.
  std::mt19937 random(42);
  for (const std::size_t fileSize : {0, 1, 100, 65535, 65536, 65537, 200000}) {
    std::string bytes(fileSize, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    const std::string path = scratch.File("file.bin");
    WriteBytes(path, bytes);
    const std::unique_ptr<std::FILE, FileCloser> reference(std::fopen(path.c_str(), "rb"));
    DescriptorReader reader(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(reference && reader.valid());
    // Seek offsets are drawn from -span to span - 1, so they fall before the start and past the
    // end as well as inside; for the empty file that is -20 to 19.
    const auto span = static_cast<std::int64_t>(fileSize) + 20;

    for (int step = 0; step < 3000; ++step) {
      SCOPED_TRACE("file of " + std::to_string(fileSize) + " bytes, step " + std::to_string(step));
      switch (random() % 3) {
        case 0: {
          const std::size_t size = std::size_t{1} << (random() % 4);
          const std::size_t count = random() % 3 == 0 ? random() % 100000 / size : random() % 64;
          // The extra element keeps each buffer non-empty when count is zero.
          std::vector<char> expected(size * count + 1), got(size * count + 1);
          const std::size_t expectedItems =
              std::fread(expected.data(), size, count, reference.get());
          const std::size_t gotItems = reader.Read(got.data(), size, count);
          ASSERT_EQ(gotItems, expectedItems);
          ASSERT_EQ(std::string(got.data(), gotItems * size),
                    std::string(expected.data(), expectedItems * size));
          break;
        }
        case 1: {
          const int origin = std::vector{SEEK_SET, SEEK_CUR, SEEK_END}[random() % 3];
          const std::int64_t offset = static_cast<std::int64_t>(random() % (2 * span)) - span;
          const bool expected = std::fseek(reference.get(), offset, origin) == 0;
          ASSERT_EQ(reader.Seek(offset, origin), expected);
          break;
        }
        default:
          break;
      }
      // This check follows every step, the no-op case included, so a refused seek must leave the
      // position where stdio leaves it.
      ASSERT_EQ(reader.Tell(), std::ftell(reference.get()));
    }
  }
}

TEST(DescriptorReader, NoFileReadsNothing) {
  DescriptorReader reader(-1);
  char byte = 0;
  EXPECT_FALSE(reader.valid());
  EXPECT_EQ(reader.Read(&byte, 1, 1), 0u);
}

}  // namespace
}  // namespace markwise
