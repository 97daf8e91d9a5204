#include "engine/pipeline/page_loading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "decode/freeimage_bitmap.h"
#include "page_fixtures.h"
#include "recording_fakes.h"
#include "scratch_folder.h"
#include "tiff_structure.h"

namespace markwise {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNotBitmap = "Image not in bitmap format";
constexpr const char* kTooManyColours = "Unable to process since image has more than 2 colors";
constexpr const char* kUnrecognized = "Unrecognized File type";

// Single pixels at the corners, a block and a diagonal: any slip of a row,
// a column or a bit shows.
bool FinePattern(int x, int y, int width, int height) {
  return (x == 0 && y == 0) || (x == width - 1 && y == height - 1) ||
         (x >= 9 && x < 14 && y >= 3 && y < 7) || x == y + 10;
}

// Whole 8 x 8 blocks, which JPEG compression keeps exactly two-coloured.
bool BlockPattern(int x, int y) {
  return (x / 8 + y / 8) % 3 == 0;
}

class PageLoaderTest : public ::testing::Test {
 protected:
  PageLoaderTest() : folders(WorkFoldersOf(scratch.path().string())) {
    scratch.Folder("ProcessIn");
    scratch.Folder("Temp");
  }

  bool Load(std::string_view path) {
    const PageLoadContext context{folders, displayDuringProcess, log, status, prompt, view};
    return LoadScannedPage(page, path, context);
  }

  // Forgets what the fakes recorded so far.
  void ClearRecords() {
    journal.clear();
    log.lines.clear();
    prompt.boxes.clear();
    view.shownFiles.clear();
    view.renders = 0;
  }

  std::string InProcessIn(std::string_view name) const {
    return folders.ProcessIn + std::string(name);
  }
  std::string InTemp(std::string_view name) const { return folders.Temp + std::string(name); }

  // Writes a page drawn with `ink` as ProcessIn/name; PCX is made by hand.
  std::string WritePage(std::string_view name, FREE_IMAGE_FORMAT format, const PageDrawing& drawing,
                        const InkPattern& ink) {
    const std::string path = InProcessIn(name);
    if (format == FIF_PCX) {
      WriteBytes(path, PcxBytes(drawing.width, drawing.height, drawing.bpp, ink));
    } else {
      const FiBitmap bitmap = DrawPage(drawing, ink);
      EXPECT_TRUE(SaveAs(bitmap.get(), format, path)) << path;
    }
    return path;
  }

  // A good page whose grid later loads must leave alone.
  BilevelImage LoadEarlierPage() {
    const PageDrawing drawing{.width = 19, .height = 7, .storage = Storage::MinIsWhite};
    const std::string path =
        WritePage("earlier.tif", FIF_TIFF, drawing, [](int x, int y) { return x == y; });
    EXPECT_TRUE(Load(path));
    ClearRecords();
    return page.image;
  }

  // The reason went to the process log (and status bar) before any message box.
  void ExpectRefused(const std::string& pageName, const std::string& reason, bool messageBox) {
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].message, pageName + ": " + reason);
    EXPECT_TRUE(log.lines[0].showInStatus);
    if (!messageBox) {
      EXPECT_TRUE(prompt.boxes.empty());
      return;
    }
    ASSERT_EQ(prompt.boxes.size(), 1u);
    EXPECT_EQ(prompt.boxes[0].text, reason);
    EXPECT_EQ(prompt.boxes[0].title, "");
    EXPECT_EQ(prompt.boxes[0].buttons, PromptButtons::Ok);
    const auto logged = std::find(journal.begin(), journal.end(), "log: " + log.lines[0].message);
    const auto boxed = std::find(journal.begin(), journal.end(), "box: " + reason);
    EXPECT_LT(logged, boxed);
  }

  ScratchFolder scratch;
  WorkFolders folders;
  bool displayDuringProcess = true;
  CallJournal journal;
  RecordingLog log{&journal};
  RecordingStatusBar status{&journal};
  ScriptedPrompt prompt{&journal};
  RecordingPageDisplay view{&journal};
  LoadedPage page;
};

