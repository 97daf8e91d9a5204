/*
 * Tests LoadPage, which takes a path and LoadOptions and returns either a Page, whose BilevelImage
 * grid holds ink as set bits, or a PageError with a kind, a message, a log line and a flag for
 * telling the operator. PageLoadingTest gives each test a scratch folder holding ProcessIn and
 * Temp, and writes pages into it with the fixtures' DrawPage, SaveAs and PcxBytes. Its Load
 * wrapper snapshots every file under the scratch folder before and after each call, so every test
 * also checks that loading writes, changes and removes nothing. The parameterised suites walk
 * through accepted types and storages, damaged files, names and extensions, geometry, resolution,
 * threshold reduction, blank pages, and a decoder that is handed the next page. ExpectRefused and
 * ExpectGridShows hold the shared rules for a refusal and for a correct grid, and the last suite
 * calls PageFormatOf on names alone.
 */
#include "engine/pipeline/page_loading.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "decode/freeimage_bitmap.h"
#include "decode/image_decoding.h"
#include "page_fixtures.h"
#include "scratch_folder.h"

namespace markwise {
namespace {

namespace fs = std::filesystem;

using Loaded = Expected<Page, PageError>;

// How a page is refused: the words the operator reads, and whether a message
// box says them or only the log.
struct Refusal {
  // Compared with PageError::kind; the message is checked both on its own and inside the log line.
  PageErrorKind kind;
  const char* message;
  // Must match PageError::TellsOperator(): true means a message box as well as the log, false
  // means the log alone.
  bool tellsOperator;
};
// Covers every file with an accepted extension that cannot become a page: missing, empty,
// truncated, of another format, floating-point, or claiming too many pixels.
const Refusal kNotBitmap{PageErrorKind::NotBitmap, "Image not in bitmap format", true};
// Covers names whose extension is not one of the accepted ones, whatever the file holds and
// whether or not it exists.
const Refusal kUnrecognized{PageErrorKind::UnrecognizedType, "Unrecognized File type", false};

// Single pixels at the corners, a block and a diagonal: any slip of a row,
// a column or a bit shows.
bool FinePattern(int x, int y, int width, int height) {
  // At 37 x 21 this gives ink at (0,0) and (36,20), a block over columns 9–13 and rows 3–6, and a
  // diagonal from (10,0) to (30,20). A flipped row order would move the corner ink to (0,20), a
  // bit-order slip would move it within its byte, and either shows as a mismatch.
  return (x == 0 && y == 0) || (x == width - 1 && y == height - 1) ||
         (x >= 9 && x < 14 && y >= 3 && y < 7) || x == y + 10;
}

// Whole 8 x 8 blocks, which JPEG compression keeps exactly two-coloured.
bool BlockPattern(int x, int y) {
  // Block (0,0) is ink, blocks (1,0) and (2,0) are paper, (3,0) is ink again. At 48 x 40 the page
  // is exactly six by five blocks, so no partial block sits at an edge.
  return (x / 8 + y / 8) % 3 == 0;
}

// Every folder and file under `root`, with the bytes of each file.
std::map<std::string, std::string> ContentsOf(const fs::path& root) {
  // Sorted by relative path, so two snapshots compare equal only when the same names hold the same
  // bytes.
  std::map<std::string, std::string> contents;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    // Folders map to a marker rather than bytes, so a folder created or removed by a load, even an
    // empty one, still changes the map.
    contents[name] = entry.is_directory() ? "(folder)" : ReadBytes(entry.path().string());
  }
  return contents;
}

// Options that name the page as the process run does: by its bare name.
LoadOptions Named(std::string name) {
  // Only the name is set. With default options the page takes its path as its name (see
  // WithoutANameThePathNamesThePage).
  LoadOptions options;
  options.name = std::move(name);
  return options;
}

class PageLoadingTest : public ::testing::Test {
 protected:
  // scratch is declared before processIn and temp, and members are initialised in declaration
  // order, so scratch already exists when Folder is called. InProcessIn and the Temp writes append
  // names straight onto these strings, so they serve as folder prefixes.
  PageLoadingTest() : processIn(scratch.Folder("ProcessIn")), temp(scratch.Folder("Temp")) {}

  // Loads the page and checks that the load wrote nothing: no display copy in
  // Temp, nothing beside the page, nothing removed.
  Loaded Load(const std::string& path, const LoadOptions& options = {}) const {
    // The snapshot covers the whole scratch tree: Temp, ProcessIn and the root, where some tests
    // keep decoy or source files.
    const std::map<std::string, std::string> before = ContentsOf(scratch.path());
    Loaded loaded = LoadPage(path, options);
    // EXPECT rather than ASSERT, so the loaded result is still returned and checked even when
    // files changed.
    EXPECT_TRUE(ContentsOf(scratch.path()) == before) << "loading " << path << " changed files";
    return loaded;
  }

  // A name with a slash, such as "sub.tif/page", puts the page in a subfolder of ProcessIn.
  std::string InProcessIn(std::string_view name) const { return processIn + std::string(name); }
  // std::filesystem::is_empty reports an error for a missing folder, so this is only used while
  // Temp exists.
  bool TempIsEmpty() const { return fs::is_empty(temp); }

  // Writes a page drawn with `ink` as ProcessIn/name; PCX is made by hand.
  std::string WritePage(std::string_view name, FREE_IMAGE_FORMAT format, const PageDrawing& drawing,
                        const InkPattern& ink) const {
    const std::string path = InProcessIn(name);
    // The image library reads PCX but cannot write it, so PCX pages come from PcxBytes. Their
    // resolution is fixed at 300 dpi here; other formats take the drawing's dots per metre.
    if (format == FIF_PCX) {
      WriteBytes(path, PcxBytes(drawing.width, drawing.height, drawing.bpp, ink, 300, 300,
                                drawing.storage));
    } else {
      const FiBitmap bitmap = DrawPage(drawing, ink);
      // A failed save is recorded but the path is still returned, so the test goes on and fails at
      // the load.
      EXPECT_TRUE(SaveAs(bitmap.get(), format, path)) << path;
    }
    return path;
  }

