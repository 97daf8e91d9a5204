/*
 * Checks PageAdmin. AdminFile opens a file and records its path, type code and page count.
 * AppendPages adds a 1-based range of another file's pages to the end of the opened TIFF, and
 * DeletePages removes a range as long as one page is left. Test files are built with FreeImage,
 * then checked through their TIFF tags (TiffStructure) and their decoded pixels. A refused call
 * must leave the file byte-for-byte unchanged and leave no stray files, and an admin that never
 * opened a file refuses both edits.
 */
#include "decode/page_admin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "decode/freeimage_bitmap.h"
#include "page_fixtures.h"
#include "scratch_folder.h"
#include "tiff_structure.h"

namespace markwise {
namespace {

namespace fs = std::filesystem;

// ---- Type codes -------------------------------------------------------------------------

TEST(TypeCodeKeepsBits, OnlyTheBilevelInkAsSetBitCodes) {
  // The loop sweeps from -1 to 12, on both sides of the known codes, so any code outside this set
  // must report false.
  const std::set<int> keeping = {1, 2, 3, 4, 5, 9};
  for (int code = -1; code <= 12; ++code) {
    EXPECT_EQ(TypeCodeKeepsBits(code), keeping.count(code) == 1) << code;
  }
}

struct TypeCase {
  const char* label;
  FREE_IMAGE_TYPE type;
  int bpp;
  Storage storage;  // colour map of one- and eight-bit images
  int code;
};

std::ostream& operator<<(std::ostream& out, const TypeCase& c) {
  return out << c.label;
}

// Non-bitmap types are allocated blank at 9 by 4. Bitmaps get ink on the diagonal, and the palette
// is then adjusted for the eight-bit cases.
FiBitmap MakeImage(const TypeCase& c) {
  if (c.type != FIT_BITMAP) return FiBitmap(FreeImage_AllocateT(c.type, 9, 4));
  FiBitmap image = DrawPage({.width = 9, .height = 4, .bpp = c.bpp, .storage = c.storage},
                            [](int x, int y) { return x == y; });
  RGBQUAD* palette = FreeImage_GetPalette(image.get());
  // This writes a descending grey ramp, entry i holding grey 255 - i. The expected code is still
  // kTypeGrey, so the direction of the ramp alone does not make the image a palette.
  if (c.bpp == 8 && c.storage == Storage::MinIsWhite) {
    for (int i = 0; i < 256; ++i) SetGrey(palette[i], 255 - i);
  }
  // Changing this one entry makes the map no longer grey, which the cases expect to read as
  // kTypePalette.
  if (c.bpp == 8 && c.storage == Storage::RedPalette) palette[7].rgbRed = 200;
  return image;
}

class TiffTypeCode : public ::testing::TestWithParam<TypeCase> {
 protected:
  ScratchFolder scratch;
};

// The code comes from the file's header alone; the loaded page agrees.
TEST_P(TiffTypeCode, ReadFromTheFile) {
  const TypeCase& c = GetParam();
  const std::string path = scratch.File("page.tif");
  const FiBitmap image = MakeImage(c);
  ASSERT_TRUE(FreeImage_Save(FIF_TIFF, image.get(), path.c_str(), 0));
  PageAdmin admin;

  ASSERT_TRUE(admin.AdminFile(path));

  EXPECT_EQ(admin.TypeCode(), c.code);
  // Of these cases, only kTypeBilevelInkSet is expected to keep its bits.
  EXPECT_EQ(TypeCodeKeepsBits(admin.TypeCode()), c.code == kTypeBilevelInkSet);
  // Decoding the file again shows that TypeCodeOf on the bitmap agrees with the code taken from
  // the header.
  const FiBitmap loaded(FreeImage_Load(FIF_TIFF, path.c_str(), 0));
  EXPECT_EQ(TypeCodeOf(loaded.get()), c.code);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TiffTypeCode,
    ::testing::Values(
        TypeCase{"bilevel min-is-white", FIT_BITMAP, 1, Storage::MinIsWhite, kTypeBilevelInkSet},
        TypeCase{"bilevel min-is-black", FIT_BITMAP, 1, Storage::MinIsBlack, kTypeBilevelInkClear},
        TypeCase{"bilevel red map", FIT_BITMAP, 1, Storage::RedPalette, kTypePalette},
        TypeCase{"grey", FIT_BITMAP, 8, Storage::MinIsBlack, kTypeGrey},
        TypeCase{"grey min-is-white", FIT_BITMAP, 8, Storage::MinIsWhite, kTypeGrey},
        TypeCase{"eight-bit map", FIT_BITMAP, 8, Storage::RedPalette, kTypePalette},
        TypeCase{"colour", FIT_BITMAP, 24, Storage::MinIsBlack, kTypeColour},
        TypeCase{"colour with alpha", FIT_BITMAP, 32, Storage::MinIsBlack, kTypeColour},
        TypeCase{"sixteen-bit grey", FIT_UINT16, 16, Storage::MinIsBlack, kTypeHighDepth},
        TypeCase{"floating point", FIT_FLOAT, 32, Storage::MinIsBlack, kTypeHighDepth}));

TEST(PageAdminFile, UnreadableFilesHaveNoTypeAndNoPages) {
  ScratchFolder scratch;
  WriteBytes(scratch.File("empty.tif"), "");
  WriteBytes(scratch.File("text.tif"), "not an image at all, only words\n");
  for (const char* name : {"empty.tif", "text.tif", "missing.tif"}) {
    PageAdmin admin;
    EXPECT_FALSE(admin.AdminFile(scratch.File(name))) << name;
    // The path is recorded even when opening fails, which lets a later AppendPages create the
    // missing file.
    EXPECT_EQ(admin.AdminFile(), scratch.File(name));
    EXPECT_EQ(admin.TypeCode(), kTypeNotAnImage) << name;
    EXPECT_EQ(admin.PageCount(), 0) << name;
  }
  PageAdmin folder;
  // A directory is refused like an unreadable file.
  EXPECT_FALSE(folder.AdminFile(scratch.path().string()));
}

TEST(PageAdminFile, OtherFormatsAreSinglePages) {
  ScratchFolder scratch;
  const FiBitmap page = DrawPage({}, [](int x, int) { return x == 0; });
  ASSERT_TRUE(SaveAs(page.get(), FIF_PNG, scratch.File("page.png")));
  PageAdmin admin;

  ASSERT_TRUE(admin.AdminFile(scratch.File("page.png")));

  EXPECT_EQ(admin.PageCount(), 1);
  EXPECT_EQ(admin.TypeCode(), kTypeBilevelInkClear);
}

// ---- Multi-page files -------------------------------------------------------------------

// Page n of a test file is told apart by its width, 10 * n pixels, and
// carries ink on its diagonal so the pixels can be checked.
InkPattern Diagonal() {
  return [](int x, int y) { return x == y; };
}

// Page 3, for example, is 30 pixels wide. The default is one bit per pixel with min-is-white
// storage.
FiBitmap NumberedPage(int n, int bpp = 1, Storage storage = Storage::MinIsWhite) {
  return DrawPage({.width = 10 * n, .height = 8, .bpp = bpp, .storage = storage}, Diagonal());
}

// A multi-page TIFF written by the library directly, one page per entry.
void WriteMultiPage(const std::string& path, const std::vector<int>& numbers) {
  // The arguments are create_new, read_only and keep_cache_in_memory, so this starts a fresh,
  // writable file.
  FIMULTIBITMAP* file = FreeImage_OpenMultiBitmap(FIF_TIFF, path.c_str(), TRUE, FALSE, TRUE, 0);
  ASSERT_NE(file, nullptr);
  for (const int n : numbers) {
    const FiBitmap page = NumberedPage(n);
    FreeImage_AppendPage(file, page.get());
  }
  // The flags given at close are the save flags, so every one-bit page is stored as CCITT Group 4.
  ASSERT_TRUE(FreeImage_CloseMultiBitmap(file, TIFF_CCITTFAX4));
}

// An unreadable file gives an empty list, so any comparison against expected widths fails.
std::vector<std::uint32_t> PageWidths(const std::string& path) {
  const auto pages = TiffStructure::Read(path);
  if (!pages) return {};
  std::vector<std::uint32_t> widths;
  for (const TiffPageTags& page : *pages) widths.push_back(page.width);
  return widths;
}

// Every page decodes, one-bit pages are Group 4 coded, and the diagonal
// shows dark on every page.
void ExpectSoundStrip(const std::string& path) {
  const auto pages = TiffStructure::Read(path);
  ASSERT_TRUE(pages.has_value()) << path;
  // This opens the existing file read-only and does not create it.
  FIMULTIBITMAP* file = FreeImage_OpenMultiBitmap(FIF_TIFF, path.c_str(), FALSE, TRUE, FALSE, 0);
  ASSERT_NE(file, nullptr);
  // The library and the raw tag walk must agree on the number of pages.
  ASSERT_EQ(FreeImage_GetPageCount(file), static_cast<int>(pages->size()));
  for (int i = 0; i < FreeImage_GetPageCount(file); ++i) {
    const TiffPageTags& tags = (*pages)[static_cast<std::size_t>(i)];
    if (tags.bitsPerSample == 1) EXPECT_EQ(tags.compression, kCompressionGroup4) << "page " << i;
    FIBITMAP* page = FreeImage_LockPage(file, i);
    ASSERT_NE(page, nullptr);
    for (int x = 0; x < static_cast<int>(FreeImage_GetWidth(page)); ++x) {
      for (int y = 0; y < static_cast<int>(FreeImage_GetHeight(page)); ++y) {
        // Pages are 8 rows high, so only x below 8 meets the diagonal; wider columns must be light
        // throughout.
        EXPECT_EQ(LooksDark(page, x, y), x == y) << "page " << i << " at " << x << ", " << y;
      }
    }
    // FALSE means the page was not changed and is not written back.
    FreeImage_UnlockPage(file, page, FALSE);
  }
  FreeImage_CloseMultiBitmap(file, 0);
}

class PageAdminPages : public ::testing::Test {
 protected:
  // Members are built in declaration order; scratch is declared before strip, so the folder exists
  // when this initialiser runs.
  PageAdminPages() : strip(scratch.File("strip.tif")) {}