void ExpectSameImage(const BilevelImage& actual, const BilevelImage& expected) {
  EXPECT_EQ(actual.width, expected.width);
  EXPECT_EQ(actual.height, expected.height);
  EXPECT_EQ(actual.pitch, expected.pitch);
  EXPECT_EQ(actual.bits, expected.bits);
}

// Grid and pattern agree on every pixel of the page, and no padding column
// holds ink.
void ExpectGridShows(const BilevelImage& image, int width, int height, const InkPattern& ink) {
  ASSERT_EQ(image.width, width);
  ASSERT_EQ(image.height, height);
  EXPECT_EQ(image.pitch, (width + 31) / 32 * 4);
  EXPECT_EQ(image.gridWidth, image.pitch * 8);
  int mismatches = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < image.gridWidth; ++x) {
      const bool expected = x < width && ink(x, y);
      if (GridInk(image, x, y) != expected && ++mismatches <= 5) {
        ADD_FAILURE() << "grid at (" << x << ", " << y << " from top) should be "
                      << (expected ? "ink" : "paper");
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// The file a viewer opens shows ink dark and paper light.
void ExpectLooksLikePage(const std::string& path, int width, int height, const InkPattern& ink) {
  const FiBitmap shown(FreeImage_Load(FIF_TIFF, path.c_str(), 0));
  ASSERT_TRUE(shown) << path;
  ASSERT_EQ(static_cast<int>(FreeImage_GetWidth(shown.get())), width);
  ASSERT_EQ(static_cast<int>(FreeImage_GetHeight(shown.get())), height);
  int mismatches = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (LooksDark(shown.get(), x, y) != ink(x, y)) ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0) << path;
}

// ---- Pages of every accepted type -------------------------------------------------------

struct AcceptCase {
  const char* name;
  FREE_IMAGE_FORMAT format;
  int bpp;
  Storage storage;
  const char* shown;  // "" when the view shows the page file itself
};

std::ostream& operator<<(std::ostream& out, const AcceptCase& c) {
  return out << c.name << " at " << c.bpp << " bits";
}

class AcceptedPage : public PageLoaderTest, public ::testing::WithParamInterface<AcceptCase> {};

TEST_P(AcceptedPage, GridHoldsInkAsSetBitsAndViewShowsThePage) {
  const AcceptCase& c = GetParam();
  const bool jpeg = c.format == FIF_JPEG;
  const PageDrawing drawing{
      .width = jpeg ? 48 : 37, .height = jpeg ? 40 : 21, .bpp = c.bpp, .storage = c.storage};
  const InkPattern ink = [&](int x, int y) {
    return jpeg ? BlockPattern(x, y) : FinePattern(x, y, drawing.width, drawing.height);
  };
  const std::string path = WritePage(c.name, c.format, drawing, ink);

  ASSERT_TRUE(Load(path));

  ExpectGridShows(page.image, drawing.width, drawing.height, ink);
  EXPECT_EQ(page.currentPageName, path);
  EXPECT_TRUE(log.lines.empty());
  EXPECT_TRUE(prompt.boxes.empty());
  EXPECT_EQ(status.Panel("Message"), c.name);
  const std::string shown = *c.shown == '\0' ? path : InTemp(c.shown);
  EXPECT_EQ(view.shownFiles, std::vector<std::string>{shown});
  EXPECT_EQ(view.renders, 1);
  EXPECT_EQ(fs::exists(InTemp("temp.tif")), std::string(c.shown) == "temp.tif");
  EXPECT_EQ(fs::exists(InTemp("temp2.tif")), std::string(c.shown) == "temp2.tif");
  if (*c.shown != '\0') {
    const auto pages = TiffStructure::Read(shown);
    ASSERT_TRUE(pages.has_value());
    ASSERT_EQ(pages->size(), 1u);
    EXPECT_EQ((*pages)[0].bitsPerSample, 1u);
    EXPECT_EQ((*pages)[0].compression, kCompressionGroup4);
    // A coloured two-entry map stays one, with its entries swapped.
    EXPECT_EQ((*pages)[0].photometric,
              c.storage == Storage::RedPalette ? kPhotometricPalette : kPhotometricMinIsWhite);
  }
  ExpectLooksLikePage(shown, drawing.width, drawing.height, ink);
}

INSTANTIATE_TEST_SUITE_P(
    Types, AcceptedPage,
    ::testing::Values(AcceptCase{"scan.tif", FIF_TIFF, 1, Storage::MinIsWhite, ""},
                      AcceptCase{"black.tif", FIF_TIFF, 1, Storage::MinIsBlack, "temp.tif"},
                      AcceptCase{"red.tif", FIF_TIFF, 1, Storage::RedPalette, "temp.tif"},
                      AcceptCase{"page.png", FIF_PNG, 1, Storage::MinIsBlack, "temp2.tif"},
                      AcceptCase{"grey.png", FIF_PNG, 8, Storage::MinIsBlack, "temp2.tif"},
                      AcceptCase{"colour.png", FIF_PNG, 24, Storage::MinIsBlack, "temp2.tif"},
                      AcceptCase{"alpha.png", FIF_PNG, 32, Storage::MinIsBlack, "temp2.tif"},
                      AcceptCase{"grey.jpg", FIF_JPEG, 8, Storage::MinIsBlack, "temp2.tif"},
                      AcceptCase{"colour.jpg", FIF_JPEG, 24, Storage::MinIsBlack, "temp2.tif"},
                      AcceptCase{"page.gif", FIF_GIF, 1, Storage::MinIsBlack, "temp2.tif"},
                      AcceptCase{"grey.gif", FIF_GIF, 8, Storage::MinIsBlack, "temp2.tif"},
                      AcceptCase{"page.bmp", FIF_BMP, 1, Storage::MinIsBlack, "temp2.tif"},
                      AcceptCase{"red.bmp", FIF_BMP, 1, Storage::RedPalette, "temp2.tif"},
                      AcceptCase{"page.pcx", FIF_PCX, 1, Storage::MinIsBlack, "temp2.tif"}));

// ---- Pages refused for their colours or their pixel type --------------------------------

struct RefuseCase {
  const char* name;
  FREE_IMAGE_FORMAT format;
  int bpp;
  const char* shown;
};

std::ostream& operator<<(std::ostream& out, const RefuseCase& c) {
  return out << c.name << " at " << c.bpp << " bits";
}

class MoreThanTwoColours : public PageLoaderTest,
                           public ::testing::WithParamInterface<RefuseCase> {};

// TIFF, BMP and PCX are never reduced to two colours.
TEST_P(MoreThanTwoColours, RefusedAfterLogLineAndKeepsEarlierGrid) {
  const RefuseCase& c = GetParam();
  const BilevelImage earlier = LoadEarlierPage();
  const PageDrawing drawing{.width = 37, .height = 21, .bpp = c.bpp};
  const InkPattern ink = [&](int x, int y) { return FinePattern(x, y, 37, 21); };
  const std::string path = WritePage(c.name, c.format, drawing, ink);

  EXPECT_FALSE(Load(path));

  ExpectRefused(path, kTooManyColours, true);
  EXPECT_EQ(page.currentPageName, path);
  ExpectSameImage(page.image, earlier);
  // The view was handed the page before it was checked; it shows the page as
  // it is, not a negative of it.
  EXPECT_EQ(view.CurrentFile(), InTemp(c.shown));
  ExpectLooksLikePage(InTemp(c.shown), 37, 21, ink);
}

INSTANTIATE_TEST_SUITE_P(Types, MoreThanTwoColours,
                         ::testing::Values(RefuseCase{"grey.tif", FIF_TIFF, 8, "temp.tif"},
                                           RefuseCase{"colour.tif", FIF_TIFF, 24, "temp.tif"},
                                           RefuseCase{"grey.bmp", FIF_BMP, 8, "temp2.tif"},
                                           RefuseCase{"colour.bmp", FIF_BMP, 24, "temp2.tif"},
                                           RefuseCase{"grey.pcx", FIF_PCX, 8, "temp2.tif"}));

TEST_F(PageLoaderTest, SixteenBitAndFloatTiffsAreNotBitmaps) {
  for (const FREE_IMAGE_TYPE type : {FIT_UINT16, FIT_FLOAT}) {
    const BilevelImage earlier = LoadEarlierPage();
    const FiBitmap deep(FreeImage_AllocateT(type, 12, 5));
    const std::string path = InProcessIn("deep.tif");
    ASSERT_TRUE(FreeImage_Save(FIF_TIFF, deep.get(), path.c_str(), 0));

    EXPECT_FALSE(Load(path));

    ExpectRefused(path, kNotBitmap, true);
    ExpectSameImage(page.image, earlier);
  }
}

// ---- Files the library cannot decode ----------------------------------------------------

enum class Damage { Empty, FirstTenBytes, FirstHalf, Text, OtherFormat, Missing };

struct DamageCase {
  const char* name;
  FREE_IMAGE_FORMAT format;  // what the file holds before the damage
  Damage damage;
};

std::ostream& operator<<(std::ostream& out, const DamageCase& c) {
  return out << c.name << " damage " << static_cast<int>(c.damage);
}

class UndecodablePage : public PageLoaderTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(UndecodablePage, RefusedAsNotABitmapWithoutHarm) {
  const DamageCase& c = GetParam();
  const BilevelImage earlier = LoadEarlierPage();
  const std::string path = InProcessIn(c.name);
  const std::string whole = scratch.File("whole");
  if (c.format == FIF_PCX) {
    WriteBytes(whole, PcxBytes(37, 21, 1, [](int x, int y) { return x == y; }));
  } else {
    const PageDrawing drawing{.width = 37, .height = 21, .bpp = c.format == FIF_JPEG ? 8 : 1};
    const FiBitmap drawn = DrawPage(drawing, [](int x, int y) { return x == y; });
    ASSERT_TRUE(SaveAs(drawn.get(), c.format, whole));
  }
  const std::string bytes = ReadBytes(whole);
  switch (c.damage) {
    case Damage::Empty:
      WriteBytes(path, "");
      break;
    case Damage::FirstTenBytes:
      WriteBytes(path, bytes.substr(0, 10));
      break;
    case Damage::FirstHalf:
      WriteBytes(path, bytes.substr(0, bytes.size() / 2));
      break;
    case Damage::Text:
      WriteBytes(path, std::string(40, 'x') + " not an image\n");
      break;
    case Damage::OtherFormat:
      WriteBytes(path, bytes);
      break;
    case Damage::Missing:
      break;
  }

  EXPECT_FALSE(Load(path));

  ExpectRefused(path, kNotBitmap, true);
  ExpectSameImage(page.image, earlier);
  EXPECT_TRUE(view.shownFiles.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, UndecodablePage,
    ::testing::Values(DamageCase{"empty.tif", FIF_TIFF, Damage::Empty},
                      DamageCase{"empty.png", FIF_PNG, Damage::Empty},
                      DamageCase{"empty.jpg", FIF_JPEG, Damage::Empty},
                      DamageCase{"empty.gif", FIF_GIF, Damage::Empty},
                      DamageCase{"empty.pcx", FIF_PCX, Damage::Empty},
                      DamageCase{"empty.bmp", FIF_BMP, Damage::Empty},
                      DamageCase{"ten.tif", FIF_TIFF, Damage::FirstTenBytes},
                      DamageCase{"ten.png", FIF_PNG, Damage::FirstTenBytes},
                      DamageCase{"ten.jpg", FIF_JPEG, Damage::FirstTenBytes},
                      DamageCase{"ten.gif", FIF_GIF, Damage::FirstTenBytes},
                      DamageCase{"ten.pcx", FIF_PCX, Damage::FirstTenBytes},
                      DamageCase{"ten.bmp", FIF_BMP, Damage::FirstTenBytes},
                      DamageCase{"half.tif", FIF_TIFF, Damage::FirstHalf},
                      DamageCase{"half.png", FIF_PNG, Damage::FirstHalf},
                      DamageCase{"half.gif", FIF_GIF, Damage::FirstHalf},
                      DamageCase{"half.bmp", FIF_BMP, Damage::FirstHalf},
                      DamageCase{"text.tif", FIF_TIFF, Damage::Text},
                      DamageCase{"text.jpg", FIF_JPEG, Damage::Text},
                      DamageCase{"text.pcx", FIF_PCX, Damage::Text},
                      DamageCase{"text.bmp", FIF_BMP, Damage::Text},
                      // The extension decides how a file is read, not its content.
                      DamageCase{"png-inside.tif", FIF_PNG, Damage::OtherFormat},
                      DamageCase{"tiff-inside.png", FIF_TIFF, Damage::OtherFormat},
                      DamageCase{"bmp-inside.gif", FIF_BMP, Damage::OtherFormat},
                      DamageCase{"missing.png", FIF_PNG, Damage::Missing}));

// A damaged header may claim a page of billions of pixels; it is refused
// before the library reserves memory for it.
TEST_F(PageLoaderTest, HeaderClaimingAHugePageIsRefused) {
  const std::string path = InProcessIn("huge.bmp");
  WriteBytes(path, BmpHeaderBytes(60000, 60000, 24));

  EXPECT_FALSE(Load(path));

  // The log says why; the operator's message stays the one for any bad page.
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].message, path + ": " + kNotBitmap +
                                      " (the image is 60000 x 60000 pixels, more than the limit "
                                      "of 100 megapixels)");
  ASSERT_EQ(prompt.boxes.size(), 1u);
  EXPECT_EQ(prompt.boxes[0].text, kNotBitmap);
}

