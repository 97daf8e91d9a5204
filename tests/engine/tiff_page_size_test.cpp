/*
 * Tests TiffFirstPageSize, which reads the width, height and bits per pixel of a TIFF's first page
 * through a DescriptorReader. Files written by FreeImage are compared against FreeImage's own
 * header-only load. Hand-built directories in both byte orders check the tag reading, and
 * malformed inputs must give nullopt so that FreeImage can deal with them. Random bytes check that
 * the reader always returns and puts the file position back where it found it.
 */
#include "decode/tiff_page_size.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "page_fixtures.h"
#include "scratch_folder.h"

namespace markwise {
namespace {

std::optional<StatedSize> SizeOf(const std::string& path) {
  // A failed open leaves the reader invalid, and SizeOf then answers nullopt without calling
  // TiffFirstPageSize.
  DescriptorReader file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  return file.valid() ? TiffFirstPageSize(file) : std::nullopt;
}

// A classic TIFF directory of (tag, type, value) entries, in either byte order.
std::string Directory(bool little, std::initializer_list<std::array<std::uint32_t, 3>> entries) {
  std::string bytes;
  const auto put = [&](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
      // Little-endian puts the low byte first; for a 4-byte big-endian value, i = 0 gives shift
      // 24, so the high byte goes first.
      const int shift = 8 * (little ? i : size - 1 - i);
      bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
  };
  bytes += little ? "II" : "MM";
  put(42, 2);
  put(8, 4);
  put(static_cast<std::uint32_t>(entries.size()), 2);
  for (const auto& [tag, type, value] : entries) {
    put(tag, 2);
    put(type, 2);
    put(1, 4);
    if (type == 3) {
      put(value, 2);
      put(0, 2);
    } else {
      put(value, 4);
    }
  }
  put(0, 4);
  return bytes;
}

struct WrittenCase {
  const char* name;
  PageDrawing drawing;
  int flags;
};

class WrittenTiff : public ::testing::TestWithParam<WrittenCase> {};

// What the library writes, the directory read alone gives as the library's
// own header does.
TEST_P(WrittenTiff, StatesTheSizeTheLibraryReads) {
  const ScratchFolder scratch;
  const std::string path = scratch.File("page.tif");
  const FiBitmap page = DrawPage(GetParam().drawing, [](int x, int y) { return x == y; });
  ASSERT_TRUE(FreeImage_Save(FIF_TIFF, page.get(), path.c_str(), GetParam().flags));
  // FIF_LOAD_NOPIXELS reads only the header, which is the reference for the expected values.
  const FiBitmap header(FreeImage_Load(FIF_TIFF, path.c_str(), FIF_LOAD_NOPIXELS));

  const std::optional<StatedSize> size = SizeOf(path);

  ASSERT_TRUE(size);
  EXPECT_EQ(size->width, FreeImage_GetWidth(header.get()));
  EXPECT_EQ(size->height, FreeImage_GetHeight(header.get()));
  EXPECT_EQ(size->bpp, FreeImage_GetBPP(header.get()));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, WrittenTiff,
    ::testing::Values(WrittenCase{"group4", {.width = 2550, .height = 3300}, TIFF_CCITTFAX4},
                      WrittenCase{"grey", {.width = 70, .bpp = 8}, TIFF_LZW},
                      WrittenCase{"colour", {.width = 33, .height = 9, .bpp = 24}, TIFF_NONE}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TiffFirstPageSize, ReadsBothByteOrdersAndBothNumberTypes) {
  const ScratchFolder scratch;
  for (const bool little : {true, false}) {
    WriteBytes(scratch.File("huge.tif"),
               Directory(little, {{256, 4, 60000}, {257, 3, 60000}, {258, 3, 8}, {277, 3, 3}}));
    const std::optional<StatedSize> size = SizeOf(scratch.File("huge.tif"));
    ASSERT_TRUE(size) << little;
    EXPECT_EQ(size->width, 60000u);
    EXPECT_EQ(size->height, 60000u);
    EXPECT_EQ(size->bpp, 24u);
  }
}

TEST(TiffFirstPageSize, LeavesWhatItCannotReadToTheLibrary) {
  const ScratchFolder scratch;
  const std::string whole = Directory(true, {{256, 4, 100}, {257, 4, 100}});
  // In turn: magic 43 instead of 42, a directory cut off after 12 bytes, three bytes that are not
  // a TIFF, a directory with no height, and a width of type 5 (RATIONAL).
  for (const std::string& bytes :
       {std::string("II+\0\x08\0\0\0", 8), whole.substr(0, 12), std::string("PNG"),
        Directory(true, {{256, 4, 100}}), Directory(true, {{256, 5, 100}, {257, 4, 100}})}) {
    WriteBytes(scratch.File("odd.tif"), bytes);
    EXPECT_FALSE(SizeOf(scratch.File("odd.tif")));
  }
}

// Whatever the bytes, the reader answers and leaves the file where it was.
TEST(TiffFirstPageSize, RandomBytesAreAnsweredWithoutHarm) {
  const ScratchFolder scratch;
  std::mt19937 random(7);
  for (int round = 0; round < 500; ++round) {
    // "II*" is a full little-endian mark with magic byte 42; for "MM" the third byte is left
    // random.
    std::string bytes = round % 2 == 0 ? "II*" : "MM";
    bytes.resize(static_cast<std::size_t>(random() % 200) + 3);
    for (std::size_t i = 3; i < bytes.size(); ++i) bytes[i] = static_cast<char>(random() % 8);
    WriteBytes(scratch.File("random.tif"), bytes);
    DescriptorReader file(open(scratch.File("random.tif").c_str(), O_RDONLY | O_CLOEXEC));
    // The position is moved off zero before the call, so the check shows the reader restores
    // wherever it started.
    file.Seek(1, SEEK_SET);
    (void)TiffFirstPageSize(file);
    EXPECT_EQ(file.Tell(), 1);
  }
}

}  // namespace
}  // namespace markwise