  std::string WriteSingle(std::string_view name, int n, int bpp = 1,
                          Storage storage = Storage::MinIsWhite) {
    const std::string path = scratch.File(name);
    const FiBitmap page = NumberedPage(n, bpp, storage);
    // EXPECT rather than ASSERT is used here, because gtest's ASSERT macros cannot return from a
    // function that returns a value.
    EXPECT_TRUE(SaveAs(page.get(), FIF_TIFF, path));
    return path;
  }

  // Only the files the test made: no spool or temporary file stays behind.
  void ExpectOnlyFiles(const std::set<std::string>& names) {
    std::set<std::string> present;
    for (const auto& entry : fs::directory_iterator(scratch.path())) {
      present.insert(entry.path().filename().string());
    }
    // The set must match exactly, so any leftover spool or temporary file fails the test.
    EXPECT_EQ(present, names);
  }

  ScratchFolder scratch;
  std::string strip;
  PageAdmin admin;
};

TEST_F(PageAdminPages, CountsPagesAndTypesTheFirst) {
  WriteMultiPage(strip, {1, 2, 3});

  ASSERT_TRUE(admin.AdminFile(strip));

  EXPECT_EQ(admin.PageCount(), 3);
  // The type code is taken from the first page.
  EXPECT_EQ(admin.TypeCode(), kTypeBilevelInkSet);
}

// The profile strip is built this way: a first page copied in, then page 1
// of each further image appended.
TEST_F(PageAdminPages, AppendsPagesAtTheEnd) {
  fs::copy_file(WriteSingle("one.tif", 1), strip);
  const std::string two = WriteSingle("two.tif", 2);
  // Its ink is stored as clear bits, yet ExpectSoundStrip still expects a dark diagonal after the
  // append.
  const std::string three = WriteSingle("three.tif", 3, 1, Storage::MinIsBlack);
  ASSERT_TRUE(admin.AdminFile(strip));

  ASSERT_TRUE(admin.AppendPages(two, 1, 1));
  ASSERT_TRUE(admin.AppendPages(three, 1, 1));

  EXPECT_EQ(admin.PageCount(), 3);
  EXPECT_EQ(PageWidths(strip), (std::vector<std::uint32_t>{10, 20, 30}));
  ExpectSoundStrip(strip);
  ExpectOnlyFiles({"one.tif", "two.tif", "three.tif", "strip.tif"});
}

TEST_F(PageAdminPages, AppendsARangeOfAnotherMultiPageFile) {
  fs::copy_file(WriteSingle("one.tif", 1), strip);
  const std::string source = scratch.File("source.tif");
  WriteMultiPage(source, {4, 5, 6, 7});
  ASSERT_TRUE(admin.AdminFile(strip));

  // The source pages are 40, 50, 60 and 70 wide, so starting at page 2 and taking 2 brings in 50
  // and 60.
  ASSERT_TRUE(admin.AppendPages(source, 2, 2));

  EXPECT_EQ(PageWidths(strip), (std::vector<std::uint32_t>{10, 50, 60}));
  ExpectSoundStrip(strip);
}

TEST_F(PageAdminPages, DeeperPagesKeepTheirDepth) {
  fs::copy_file(WriteSingle("one.tif", 1), strip);
  const std::string grey = WriteSingle("grey.tif", 2, 8);
  const std::string colour = WriteSingle("colour.tif", 3, 24);
  ASSERT_TRUE(admin.AdminFile(strip));

  ASSERT_TRUE(admin.AppendPages(grey, 1, 1));
  ASSERT_TRUE(admin.AppendPages(colour, 1, 1));

  const auto pages = TiffStructure::Read(strip);
  ASSERT_TRUE(pages.has_value());
  ASSERT_EQ(pages->size(), 3u);
  EXPECT_EQ((*pages)[1].bitsPerSample, 8u);
  // A 24-bit colour page is tagged 8 bits for each of its three samples.
  EXPECT_EQ((*pages)[2].bitsPerSample, 8u);  // per sample, three samples
  // Only one-bit pages are checked for Group 4; deeper pages use a different compression.
  EXPECT_NE((*pages)[1].compression, kCompressionGroup4);
  ExpectSoundStrip(strip);
}

TEST_F(PageAdminPages, AppendsNonTiffPagesAndCreatesAMissingFile) {
  const FiBitmap page = NumberedPage(4, 1, Storage::MinIsBlack);
  ASSERT_TRUE(SaveAs(page.get(), FIF_PNG, scratch.File("four.png")));
  // This fails because the strip does not exist yet; AppendPages then creates it from the PNG
  // alone.
  ASSERT_FALSE(admin.AdminFile(strip));

  ASSERT_TRUE(admin.AppendPages(scratch.File("four.png"), 1, 1));

  EXPECT_EQ(admin.PageCount(), 1);
  EXPECT_EQ(PageWidths(strip), (std::vector<std::uint32_t>{40}));
  ExpectSoundStrip(strip);
}

TEST_F(PageAdminPages, AppendsFromItself) {
  WriteMultiPage(strip, {1, 2});
  ASSERT_TRUE(admin.AdminFile(strip));

  // The source is the target itself. The widths show that pages 1 and 2 are copied as they were
  // before the append, giving four pages.
  ASSERT_TRUE(admin.AppendPages(strip, 1, 2));

  EXPECT_EQ(PageWidths(strip), (std::vector<std::uint32_t>{10, 20, 10, 20}));
  ExpectSoundStrip(strip);
}

struct BadAppend {
  const char* label;
  int firstPage;
  int count;
};

std::ostream& operator<<(std::ostream& out, const BadAppend& c) {
  return out << c.label;
}

// Combines the strip fixture with a parameter for each refused range.
class RefusedAppend : public PageAdminPages, public ::testing::WithParamInterface<BadAppend> {};

TEST_P(RefusedAppend, LeavesTheFileAsItWas) {
  WriteMultiPage(strip, {1});
  const std::string source = scratch.File("source.tif");
  WriteMultiPage(source, {2, 3});
  const std::string before = ReadBytes(strip);
  ASSERT_TRUE(admin.AdminFile(strip));

  EXPECT_FALSE(admin.AppendPages(source, GetParam().firstPage, GetParam().count));

  EXPECT_EQ(ReadBytes(strip), before);
  ExpectOnlyFiles({"strip.tif", "source.tif"});
}

// The source has only two pages. Page 0 and counts of 0 or below are refused, as are ranges
// running past page 2 and a count far beyond any page count.
INSTANTIATE_TEST_SUITE_P(
    Ranges, RefusedAppend,
    ::testing::Values(BadAppend{"page zero", 0, 1}, BadAppend{"no pages", 1, 0},
                      BadAppend{"negative count", 1, -2}, BadAppend{"past the last page", 2, 2},
                      BadAppend{"after the file", 3, 1}, BadAppend{"huge count", 1, 2147483647}));

// A missing source, a source that is not an image, a PNG target and an admin with no file are all
// refused. The PNG keeps its bytes.
TEST_F(PageAdminPages, RefusesMissingSourcesAndNonTiffTargets) {
  WriteMultiPage(strip, {1});
  ASSERT_TRUE(admin.AdminFile(strip));
  EXPECT_FALSE(admin.AppendPages(scratch.File("missing.tif"), 1, 1));
  WriteBytes(scratch.File("text.tif"), "words");
  EXPECT_FALSE(admin.AppendPages(scratch.File("text.tif"), 1, 1));

  const FiBitmap page = NumberedPage(2);
  ASSERT_TRUE(SaveAs(page.get(), FIF_PNG, scratch.File("target.png")));
  const std::string before = ReadBytes(scratch.File("target.png"));
  PageAdmin pngAdmin;
  ASSERT_TRUE(pngAdmin.AdminFile(scratch.File("target.png")));
  EXPECT_FALSE(pngAdmin.AppendPages(strip, 1, 1));
  EXPECT_EQ(ReadBytes(scratch.File("target.png")), before);

  PageAdmin unset;
  EXPECT_FALSE(unset.AppendPages(strip, 1, 1));
}

struct DeleteCase {
  int firstPage;
  int count;
  std::vector<std::uint32_t> widthsAfter;  // empty: refused, file unchanged
};

std::ostream& operator<<(std::ostream& out, const DeleteCase& c) {
  return out << "delete " << c.count << " from " << c.firstPage;
}

class DeletePages : public PageAdminPages, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeletePages, RemovesTheRangeOrNothing) {
  const DeleteCase& c = GetParam();
  WriteMultiPage(strip, {1, 2, 3, 4});
  const std::string before = ReadBytes(strip);
  ASSERT_TRUE(admin.AdminFile(strip));