// ---- Names and extensions ---------------------------------------------------------------

class UnrecognizedName : public PageLoaderTest,
                         public ::testing::WithParamInterface<const char*> {};

TEST_P(UnrecognizedName, RefusedWithLogLineOnly) {
  const std::string name = GetParam();
  fs::create_directories(fs::path(InProcessIn(name)).parent_path());
  const FiBitmap drawn =
      DrawPage({.storage = Storage::MinIsWhite}, [](int x, int y) { return x == y; });
  // Valid content: the name alone decides.
  ASSERT_TRUE(FreeImage_Save(FIF_TIFF, drawn.get(), InProcessIn(name).c_str(), TIFF_CCITTFAX4));
  const BilevelImage earlier = LoadEarlierPage();

  EXPECT_FALSE(Load(InProcessIn(name)));

  ExpectRefused(InProcessIn(name), kUnrecognized, false);
  EXPECT_EQ(page.currentPageName, InProcessIn(name));
  EXPECT_EQ(status.Panel("Message"), fs::path(name).filename().string());
  EXPECT_TRUE(view.shownFiles.empty());
  EXPECT_EQ(view.renders, 0);
  ExpectSameImage(page.image, earlier);
}

INSTANTIATE_TEST_SUITE_P(Names, UnrecognizedName,
                         ::testing::Values("page.tiff", "page.TIFF", "page.jpeg", "page",
                                           "page.tif.bak", "page.", "page.txt", "sub.tif/page"));