  // Owns the folder tree for one test; the two strings below are prefixes inside it.
  ScratchFolder scratch;
  std::string processIn;
  std::string temp;
};

// Refused for the reason given, with the log line that names the page and
// no explanation beside it.
void ExpectRefused(const Loaded& loaded, const std::string& pageName, const Refusal& refusal) {
  // A fatal assertion inside a helper returns only from the helper, so the calling test carries on
  // after a successful load; the remaining checks are skipped.
  ASSERT_FALSE(loaded.ok()) << pageName;
  const PageError& error = loaded.error();
  EXPECT_EQ(error.kind, refusal.kind);
  EXPECT_EQ(error.Message(), refusal.message);
  // Only a refusal for an oversized header fills the explanation (see
  // HeaderClaimingAHugePageIsRefused); every other refusal leaves it empty.
  EXPECT_EQ(error.explanation, "");
  EXPECT_EQ(error.TellsOperator(), refusal.tellsOperator);
  // With no explanation the log line is exactly "name: message", using the name passed in rather
  // than the file's path.
  EXPECT_EQ(error.LogLine(pageName), pageName + ": " + refusal.message);
}

// Grid and pattern agree on every pixel of the page, and no padding column
// holds ink.
void ExpectGridShows(const BilevelImage& image, int width, int height, const InkPattern& ink) {
  ASSERT_EQ(image.width, width);
  ASSERT_EQ(image.height, height);
  // The pitch rounds the width up to whole 32-bit words, counted in bytes. For width 37: (37 + 31)
  // / 32 = 2 words, so 8 bytes and a grid 64 columns wide.
  EXPECT_EQ(image.pitch, (width + 31) / 32 * 4);
  EXPECT_EQ(image.gridWidth, image.pitch * 8);
  int mismatches = 0;
  for (int y = 0; y < height; ++y) {
    // The loop runs to gridWidth rather than width, so columns 37 to 63 of a 37-wide page must
    // read as paper.
    for (int x = 0; x < image.gridWidth; ++x) {
      const bool expected = x < width && ink(x, y);
      // Only the first five mismatches are printed, to keep output short; all of them are still
      // counted for the final check.
      if (GridInk(image, x, y) != expected && ++mismatches <= 5) {
        ADD_FAILURE() << "grid at (" << x << ", " << y << " from top) should be "
                      << (expected ? "ink" : "paper");
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// ---- Pages of every accepted type -------------------------------------------------------

struct AcceptCase {
  // Doubles as the file name under ProcessIn and as the label in test output.
  const char* name;
  FREE_IMAGE_FORMAT format;
  int bpp;
  // Used only by DrawPage for one-bit pages, and by PcxBytes.
  Storage storage;
};

// gtest uses this to describe a failing parameter, for example "scan.tif at 1 bits".
std::ostream& operator<<(std::ostream& out, const AcceptCase& c) {
  return out << c.name << " at " << c.bpp << " bits";
}

class AcceptedPage : public PageLoadingTest, public ::testing::WithParamInterface<AcceptCase> {};

TEST_P(AcceptedPage, GridHoldsInkAsSetBitsAndNoDisplayCopyIsWritten) {
  const AcceptCase& c = GetParam();
  // JPEG is lossy, so it gets the 48 x 40 block page. Every other type gets the 37 x 21 fine
  // pattern, whose odd width leaves padding columns to check.
  const bool jpeg = c.format == FIF_JPEG;
  const PageDrawing drawing{
      .width = jpeg ? 48 : 37, .height = jpeg ? 40 : 21, .bpp = c.bpp, .storage = c.storage};
  // The lambda captures drawing by reference; both live until the end of the test.
  const InkPattern ink = [&](int x, int y) {
    return jpeg ? BlockPattern(x, y) : FinePattern(x, y, drawing.width, drawing.height);
  };
  const std::string path = WritePage(c.name, c.format, drawing, ink);

  // Black on white reads the same at the level 128 and automatically.
  for (const InkThreshold threshold : {InkThreshold::Fixed(128), InkThreshold::Auto()}) {
    LoadOptions options;
    options.threshold = threshold;
    const Loaded loaded = Load(path, options);

    // The streamed message is evaluated only when the assertion fails, so error() is called only
    // on a refused load.
    ASSERT_TRUE(loaded.ok()) << loaded.error().LogLine(path);
    ExpectGridShows(loaded->image, drawing.width, drawing.height, ink);
    // No name is given in the options, so the page is called by its path.
    EXPECT_EQ(loaded->name, path);
  }
  // The view is handed the grid; nothing goes through Temp.
  EXPECT_TRUE(TempIsEmpty());
}

// One-bit storages run through every type that can hold them. Grey and colour run at 8, 24 and 32
// bits.
INSTANTIATE_TEST_SUITE_P(
    Types, AcceptedPage,
    ::testing::Values(AcceptCase{"scan.tif", FIF_TIFF, 1, Storage::MinIsWhite},
                      AcceptCase{"black.tif", FIF_TIFF, 1, Storage::MinIsBlack},
                      AcceptCase{"red.tif", FIF_TIFF, 1, Storage::RedPalette},
                      AcceptCase{"page.png", FIF_PNG, 1, Storage::MinIsBlack},
                      AcceptCase{"grey.png", FIF_PNG, 8, Storage::MinIsBlack},
                      AcceptCase{"colour.png", FIF_PNG, 24, Storage::MinIsBlack},
                      AcceptCase{"alpha.png", FIF_PNG, 32, Storage::MinIsBlack},
                      AcceptCase{"grey.jpg", FIF_JPEG, 8, Storage::MinIsBlack},
                      AcceptCase{"colour.jpg", FIF_JPEG, 24, Storage::MinIsBlack},
                      AcceptCase{"page.gif", FIF_GIF, 1, Storage::MinIsBlack},
                      AcceptCase{"grey.gif", FIF_GIF, 8, Storage::MinIsBlack},
                      AcceptCase{"page.bmp", FIF_BMP, 1, Storage::MinIsBlack},
                      AcceptCase{"red.bmp", FIF_BMP, 1, Storage::RedPalette},
                      AcceptCase{"page.pcx", FIF_PCX, 1, Storage::MinIsBlack},
                      // One bit with white as entry 0: ink is the darker entry
                      // whatever the order, never a negative.
                      AcceptCase{"white-first.bmp", FIF_BMP, 1, Storage::MinIsWhite},
                      AcceptCase{"white-first.png", FIF_PNG, 1, Storage::MinIsWhite},
                      AcceptCase{"white-first.gif", FIF_GIF, 1, Storage::MinIsWhite},
                      AcceptCase{"white-first.pcx", FIF_PCX, 1, Storage::MinIsWhite},
                      // Grey and colour scans of every type are reduced as
                      // PNG and JPEG pages are.
                      AcceptCase{"grey.tif", FIF_TIFF, 8, Storage::MinIsBlack},
                      AcceptCase{"colour.tif", FIF_TIFF, 24, Storage::MinIsBlack},
                      AcceptCase{"grey.bmp", FIF_BMP, 8, Storage::MinIsBlack},
                      AcceptCase{"colour.bmp", FIF_BMP, 24, Storage::MinIsBlack},
                      AcceptCase{"grey.pcx", FIF_PCX, 8, Storage::MinIsBlack}));

// ---- Pages of more than eight bits a sample ---------------------------------------------

// Sixteen-bit grey and colour scans are reduced through eight bits; samples
// that are not whole numbers are no page.
TEST_F(PageLoadingTest, SixteenBitTiffsAreReducedAndFloatTiffsAreNotBitmaps) {
  // Same size as the default drawing, so ExpectGridShows checks padding past column 37.
  constexpr int kWidth = 37;
  constexpr int kHeight = 21;
  const InkPattern ink = [](int x, int y) { return FinePattern(x, y, kWidth, kHeight); };
  // Both sixteen-bit types go through the same drawing and checks; only the pixel layout differs.
  for (const FREE_IMAGE_TYPE type : {FIT_UINT16, FIT_RGB16}) {
    const FiBitmap deep(FreeImage_AllocateT(type, kWidth, kHeight));
    for (int y = 0; y < kHeight; ++y) {
      // FreeImage stores rows from the bottom, so top row y is scan line height − 1 − y.
      BYTE* row = FreeImage_GetScanLine(deep.get(), kHeight - 1 - y);
      for (int x = 0; x < kWidth; ++x) {
        // 0x0800 is 2048 of 65535, about 3%, and 0xF000 about 94%, so both stay well clear of the
        // middle after reduction to eight bits.
        const WORD level = ink(x, y) ? 0x0800 : 0xF000;
        if (type == FIT_UINT16) {
          // A UINT16 row is one WORD per pixel; an RGB16 row is three WORDs per pixel.
          reinterpret_cast<WORD*>(row)[x] = level;
        } else {
          FIRGB16& pixel = reinterpret_cast<FIRGB16*>(row)[x];
          pixel.red = pixel.green = pixel.blue = level;
        }
      }
    }
    const std::string path = InProcessIn("deep.tif");
    // Flags 0: the library's default TIFF writing for these types.
    ASSERT_TRUE(FreeImage_Save(FIF_TIFF, deep.get(), path.c_str(), 0));
    const Loaded loaded = Load(path);
    ASSERT_TRUE(loaded.ok()) << loaded.error().LogLine(path);
    ExpectGridShows(loaded->image, kWidth, kHeight, ink);
  }
  // The pixels are never filled: the float sample type alone is what gets the file refused.
  const FiBitmap floating(FreeImage_AllocateT(FIT_FLOAT, 12, 5));
  const std::string path = InProcessIn("float.tif");
  ASSERT_TRUE(FreeImage_Save(FIF_TIFF, floating.get(), path.c_str(), 0));
  // The .tif extension is accepted, so the refusal is NotBitmap, not UnrecognizedType.
  ExpectRefused(Load(path), path, kNotBitmap);
}

// ---- Files the library cannot decode ----------------------------------------------------

enum class Damage { Empty, FirstTenBytes, FirstHalf, Text, OtherFormat, Missing };

struct DamageCase {
  const char* name;
  // For Missing and Empty nothing of the original file reaches the page path.
  FREE_IMAGE_FORMAT format;  // what the file holds before the damage
  Damage damage;
};

// The damage kind prints as its enumerator position, for example 2 for FirstHalf.
std::ostream& operator<<(std::ostream& out, const DamageCase& c) {
  return out << c.name << " damage " << static_cast<int>(c.damage);
}

class UndecodablePage : public PageLoadingTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(UndecodablePage, RefusedAsNotABitmapWithoutHarm) {
  const DamageCase& c = GetParam();
  const std::string path = InProcessIn(c.name);
  // The intact file is written in the scratch root, outside ProcessIn, and its bytes are then cut
  // down for the page.
  const std::string whole = scratch.File("whole");
  if (c.format == FIF_PCX) {
    // A one-pixel diagonal; PCX again comes from hand-made bytes.
    WriteBytes(whole, PcxBytes(37, 21, 1, [](int x, int y) { return x == y; }));
  } else {
    // JPEG is drawn in eight-bit grey; the other types are drawn at one bit.
    const PageDrawing drawing{.width = 37, .height = 21, .bpp = c.format == FIF_JPEG ? 8 : 1};
    const FiBitmap drawn = DrawPage(drawing, [](int x, int y) { return x == y; });
    ASSERT_TRUE(SaveAs(drawn.get(), c.format, whole));
  }
  const std::string bytes = ReadBytes(whole);
  // OtherFormat copies the whole intact file under a name whose extension names another type.
  // Missing writes nothing at all.
  switch (c.damage) {
    case Damage::Empty:
      WriteBytes(path, "");
      break;
    case Damage::FirstTenBytes:
      WriteBytes(path, bytes.substr(0, 10));
      break;
    case Damage::FirstHalf:
      // Cuts the file at its byte midpoint, which leaves a valid header with pixel data missing.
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

  // Whatever the damage, the result is the same refusal, told to the operator, and nothing is left
  // in Temp.
  ExpectRefused(Load(path), path, kNotBitmap);
  EXPECT_TRUE(TempIsEmpty());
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
TEST_F(PageLoadingTest, HeaderClaimingAHugePageIsRefused) {
  const std::string path = InProcessIn("huge.bmp");
  // 60000 x 60000 is 3.6 billion pixels, 3600 megapixels. At 24 bits that header claims about 10.8
  // GB of pixels in a 54-byte file.
  WriteBytes(path, BmpHeaderBytes(60000, 60000, 24));

  const Loaded loaded = Load(path);

  ASSERT_FALSE(loaded.ok());
  // The explanation carries the claimed size and the limit; Message() stays the generic one.
  const std::string why =
      "the image is 60000 x 60000 pixels, more than the limit of 100 megapixels";
  EXPECT_EQ(loaded.error().kind, PageErrorKind::NotBitmap);
  EXPECT_EQ(loaded.error().explanation, why);
  // The log says why; the operator's message stays the one for any bad page.
  EXPECT_EQ(loaded.error().LogLine(path), path + ": " + kNotBitmap.message + " (" + why + ")");
  EXPECT_EQ(loaded.error().Message(), kNotBitmap.message);
  EXPECT_TRUE(loaded.error().TellsOperator());
}

// ---- Names and extensions ---------------------------------------------------------------

class UnrecognizedName : public PageLoadingTest,
                         public ::testing::WithParamInterface<const char*> {};

TEST_P(UnrecognizedName, RefusedWithLogLineOnly) {
  const std::string name = GetParam();
  // Creates any subfolder the name implies, such as "sub.tif" for "sub.tif/page".
  fs::create_directories(fs::path(InProcessIn(name)).parent_path());
  const FiBitmap drawn =
      DrawPage({.storage = Storage::MinIsWhite}, [](int x, int y) { return x == y; });
  // Valid content: the name alone decides.
  ASSERT_TRUE(FreeImage_Save(FIF_TIFF, drawn.get(), InProcessIn(name).c_str(), TIFF_CCITTFAX4));

  // Checked twice: once by full path, logged under the path, and once as the run calls it, logged
  // under the bare name.
  ExpectRefused(Load(InProcessIn(name)), InProcessIn(name), kUnrecognized);
  // As the run loads it, under its bare name.
  ExpectRefused(Load(InProcessIn(name), Named(name)), name, kUnrecognized);
  EXPECT_TRUE(TempIsEmpty());
}

// Covers near-miss extensions, no extension, an extension before another one, a trailing dot, a
// plain text extension, and an accepted extension on a folder rather than on the file.
INSTANTIATE_TEST_SUITE_P(Names, UnrecognizedName,
                         ::testing::Values("page.tff", "page.JPE", "page.pdfx", "page",
                                           "page.tif.bak", "page.", "page.txt", "sub.tif/page"));

class ExtensionCase : public PageLoadingTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ExtensionCase, ComparedWithoutCase) {
  const std::string name = GetParam();
  // Takes the text after the last dot and upper-cases it. Every parameter has a dot, so rfind
  // never returns npos here.
  const std::string upper = [&] {
    std::string u = name.substr(name.rfind('.') + 1);
    for (char& ch : u) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return u;
  }();
  // Any extension not matched above falls to BMP; only "h.BmP" reaches that branch.
  const FREE_IMAGE_FORMAT format = upper == "TIF" || upper == "TIFF"   ? FIF_TIFF
                                   : upper == "PNG"                    ? FIF_PNG
                                   : upper == "JPG" || upper == "JPEG" ? FIF_JPEG
                                   : upper == "GIF"                    ? FIF_GIF
                                   : upper == "PCX"                    ? FIF_PCX
                                                                       : FIF_BMP;
  // JPEG is drawn in grey, the rest at one bit; the left half is ink.
  const std::string path =
      WritePage(name, format, {.width = 16, .height = 8, .bpp = format == FIF_JPEG ? 8 : 1},
                [](int x, int) { return x < 8; });

  // Only acceptance is checked here: the grid for each type is covered by AcceptedPage.
  const Loaded loaded = Load(path);
  EXPECT_TRUE(loaded.ok()) << loaded.error().LogLine(path);
}

INSTANTIATE_TEST_SUITE_P(Names, ExtensionCase,
                         ::testing::Values("a.tif", "b.Tif", "c.TIF", "d.pNg", "e.JPG", "f.Gif",
                                           "g.pcx", "h.BmP", "i.tiff", "j.TIFF", "k.jpeg",
                                           "l.JPeG"));

TEST_F(PageLoadingTest, AFullPathIsLoggedWhole) {
  // No such file exists, yet the refusal is UnrecognizedType, not NotBitmap. The extension is
  // judged before the file is read, and the log keeps the whole path.
  const std::string fullName = "/forms/in/sheet.tff";
  ExpectRefused(Load(fullName), fullName, kUnrecognized);
}

// A backslash is a character of the name here, as it is for the result file:
// a page so named keeps its whole name, and an extension before it is none.
TEST_F(PageLoadingTest, ABackslashIsPartOfTheName) {
  // Outside Windows a backslash is an ordinary file name character, so this writes a single file
  // in ProcessIn whose extension is png.
  const std::string path = WritePage("scan\\1.png", FIF_PNG, {}, [](int x, int) { return x == 1; });
  const Loaded loaded = Load(path, Named("scan\\1.png"));
  ASSERT_TRUE(loaded.ok()) << loaded.error().LogLine("scan\\1.png");
  EXPECT_EQ(loaded->name, "scan\\1.png");

  // The last dot is followed by "tif\1", which is no extension. The file does not exist, yet the
  // refusal is for the name.
  ExpectRefused(Load("scan.tif\\1"), "scan.tif\\1", kUnrecognized);
}

// ---- The page's name --------------------------------------------------------------------

// The path is the file read; the name is only what the page is called.
TEST_F(PageLoadingTest, ReadsThePathUnderTheNameGiven) {
  // On a 30 x 12 page the ink runs through (0,0), (2,1) … (22,11).
  const InkPattern ink = [](int x, int y) { return x == 2 * y; };
  const std::string path = WritePage("a.png", FIF_PNG, {.width = 30, .height = 12}, ink);
  // A file of the same name elsewhere must not be the one read.
  const FiBitmap other = DrawPage({.width = 5, .height = 5}, [](int, int) { return true; });
  // A 5 x 5 all-ink PNG with the same bare name in the scratch root. Reading it instead would fail
  // the 30 x 12 size check. The save result is not checked.
  SaveAs(other.get(), FIF_PNG, scratch.File("a.png"));

  const Loaded loaded = Load(path, Named("a.png"));

  ASSERT_TRUE(loaded.ok()) << loaded.error().LogLine("a.png");
  EXPECT_EQ(loaded->name, "a.png");
  ExpectGridShows(loaded->image, 30, 12, ink);
}

TEST_F(PageLoadingTest, ARefusedPageIsLoggedUnderTheNameGiven) {
  // gone.png is never written. A missing file with an accepted extension is NotBitmap, and the log
  // line uses the given name.
  ExpectRefused(Load(InProcessIn("gone.png"), Named("gone.png")), "gone.png", kNotBitmap);
}

TEST_F(PageLoadingTest, WithoutANameThePathNamesThePage) {
  // BMP in the default 37 x 21 drawing, with ink in column 3.
  const std::string path = WritePage("new.bmp", FIF_BMP, {}, [](int x, int) { return x == 3; });

  const Loaded loaded = Load(path);

  ASSERT_TRUE(loaded.ok()) << loaded.error().LogLine(path);
  EXPECT_EQ(loaded->name, path);
}

// ---- Geometry and resolution ------------------------------------------------------------

class WidePage : public PageLoadingTest, public ::testing::WithParamInterface<Storage> {};

TEST_P(WidePage, PitchCoversWholeWordsAndPaddingHoldsNoInk) {
  // Ink in the first and last columns, and in row 1 from column 1691 to 1699, which crosses the
  // byte boundary at 1696.
  const InkPattern ink = [](int x, int y) { return x == 0 || x == 1699 || (y == 1 && x > 1690); };
  const std::string path =
      WritePage("wide.tif", FIF_TIFF, {.width = 1700, .height = 3, .storage = GetParam()}, ink);

  const Loaded loaded = Load(path);

  ASSERT_TRUE(loaded.ok()) << loaded.error().LogLine(path);
  // 1700 bits round up to 54 words of 4 bytes: 216 bytes, 1728 columns, of which columns 1700 to
  // 1727 are padding.
  EXPECT_EQ(loaded->image.pitch, 216);
  EXPECT_EQ(loaded->image.gridWidth, 1728);
  ExpectGridShows(loaded->image, 1700, 3, ink);
}

INSTANTIATE_TEST_SUITE_P(Storages, WidePage,
                         ::testing::Values(Storage::MinIsWhite, Storage::MinIsBlack));

// Grid rows count from the bottom, so the top-left pixel of a 6-row page is grid row 5, and grid
// row 0 is the bottom-left pixel.
TEST_F(PageLoadingTest, TopLeftPixelIsTheLastGridRow) {
  for (const auto& [name, format, storage] :
       {std::tuple{"corner.tif", FIF_TIFF, Storage::MinIsWhite},
        std::tuple{"corner.png", FIF_PNG, Storage::MinIsBlack}}) {
    const std::string path = WritePage(name, format, {.width = 10, .height = 6, .storage = storage},
                                       [](int x, int y) { return x == 0 && y == 0; });
    const Loaded loaded = Load(path);
    ASSERT_TRUE(loaded.ok()) << loaded.error().LogLine(path);
    EXPECT_TRUE(loaded->image.Ink(0, 5)) << name;
    EXPECT_FALSE(loaded->image.Ink(0, 0)) << name;
  }
}

struct ResolutionCase {
  const char* name;
  FREE_IMAGE_FORMAT format;
  // Written by DrawPage; PCX ignores these and takes dpiX and dpiY in its header.
  unsigned dotsPerMetreX;
  unsigned dotsPerMetreY;
  // Expected in the loaded grid. A zero means the file states no resolution.
  int dpiX;
  int dpiY;
};

std::ostream& operator<<(std::ostream& out, const ResolutionCase& c) {
  return out << c.name << " " << c.dotsPerMetreX << "/" << c.dotsPerMetreY;
}

class Resolution : public PageLoadingTest, public ::testing::WithParamInterface<ResolutionCase> {};

TEST_P(Resolution, DotsPerInchFromTheFile) {
  const ResolutionCase& c = GetParam();
  // PCX stores dots per inch directly in its header; the other types store dots per metre in the
  // bitmap.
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

  // Resolution must not depend on how the page is reduced to two colours.
  for (const InkThreshold threshold : {InkThreshold::Fixed(128), InkThreshold::Auto()}) {
    LoadOptions options;
    options.threshold = threshold;
    const Loaded loaded = Load(path, options);

    ASSERT_TRUE(loaded.ok()) << loaded.error().LogLine(path);
    EXPECT_EQ(loaded->image.dpiX, c.dpiX);
    EXPECT_EQ(loaded->image.dpiY, c.dpiY);
  }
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

TEST_F(PageLoadingTest, ColourJpegThresholdedAtLuminance128) {
  // A solid 16 x 16 block of one colour, and whether its middle must read as ink.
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
  // Six blocks of 16 pixels make a 96 x 16 image; each block spans two JPEG 8 x 8 cells each way.
  const FiBitmap colour(FreeImage_Allocate(side * static_cast<int>(blocks.size()), side, 24));
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        RGBQUAD c = blocks[b].colour;
        // Every row of a block is the same, so the bottom-up row order of SetPixelColor does not
        // matter here.
        FreeImage_SetPixelColor(colour.get(), static_cast<unsigned>(static_cast<int>(b) * side + x),
                                static_cast<unsigned>(y), &c);
      }
    }
  }
  const std::string path = InProcessIn("colour.jpg");
  ASSERT_TRUE(SaveAs(colour.get(), FIF_JPEG, path));

  const Loaded loaded = Load(path);

  ASSERT_TRUE(loaded.ok()) << loaded.error().LogLine(path);
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    // Samples each block's middle, at (b × 16 + 8, 8), away from the edges where JPEG blends
    // neighbouring colours.
    EXPECT_EQ(GridInk(loaded->image, static_cast<int>(b) * side + side / 2, side / 2),
              blocks[b].ink)
        << "block " << b;
  }
}

// Lossless files show the exact boundary: 127 is ink, 128 paper.
TEST_F(PageLoadingTest, ThresholdBoundaryIsExact) {
  // Eight-bit grey goes through a grey palette by index; 24-bit gives the same level in all three
  // channels.
  for (const int bpp : {8, 24}) {
    const FiBitmap grey(FreeImage_Allocate(4, 1, bpp));
    if (bpp == 8) {
      RGBQUAD* palette = FreeImage_GetPalette(grey.get());
      for (int i = 0; i < 256; ++i) SetGrey(palette[i], i);
    }
    // 127 must be ink and 128 paper; 0 and 255 are the clear cases on either side.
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
    // PNG is lossless, so the levels reach the loader unchanged.
    ASSERT_TRUE(SaveAs(grey.get(), FIF_PNG, path));

    const Loaded loaded = Load(path);

    ASSERT_TRUE(loaded.ok()) << loaded.error().LogLine(path);
    // The page is one row high, so grid row 0 is its only row.
    EXPECT_TRUE(loaded->image.Ink(0, 0)) << bpp;
    EXPECT_FALSE(loaded->image.Ink(1, 0)) << bpp;
    EXPECT_TRUE(loaded->image.Ink(2, 0)) << bpp;
    EXPECT_FALSE(loaded->image.Ink(3, 0)) << bpp;
  }
}

// The grid as loading made it before the threshold could be chosen: the
// library's threshold at 128, inverted, padding cleared, the stated resolution.
BilevelImage ReducedAsBefore(const std::string& path, FREE_IMAGE_FORMAT format) {
  // Grey and colour pages are decoded and thresholded by the library at its own level. Inverting
  // makes ink the set bits, as the grid holds them.
  const DecodedImage decoded = DecodeImageFile(path, format);
  const FiBitmap reduced = ThresholdToBilevel(decoded.bitmap.get());
  InvertBilevel(reduced.get());
  BilevelImage image = BilevelFromBitmap(reduced.get());
  // StatedDpi takes the format too, since the same dots per metre may mean different things per
  // type (GIF states none).
  image.dpiX = StatedDpi(FreeImage_GetDotsPerMeterX(reduced.get()), format);
  image.dpiY = StatedDpi(FreeImage_GetDotsPerMeterY(reduced.get()), format);
  for (int y = 0; y < image.height; ++y) {
    // Columns from width up to gridWidth are forced to paper, as ExpectGridShows requires of every
    // load.
    for (int x = image.width; x < image.gridWidth; ++x) image.SetInk(x, y, false);
  }
  return image;
}

// Random levels and colours, many near the middle, in every depth the
// threshold takes and every lossless type: 128 gives the grid of before bit
// for bit.
TEST_F(PageLoadingTest, Level128ReducesAsLoadingDidBefore) {
  // A fixed seed makes the same pages, sizes and levels every run, so a failure can be reproduced.
  std::mt19937 random(128);
  struct Kind {
    const char* name;
    FREE_IMAGE_FORMAT format;
    int bpp;
  };
  const Kind kinds[] = {{"grey.png", FIF_PNG, 8},    {"grey.tif", FIF_TIFF, 8},
                        {"colour.bmp", FIF_BMP, 24}, {"colour.png", FIF_PNG, 24},
                        {"alpha.png", FIF_PNG, 32},  {"palette.bmp", FIF_BMP, 8}};
  for (const Kind& kind : kinds) {
    for (int n = 0; n < 4; ++n) {
      // Widths 1–90 and heights 1–40 give many pitches and padding amounts, including one-pixel
      // pages.
      const int width = 1 + static_cast<int>(random() % 90);
      const int height = 1 + static_cast<int>(random() % 40);
      const FiBitmap page(FreeImage_Allocate(width, height, kind.bpp));
      // The grey kinds get a true grey palette. palette.bmp gets a random red channel, so an index
      // differs from the colour it stands for.
      const bool grey = std::string_view(kind.name).starts_with("grey");
      if (kind.bpp == 8) {
        RGBQUAD* palette = FreeImage_GetPalette(page.get());
        for (int i = 0; i < 256; ++i) {
          SetGrey(palette[i], i);
          if (!grey) palette[i].rgbRed = static_cast<BYTE>(random());
        }
      }
      // FreeImage_GetLine is the row's byte count without padding, so every pixel byte, alpha
      // included, is filled.
      const unsigned bytes = FreeImage_GetLine(page.get());
      for (int y = 0; y < height; ++y) {
        BYTE* row = FreeImage_GetScanLine(page.get(), y);
        for (unsigned b = 0; b < bytes; ++b) {
          // About half of the bytes fall within 118–138, close to the middle, where an off-by-one
          // in the threshold would show; the rest are random.
          row[b] = static_cast<BYTE>(random() % 2 == 0 ? 118 + random() % 21 : random());
        }
      }
      const std::string path = InProcessIn(kind.name);
      ASSERT_TRUE(FreeImage_Save(kind.format, page.get(), path.c_str(), 0)) << kind.name;
      LoadOptions options;
      // The fixed level named kClassicInkLevel must give the same grid, bit for bit, as
      // ReducedAsBefore.
      options.threshold = InkThreshold::Fixed(kClassicInkLevel);
      const Loaded loaded = Load(path, options);
      ASSERT_TRUE(loaded.ok()) << loaded.error().LogLine(path);
      const BilevelImage before = ReducedAsBefore(path, kind.format);
      // The whole bit vector is compared, padding included, along with the resolution below.
      EXPECT_TRUE(loaded->image.bits == before.bits)
          << kind.name << " " << width << " x " << height;
      EXPECT_EQ(loaded->image.dpiX, before.dpiX);
      EXPECT_EQ(loaded->image.dpiY, before.dpiY);
    }
  }
}

// Other levels split the grey where they say.
TEST_F(PageLoadingTest, AFixedLevelSplitsTheGreyThere) {
  // A 256-pixel ramp: column x holds level x through a grey palette.
  const FiBitmap grey(FreeImage_Allocate(256, 1, 8));
  RGBQUAD* palette = FreeImage_GetPalette(grey.get());
  for (int i = 0; i < 256; ++i) SetGrey(palette[i], i);
  BYTE* row = FreeImage_GetScanLine(grey.get(), 0);
  for (int x = 0; x < 256; ++x) row[x] = static_cast<BYTE>(x);
  const std::string path = InProcessIn("ramp.png");
  ASSERT_TRUE(SaveAs(grey.get(), FIF_PNG, path));
  for (const int level : {1, 90, 200, 254}) {
    LoadOptions options;
    options.threshold = InkThreshold::Fixed(static_cast<std::uint8_t>(level));
    const Loaded loaded = Load(path, options);
    ASSERT_TRUE(loaded.ok()) << loaded.error().LogLine(path);
    // Ink exactly where the level is below the fixed level. For 90, columns 0–89 are ink and
    // 90–255 paper; for 1, only column 0 is ink.
    for (int x = 0; x < 256; ++x) ASSERT_EQ(loaded->image.Ink(x, 0), x < level) << level;
  }
}

// One-bit pages keep their bits whatever the threshold says.
class OneBitPage : public PageLoadingTest, public ::testing::WithParamInterface<AcceptCase> {};

// Default 37 x 21 drawing in the storage of the case.
TEST_P(OneBitPage, KeepsItsBitsWhateverTheThreshold) {
  const AcceptCase& c = GetParam();
  const PageDrawing drawing{.storage = c.storage};
  const InkPattern ink = [&](int x, int y) {
    return FinePattern(x, y, drawing.width, drawing.height);
  };
  const std::string path = WritePage(c.name, c.format, drawing, ink);
  // Fixed(1) would leave almost nothing as ink and Fixed(254) almost everything, if they touched
  // one-bit pages; the grid must be unchanged under each.
  for (const InkThreshold threshold :
       {InkThreshold::Auto(), InkThreshold::Fixed(1), InkThreshold::Fixed(254)}) {
    LoadOptions options;
    options.threshold = threshold;
    const Loaded loaded = Load(path, options);
    ASSERT_TRUE(loaded.ok()) << loaded.error().LogLine(path);
    ExpectGridShows(loaded->image, drawing.width, drawing.height, ink);
  }
}

// GIF and BMP run here with white as entry 0, and TIFF with a red palette.
INSTANTIATE_TEST_SUITE_P(Types, OneBitPage,
                         ::testing::Values(AcceptCase{"scan.tif", FIF_TIFF, 1, Storage::MinIsWhite},
                                           AcceptCase{"red.tif", FIF_TIFF, 1, Storage::RedPalette},
                                           AcceptCase{"page.png", FIF_PNG, 1, Storage::MinIsBlack},
                                           AcceptCase{"page.gif", FIF_GIF, 1, Storage::MinIsWhite},
                                           AcceptCase{"page.bmp", FIF_BMP, 1, Storage::MinIsWhite},
                                           AcceptCase{"page.pcx", FIF_PCX, 1,
                                                      Storage::MinIsBlack}));

// ---- Blank pages ------------------------------------------------------------------------

// The back of a sheet: paper with its grain and, faintly, the print of the
// front showing through.
FiBitmap BackOfASheet() {
  std::mt19937 random(11);
  // 600 x 400 eight-bit grey at 11811 dots per metre, about 300 dpi.
  const FiBitmap page(FreeImage_Allocate(600, 400, 8));
  RGBQUAD* palette = FreeImage_GetPalette(page.get());
  for (int i = 0; i < 256; ++i) SetGrey(palette[i], i);
  FreeImage_SetDotsPerMeterX(page.get(), 11811);
  FreeImage_SetDotsPerMeterY(page.get(), 11811);
  for (int y = 0; y < 400; ++y) {
    BYTE* row = FreeImage_GetScanLine(page.get(), y);
    for (int x = 0; x < 600; ++x) {
      // Paper is 228 ± 4 (224–232), and 25 darker (199–207) in bands 30 rows high and 120 columns
      // wide: light enough for the fixed level, with grain and showing-through for the automatic
      // one.
      const int bleed = (y % 100 < 30 && x % 200 < 120) ? 25 : 0;
      row[x] = static_cast<BYTE>(228 - bleed + static_cast<int>(random() % 9) - 4);
    }
  }
  // page is const and cannot be moved from, so FreeImage_Clone makes a new bitmap for the returned
  // FiBitmap to own.
  return FiBitmap(FreeImage_Clone(page.get()));
}

TEST_F(PageLoadingTest, AGreyPageWithoutInkIsBlankWhenReducedAutomatically) {
  const std::string path = InProcessIn("back.png");
  ASSERT_TRUE(SaveAs(BackOfASheet().get(), FIF_PNG, path));

  LoadOptions options = Named("back.png");
  options.threshold = InkThreshold::Auto();
  // Named so the blank-page log line uses the bare name.
  const Loaded loaded = Load(path, options);

  ASSERT_FALSE(loaded.ok());
  // A grey page with no ink under the automatic threshold is refused as Blank, and the log line
  // has no explanation.
  EXPECT_EQ(loaded.error().kind, PageErrorKind::Blank);
  EXPECT_EQ(loaded.error().Message(), "blank page");
  EXPECT_EQ(loaded.error().LogLine("back.png"), "back.png: blank page");
  // Logged and moved on, as an unclassified page is; no message box.
  EXPECT_FALSE(loaded.error().TellsOperator());

  // At a fixed level the page loads as it always did.
  options.threshold = InkThreshold::Fixed(kClassicInkLevel);
  // Even the darkest pixel, 199, is above the fixed level, so the page loads with an all-paper
  // grid and is not refused.
  EXPECT_TRUE(Load(path, options).ok());
}

TEST_F(PageLoadingTest, AOneBitPageWithoutInkIsNeverBlank) {
  // A one-bit page of paper only; under the automatic threshold it still loads, since the blank
  // refusal is shown only for a grey page.
  const std::string path = WritePage("white.tif", FIF_TIFF, {.storage = Storage::MinIsWhite},
                                     [](int, int) { return false; });
  LoadOptions options;
  options.threshold = InkThreshold::Auto();
  const Loaded loaded = Load(path, options);
  ASSERT_TRUE(loaded.ok()) << loaded.error().LogLine(path);
  ExpectGridShows(loaded->image, 37, 21, [](int, int) { return false; });
}

// ---- Nothing written --------------------------------------------------------------------

// Files already in Temp, display copies included, stay as they are whatever
// kind of page is loaded.
TEST_F(PageLoadingTest, LeavesWhatIsInTempAlone) {
  // Both files sit in Temp before any load and must keep their bytes after loads of four types and
  // storages.
  WriteBytes(temp + "temp.tif", "an earlier TIFF copy");
  WriteBytes(temp + "temp2.tif", "an earlier copy");
  const InkPattern ink = [](int x, int) { return x == 1; };
  for (const auto& [name, format, storage] :
       {std::tuple{"one.png", FIF_PNG, Storage::MinIsBlack},
        std::tuple{"two.bmp", FIF_BMP, Storage::MinIsBlack},
        std::tuple{"black.tif", FIF_TIFF, Storage::MinIsBlack},
        std::tuple{"white.tif", FIF_TIFF, Storage::MinIsWhite}}) {
    const std::string path = WritePage(name, format, {.storage = storage}, ink);
    const Loaded loaded = Load(path);
    ASSERT_TRUE(loaded.ok()) << loaded.error().LogLine(path);
    ExpectGridShows(loaded->image, 37, 21, ink);
  }
  // Load's own snapshot check already covers each call; these two lines make the rule explicit.
  EXPECT_EQ(ReadBytes(temp + "temp.tif"), "an earlier TIFF copy");
  EXPECT_EQ(ReadBytes(temp + "temp2.tif"), "an earlier copy");
}

// Loading needs no Temp folder and makes none.
TEST_F(PageLoadingTest, LoadsWithoutATempFolder) {
  // Temp is removed before the snapshot, so Load also fails if loading creates Temp again.
  fs::remove_all(temp);
  const InkPattern ink = [](int x, int) { return x == 1; };
  const std::string path = WritePage("p.png", FIF_PNG, {}, ink);

  const Loaded loaded = Load(path);

  ASSERT_TRUE(loaded.ok()) << loaded.error().LogLine(path);
  ExpectGridShows(loaded->image, 37, 21, ink);
  // Checked again after the load, beside Load's own snapshot check.
  EXPECT_FALSE(fs::exists(temp));
}

// ---- The next page ----------------------------------------------------------------------

// The decoder works on the next page while this one is read; what it makes
// of it is taken by that page's own load, and never affects this one.
class NextPage : public PageLoadingTest {
 protected:
  // Turns on the decoder that MARKWISE_DECODE names for every test of this fixture. The destructor
  // clears it, so other fixtures load in process.
  NextPage() { ConfigureImageDecoding({MARKWISE_DECODE}); }
  ~NextPage() override { ConfigureImageDecoding({}); }
};

TEST_F(NextPage, EachPageLoadsAsItself) {
  const InkPattern firstInk = [](int x, int) { return x == 1; };
  const InkPattern secondInk = [](int, int y) { return y == 2; };
  // The two pages differ in width, pattern, type and storage, so a swap of decoded results shows
  // in size or ink.
  const std::string first = WritePage("first.png", FIF_PNG, {}, firstInk);
  const std::string second =
      WritePage("second.tif", FIF_TIFF, {.width = 40, .storage = Storage::MinIsWhite}, secondInk);

  LoadOptions options = Named("first.png");
  // The second page is offered as the next file while the first loads, then is loaded itself.
  options.nextFile = second;
  const Loaded loadedFirst = Load(first, options);
  const Loaded loadedSecond = Load(second, Named("second.tif"));

  ASSERT_TRUE(loadedFirst.ok()) << loadedFirst.error().LogLine("first.png");
  ExpectGridShows(loadedFirst->image, 37, 21, firstInk);
  ASSERT_TRUE(loadedSecond.ok()) << loadedSecond.error().LogLine("second.tif");
  ExpectGridShows(loadedSecond->image, 40, 21, secondInk);
}

// A next page that is no page, or is gone, is that page's load's business.
TEST_F(NextPage, ANextFileThatCannotBeLoadedChangesNothing) {
  const InkPattern ink = [](int x, int) { return x == 1; };
  const std::string path = WritePage("page.bmp", FIF_BMP, {}, ink);
  WriteBytes(InProcessIn("notes.txt"), "not a page");
  // A file of an unaccepted type, a missing file, and the page itself as its own next file.
  for (const std::string next : {InProcessIn("notes.txt"), InProcessIn("gone.tif"), path}) {
    LoadOptions options;
    options.nextFile = next;
    const Loaded loaded = Load(path, options);
    // The streamed next file names the case that failed.
    ASSERT_TRUE(loaded.ok()) << next;
    ExpectGridShows(loaded->image, 37, 21, ink);
  }
  // The missing next file is still refused when loaded itself.
  ExpectRefused(Load(InProcessIn("gone.tif")), InProcessIn("gone.tif"), kNotBitmap);
}

// A one-bit page from the decoder process comes as rows apart from its
// header; it loads exactly as it does decoded here, in every storage and
// at any width, and a bitmap asked for in one piece is whole as well.
TEST_F(NextPage, AOneBitPageLoadsAsItDoesDecodedHere) {
  // A sparse slanted pattern plus the diagonal touches every byte and bit position in a row.
  const InkPattern ink = [](int x, int y) { return (x * 5 + y * 3) % 7 == 0 || x == y; };
  int compared = 0;
  for (const Storage storage : {Storage::MinIsBlack, Storage::MinIsWhite, Storage::RedPalette}) {
    for (const FREE_IMAGE_FORMAT format : {FIF_TIFF, FIF_PNG, FIF_BMP}) {
      // 37 leaves padding inside a word, 64 fills two words exactly, 97 needs a fourth word with
      // one bit used.
      for (const int width : {37, 64, 97}) {
        // The counter gives each of the 27 combinations its own file name, p0 to p26.
        const std::string name = "p" + std::to_string(compared++) +
                                 (format == FIF_TIFF  ? ".tif"
                                  : format == FIF_PNG ? ".png"
                                                      : ".bmp");
        const std::string path = WritePage(
            name, format, {.width = width, .storage = storage, .dotsPerMetreX = 7874}, ink);
        // There: loaded and decoded with the decoder on. Here: the same file with it off.
        const Loaded there = Load(path);
        const DecodedImage whole = DecodeImageFile(path, format);
        ConfigureImageDecoding({});
        const Loaded here = Load(path);
        const DecodedImage wholeHere = DecodeImageFile(path, format);
        // Turned back on before any assertion, so the remaining iterations run with the decoder.
        ConfigureImageDecoding({MARKWISE_DECODE});

        ASSERT_TRUE(there.ok() && here.ok()) << name;
        EXPECT_EQ(there->image.width, here->image.width) << name;
        EXPECT_EQ(there->image.pitch, here->image.pitch) << name;
        EXPECT_EQ(there->image.dpiX, here->image.dpiX) << name;
        EXPECT_EQ(there->image.dpiY, here->image.dpiY) << name;
        EXPECT_EQ(there->image.bits, here->image.bits) << name;
        ExpectGridShows(there->image, width, 21, ink);
        // Both decodes must succeed before their bitmaps are read below.
        ASSERT_TRUE(whole && wholeHere) << name;
        // The decode asked for whole comes with no separate rows, only the bitmap.
        EXPECT_TRUE(whole.rows.empty());
        // Pitch times the 21 rows covers every pixel byte, including row padding.
        const std::size_t bytes = FreeImage_GetPitch(whole.bitmap.get()) * 21;
        ASSERT_EQ(bytes, FreeImage_GetPitch(wholeHere.bitmap.get()) * 21);
        EXPECT_EQ(std::memcmp(FreeImage_GetBits(whole.bitmap.get()),
                              FreeImage_GetBits(wholeHere.bitmap.get()), bytes),
                  0)
            << name;
        // Two palette entries, the whole colour map of a one-bit page, must match.
        EXPECT_EQ(std::memcmp(FreeImage_GetPalette(whole.bitmap.get()),
                              FreeImage_GetPalette(wholeHere.bitmap.get()), 2 * sizeof(RGBQUAD)),
                  0)
            << name;
        EXPECT_EQ(FreeImage_GetDotsPerMeterX(whole.bitmap.get()),
                  FreeImage_GetDotsPerMeterX(wholeHere.bitmap.get()))
            << name;
      }
    }
  }
}

struct ExtensionFormat {
  const char* name;
  // Empty for names that are not pages at all.
  std::optional<FREE_IMAGE_FORMAT> format;
};

class PageFormatOfName : public ::testing::TestWithParam<ExtensionFormat> {};

// Only the name is looked at: no file is written for these cases.
TEST_P(PageFormatOfName, TakesNineExtensionsInAnyCaseAndNothingElse) {
  EXPECT_EQ(PageFormatOf(GetParam().name), GetParam().format) << GetParam().name;
}

// The extension is the text after the last dot, case folded. A folder's dot or a Windows-style
// prefix does not matter. pdf maps to kPdfFormat, and names with no dot, an empty name, a trailing
// .bak and "tif\page" map to none.
INSTANTIATE_TEST_SUITE_P(
    Names, PageFormatOfName,
    ::testing::Values(
        ExtensionFormat{"a.tif", FIF_TIFF}, ExtensionFormat{"a.TIFF", FIF_TIFF},
        ExtensionFormat{"a.Tiff", FIF_TIFF}, ExtensionFormat{"dir.x/a.Png", FIF_PNG},
        ExtensionFormat{"a.jpg", FIF_JPEG}, ExtensionFormat{"a.jpeg", FIF_JPEG},
        ExtensionFormat{"a.JPEG", FIF_JPEG}, ExtensionFormat{"a.GIF", FIF_GIF},
        ExtensionFormat{"C:\\in\\a.pcx", FIF_PCX}, ExtensionFormat{"a.bmp", FIF_BMP},
        ExtensionFormat{"a.pdf", kPdfFormat}, ExtensionFormat{"a.PdF", kPdfFormat},
        ExtensionFormat{"a.tif.pdf", kPdfFormat}, ExtensionFormat{"a.jpe", std::nullopt},
        ExtensionFormat{"a.tiff.bak", std::nullopt}, ExtensionFormat{"a.pdfa", std::nullopt},
        ExtensionFormat{"tif", std::nullopt}, ExtensionFormat{"pdf", std::nullopt},
        ExtensionFormat{"x.tif\\page", std::nullopt}, ExtensionFormat{"", std::nullopt}));

}  // namespace
}  // namespace markwise