  // Pages are numbered from 1, and count is how many to remove starting at firstPage.
  const bool deleted = admin.DeletePages(c.firstPage, c.count);

  EXPECT_EQ(deleted, !c.widthsAfter.empty());
  if (deleted) {
    EXPECT_EQ(PageWidths(strip), c.widthsAfter);
    EXPECT_EQ(admin.PageCount(), static_cast<int>(c.widthsAfter.size()));
    ExpectSoundStrip(strip);
  } else {
    EXPECT_EQ(ReadBytes(strip), before);
  }
  // On success and on refusal alike, only the strip is left in the folder.
  ExpectOnlyFiles({"strip.tif"});
}

// The strip starts with widths 10, 20, 30 and 40. For example, {2, 3} removes pages 2 to 4 and
// leaves only the 10-wide page, while {3, 3} would run past page 4 and is refused.
INSTANTIATE_TEST_SUITE_P(
    Ranges, DeletePages,
    ::testing::Values(DeleteCase{2, 3, {10}},  // all but the first, as for a profile image
                      DeleteCase{2, 2, {10, 40}}, DeleteCase{1, 1, {20, 30, 40}},
                      DeleteCase{4, 1, {10, 20, 30}}, DeleteCase{1, 3, {40}},
                      DeleteCase{1, 4, {}},  // would leave no page
                      DeleteCase{0, 1, {}}, DeleteCase{3, 3, {}}, DeleteCase{5, 1, {}},
                      DeleteCase{2, 0, {}}, DeleteCase{2, -1, {}}, DeleteCase{2, 2147483647, {}}));

// Deletion works only on TIFF files. Here a PNG and a file that was never found are both refused.
TEST_F(PageAdminPages, DeletesNothingFromOtherFiles) {
  const FiBitmap page = NumberedPage(1);
  ASSERT_TRUE(SaveAs(page.get(), FIF_PNG, scratch.File("page.png")));
  ASSERT_TRUE(admin.AdminFile(scratch.File("page.png")));
  EXPECT_FALSE(admin.DeletePages(1, 1));
  PageAdmin missing;
  missing.AdminFile(scratch.File("missing.tif"));
  EXPECT_FALSE(missing.DeletePages(1, 1));
}

}  // namespace
}  // namespace markwise