class ExtensionCase : public PageLoaderTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ExtensionCase, ComparedWithoutCase) {
  const std::string name = GetParam();
  const std::string upper = [&] {
    std::string u = name.substr(name.rfind('.') + 1);
    for (char& ch : u) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return u;
  }();
  const FREE_IMAGE_FORMAT format = upper == "TIF"   ? FIF_TIFF
                                   : upper == "PNG" ? FIF_PNG
                                   : upper == "JPG" ? FIF_JPEG
                                   : upper == "GIF" ? FIF_GIF
                                   : upper == "PCX" ? FIF_PCX
                                                    : FIF_BMP;
  const std::string path =
      WritePage(name, format, {.width = 16, .height = 8, .bpp = format == FIF_JPEG ? 8 : 1},
                [](int x, int) { return x < 8; });

  EXPECT_TRUE(Load(path));
  EXPECT_TRUE(log.lines.empty());
}

INSTANTIATE_TEST_SUITE_P(Names, ExtensionCase,
                         ::testing::Values("a.tif", "b.Tif", "c.TIF", "d.pNg", "e.JPG", "f.Gif",
                                           "g.pcx", "h.BmP"));

TEST_F(PageLoaderTest, StatusShowsFileNameOfAFullPageName) {
  const std::string fullName = "/forms/in/sheet.tiff";

  EXPECT_FALSE(Load(fullName));

  EXPECT_EQ(status.Panel("Message"), "sheet.tiff");
  ExpectRefused(fullName, kUnrecognized, false);
}

// A backslash is a character of the name here, as it is for the result file.
TEST_F(PageLoaderTest, StatusShowsABackslashAsPartOfTheName) {
  EXPECT_FALSE(Load("scan\\1.tiff"));
  EXPECT_EQ(status.Panel("Message"), "scan\\1.tiff");
}

// ---- The current page name --------------------------------------------------------------

TEST_F(PageLoaderTest, EmptyPathReadsCurrentPageNameInProcessIn) {
  const InkPattern ink = [](int x, int y) { return x == 2 * y; };
  WritePage("a.png", FIF_PNG, {.width = 30, .height = 12}, ink);
  // A file of the same name elsewhere must not be the one read.
  const FiBitmap other = DrawPage({.width = 5, .height = 5}, [](int, int) { return true; });
  SaveAs(other.get(), FIF_PNG, scratch.File("a.png"));
  page.currentPageName = "a.png";

  ASSERT_TRUE(Load(""));

  EXPECT_EQ(page.currentPageName, "a.png");
  EXPECT_EQ(status.Panel("Message"), "a.png");
  ExpectGridShows(page.image, 30, 12, ink);
}

TEST_F(PageLoaderTest, EmptyPathNamesTheBarePageInLogLines) {
  page.currentPageName = "gone.png";

  EXPECT_FALSE(Load(""));

  ExpectRefused("gone.png", kNotBitmap, true);
  EXPECT_EQ(page.currentPageName, "gone.png");
}

TEST_F(PageLoaderTest, PathReplacesCurrentPageName) {
  page.currentPageName = "old.png";
  const std::string path = WritePage("new.bmp", FIF_BMP, {}, [](int x, int) { return x == 3; });

  ASSERT_TRUE(Load(path));

  EXPECT_EQ(page.currentPageName, path);
}

// ---- Geometry and resolution ------------------------------------------------------------

class WidePage : public PageLoaderTest, public ::testing::WithParamInterface<Storage> {};

TEST_P(WidePage, PitchCoversWholeWordsAndPaddingHoldsNoInk) {
  const InkPattern ink = [](int x, int y) { return x == 0 || x == 1699 || (y == 1 && x > 1690); };
  const std::string path =
      WritePage("wide.tif", FIF_TIFF, {.width = 1700, .height = 3, .storage = GetParam()}, ink);

  ASSERT_TRUE(Load(path));

  EXPECT_EQ(page.image.pitch, 216);
  EXPECT_EQ(page.image.gridWidth, 1728);
  ExpectGridShows(page.image, 1700, 3, ink);
}

INSTANTIATE_TEST_SUITE_P(Storages, WidePage,
                         ::testing::Values(Storage::MinIsWhite, Storage::MinIsBlack));

TEST_F(PageLoaderTest, TopLeftPixelIsTheLastGridRow) {
  for (const auto& [name, format, storage] :
       {std::tuple{"corner.tif", FIF_TIFF, Storage::MinIsWhite},
        std::tuple{"corner.png", FIF_PNG, Storage::MinIsBlack}}) {
    const std::string path = WritePage(name, format, {.width = 10, .height = 6, .storage = storage},
                                       [](int x, int y) { return x == 0 && y == 0; });
    ASSERT_TRUE(Load(path));
    EXPECT_TRUE(page.image.Ink(0, 5)) << name;
    EXPECT_FALSE(page.image.Ink(0, 0)) << name;
  }
}

struct ResolutionCase {
  const char* name;
  FREE_IMAGE_FORMAT format;
  unsigned dotsPerMetreX;
  unsigned dotsPerMetreY;
  int dpiX;
  int dpiY;
};

std::ostream& operator<<(std::ostream& out, const ResolutionCase& c) {
  return out << c.name << " " << c.dotsPerMetreX << "/" << c.dotsPerMetreY;
}

class Resolution : public PageLoaderTest, public ::testing::WithParamInterface<ResolutionCase> {};

TEST_P(Resolution, DotsPerInchFromTheFile) {
  const ResolutionCase& c = GetParam();
  const std::string path = InProcessIn(c.name);
  if (c.format == FIF_PCX) {
    WriteBytes(path, PcxBytes(
                         16, 8, 1, [](int x, int) { return x == 1; }, c.dpiX, c.dpiY));
  } else {
    const PageDrawing drawing{.width = 16,
                              .height = 8,
                              .bpp = c.format == FIF_JPEG ? 8 : 1,
                              .dotsPerMetreX = c.dotsPerMetreX,
                              .dotsPerMetreY = c.dotsPerMetreY};
    const FiBitmap drawn = DrawPage(drawing, [](int x, int) { return x == 1; });
    ASSERT_TRUE(SaveAs(drawn.get(), c.format, path));
  }

  ASSERT_TRUE(Load(path));

  EXPECT_EQ(page.image.dpiX, c.dpiX);
  EXPECT_EQ(page.image.dpiY, c.dpiY);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Resolution,
    ::testing::Values(ResolutionCase{"r.tif", FIF_TIFF, 11811, 7874, 300, 200},
                      ResolutionCase{"r.png", FIF_PNG, 11811, 7874, 300, 200},
                      ResolutionCase{"r.bmp", FIF_BMP, 11811, 7874, 300, 200},
                      ResolutionCase{"r.jpg", FIF_JPEG, 11811, 7874, 300, 200},
                      ResolutionCase{"r.pcx", FIF_PCX, 0, 0, 300, 200},
                      ResolutionCase{"fine.tif", FIF_TIFF, 23622, 23622, 600, 600},
                      ResolutionCase{"screen.tif", FIF_TIFF, 2835, 2835, 72, 72},
                      // Files stating no resolution.
                      ResolutionCase{"none.tif", FIF_TIFF, 0, 0, 0, 0},
                      ResolutionCase{"none.bmp", FIF_BMP, 0, 0, 0, 0},
                      ResolutionCase{"none.jpg", FIF_JPEG, 0, 0, 0, 0},
                      ResolutionCase{"none.png", FIF_PNG, 0, 0, 0, 0},
                      ResolutionCase{"none.pcx", FIF_PCX, 0, 0, 0, 0},
                      ResolutionCase{"none.gif", FIF_GIF, 11811, 11811, 0, 0}));

// ---- Reduction to two colours -----------------------------------------------------------

TEST_F(PageLoaderTest, ColourJpegThresholdedAtLuminance128) {
  struct Block {
    RGBQUAD colour;
    bool ink;
  };
  // RGBQUAD is blue, green, red; luminance 0.2126 R + 0.7152 G + 0.0722 B.
  const std::vector<Block> blocks = {
      {{0, 0, 255, 0}, true},       // red, 54
      {{0, 255, 0, 0}, false},      // green, 182
      {{255, 0, 0, 0}, true},       // blue, 18
      {{0, 255, 255, 0}, false},    // yellow, 237
      {{100, 100, 100, 0}, true},   // grey 100
      {{160, 160, 160, 0}, false},  // grey 160
  };
  const int side = 16;
  const FiBitmap colour(FreeImage_Allocate(side * static_cast<int>(blocks.size()), side, 24));
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        RGBQUAD c = blocks[b].colour;
        FreeImage_SetPixelColor(colour.get(), static_cast<unsigned>(static_cast<int>(b) * side + x),
                                static_cast<unsigned>(y), &c);
      }
    }
  }
  const std::string path = InProcessIn("colour.jpg");
  ASSERT_TRUE(SaveAs(colour.get(), FIF_JPEG, path));

  ASSERT_TRUE(Load(path));

  for (std::size_t b = 0; b < blocks.size(); ++b) {
    EXPECT_EQ(GridInk(page.image, static_cast<int>(b) * side + side / 2, side / 2), blocks[b].ink)
        << "block " << b;
  }
}

// Lossless files show the exact boundary: 127 is ink, 128 paper.
TEST_F(PageLoaderTest, ThresholdBoundaryIsExact) {
  for (const int bpp : {8, 24}) {
    const FiBitmap grey(FreeImage_Allocate(4, 1, bpp));
    if (bpp == 8) {
      RGBQUAD* palette = FreeImage_GetPalette(grey.get());
      for (int i = 0; i < 256; ++i) SetGrey(palette[i], i);
    }
    const int levels[4] = {127, 128, 0, 255};
    for (unsigned x = 0; x < 4; ++x) {
      if (bpp == 8) {
        BYTE index = static_cast<BYTE>(levels[x]);
        FreeImage_SetPixelIndex(grey.get(), x, 0, &index);
      } else {
        RGBQUAD c{};
        SetGrey(c, levels[x]);
        FreeImage_SetPixelColor(grey.get(), x, 0, &c);
      }
    }
    const std::string path = InProcessIn("levels.png");
    ASSERT_TRUE(SaveAs(grey.get(), FIF_PNG, path));

    ASSERT_TRUE(Load(path));

    EXPECT_TRUE(page.image.Ink(0, 0)) << bpp;
    EXPECT_FALSE(page.image.Ink(1, 0)) << bpp;
    EXPECT_TRUE(page.image.Ink(2, 0)) << bpp;
    EXPECT_FALSE(page.image.Ink(3, 0)) << bpp;
  }
}

// ---- The view ---------------------------------------------------------------------------

TEST_F(PageLoaderTest, RendersAfterShowingOnlyWhenDisplayingDuringProcess) {
  const std::string path = WritePage("p.png", FIF_PNG, {}, [](int x, int) { return x == 1; });

  displayDuringProcess = false;
  ASSERT_TRUE(Load(path));
  EXPECT_EQ(view.shownFiles.size(), 1u);
  EXPECT_EQ(view.renders, 0);

  ClearRecords();
  displayDuringProcess = true;
  ASSERT_TRUE(Load(path));
  const auto shown = std::find(journal.begin(), journal.end(), "show: " + InTemp("temp2.tif"));
  const auto rendered = std::find(journal.begin(), journal.end(), "render");
  ASSERT_NE(rendered, journal.end());
  EXPECT_LT(shown, rendered);
}

TEST_F(PageLoaderTest, DisplayCopyIsReplacedByTheNextPage) {
  const InkPattern first = [](int x, int) { return x == 1; };
  const InkPattern second = [](int, int y) { return y == 2; };
  ASSERT_TRUE(Load(WritePage("one.png", FIF_PNG, {}, first)));
  ASSERT_TRUE(Load(WritePage("two.bmp", FIF_BMP, {}, second)));

  ExpectLooksLikePage(InTemp("temp2.tif"), 37, 21, second);
}

// A display copy that cannot be written costs the view, not the page.
TEST_F(PageLoaderTest, UnwritableDisplayCopyIsNotReported) {
  fs::remove_all(folders.Temp);
  const InkPattern ink = [](int x, int) { return x == 1; };
  const std::string path = WritePage("p.png", FIF_PNG, {}, ink);

  ASSERT_TRUE(Load(path));

  EXPECT_TRUE(log.lines.empty());
  EXPECT_TRUE(prompt.boxes.empty());
  EXPECT_EQ(view.CurrentFile(), InTemp("temp2.tif"));
  ExpectGridShows(page.image, 37, 21, ink);
}

TEST(PageFormatOf, RecognisesSixExtensionsInAnyCase) {
  EXPECT_EQ(PageFormatOf("a.tif"), FIF_TIFF);
  EXPECT_EQ(PageFormatOf("dir.x/a.Png"), FIF_PNG);
  EXPECT_EQ(PageFormatOf("a.jpg"), FIF_JPEG);
  EXPECT_EQ(PageFormatOf("a.GIF"), FIF_GIF);
  EXPECT_EQ(PageFormatOf("C:\\in\\a.pcx"), FIF_PCX);
  EXPECT_EQ(PageFormatOf("a.bmp"), FIF_BMP);
  EXPECT_EQ(PageFormatOf("a.jpeg"), std::nullopt);
  EXPECT_EQ(PageFormatOf("tif"), std::nullopt);
  EXPECT_EQ(PageFormatOf("x.tif\\page"), std::nullopt);
  EXPECT_EQ(PageFormatOf(""), std::nullopt);
}

}  // namespace
}  // namespace markwise
