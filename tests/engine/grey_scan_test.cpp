/*
 * Checks the grey scan simulator of the form generator by rendering a small sheet and measuring
 * levels in the 8-bit page it returns. Level reads a pixel with y counted from the top, MeanLevel
 * averages a ring or disc around a point, and BoxLevel averages a rectangle. With these the tests
 * check the page's format and truth, mark darkness against paper and print, light falloff,
 * smudges, the back of the sheet with its bleed, repeatability by seed, and saving in five
 * formats. A last test checks the normal draws of the seeded random source.
 */
#include "formgen/grey_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <set>
#include <string>

#include "decode/freeimage_bitmap.h"
#include "formgen/seeded_random.h"
#include "scratch_folder.h"

namespace markwise::formgen {
namespace {

// A two-inch square sheet: a bar of print and two bubbles.
FormLayout SmallSheet() {
  FormLayout layout;
  layout.name = "sheet";
  layout.pageWidth = 2.0;
  layout.pageHeight = 2.0;
  // At the 300 dpi the first test checks, these centres fall 150 and 450 pixels in.
  layout.bubbles = {{"A", 0.5, 0.5}, {"B", 1.5, 1.5}};
  // The bar runs 0.25 to 1.75 inches across and 0.9 to 1.1 inches down, which is pixel rows 270 to
  // 330.
  layout.decorations = {{Decoration::Kind::kBar, {0.25, 0.9, 1.5, 0.2}, 0}};
  return layout;
}

// The level at (x, y), y from the top.
int Level(FIBITMAP* page, int x, int y) {
  const int height = static_cast<int>(FreeImage_GetHeight(page));
  // FreeImage stores the bottom row first, so row y from the top is scan line height - 1 - y.
  return FreeImage_GetScanLine(page, height - 1 - y)[x];
}

// Mean level of the pixels at distances [inner, outer) from (cx, cy).
double MeanLevel(FIBITMAP* page, int cx, int cy, double inner, double outer) {
  double sum = 0;
  int count = 0;
  // The square of half-side ceil(outer) holds every pixel nearer than outer; the distance test
  // then keeps only the ring.
  const int reach = static_cast<int>(std::ceil(outer));
  for (int dy = -reach; dy <= reach; ++dy) {
    for (int dx = -reach; dx <= reach; ++dx) {
      const double d = std::hypot(dx, dy);
      if (d < inner || d >= outer) continue;
      sum += Level(page, cx + dx, cy + dy);
      ++count;
    }
  }
  return sum / count;
}

// Mean level over a box, y from the top.
double BoxLevel(FIBITMAP* page, int x0, int y0, int x1, int y1) {
  double sum = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) sum += Level(page, x, y);
  }
  // Boxes are half-open, [x0, x1) by [y0, y1), so the divisor is exactly the pixel count.
  return sum / ((x1 - x0) * (y1 - y0));
}

TEST(ScanForm, WritesAnEightBitGreyPageWithTheTruthOfTheForm) {
  RenderOptions render;
  render.filled = {1};
  // With default scan options, two inches at 600 pixels is 300 dpi, which is 11811 dots per metre.
  const Page page = ScanForm(SmallSheet(), render, {});
  ASSERT_TRUE(page.bitmap);
  EXPECT_EQ(FreeImage_GetBPP(page.bitmap.get()), 8u);
  EXPECT_EQ(FreeImage_GetColorType(page.bitmap.get()), FIC_MINISBLACK);
  EXPECT_EQ(FreeImage_GetWidth(page.bitmap.get()), 600u);
  EXPECT_EQ(FreeImage_GetDotsPerMeterX(page.bitmap.get()), 11811u);
  // The scan must carry the same truth as rendering the form alone, so anything graded from the
  // scan can be checked against it.
  EXPECT_EQ(page.truth, RenderForm(SmallSheet(), render).truth);
}

struct DarknessCase {
  double darkness;
  double falloff;
};

class MarkDarkness : public ::testing::TestWithParam<DarknessCase> {};

// At the mark's place: paper - d (paper - print), paper and print measured
// beside it, whatever the light there.
TEST_P(MarkDarkness, IsMeasuredFromThePaperToThePrintAtItsPlace) {
  RenderOptions render;
  render.filled = {0, 1};
  ScanOptions scan;
  scan.pencil = GetParam().darkness;
  scan.falloff = GetParam().falloff;
  scan.noise = 0;
  const Page page = ScanForm(SmallSheet(), render, scan);
  FIBITMAP* grey = page.bitmap.get();
  for (const TruthBubble& bubble : page.truth.bubbles) {
    // The ring 20 to 26 pixels out lies beside the mark, on bare paper.
    const double paper = MeanLevel(grey, bubble.x, bubble.y, 20, 26);
    // The bar's middle is 60 pixels from either bubble's row; its level
    // there stands for the print at the bubble.
    const double print = BoxLevel(grey, bubble.x - 3, 285, bubble.x + 3, 315) *
                         MeanLevel(grey, bubble.x, bubble.y, 20, 26) /
                         BoxLevel(grey, bubble.x - 3, 250, bubble.x + 3, 260);
    // The print estimate above scales the bar's level by the ratio of the paper at the bubble to
    // the paper in rows 250 to 260, just above the bar's top at row 270, so falloff cancels out.
    // The mark is the disc of radius 10: with paper 232, print 40 and darkness 0.45 it should read
    // 232 - 0.45 × 192 = 145.6.
    const double mark = MeanLevel(grey, bubble.x, bubble.y, 0, 10);
    EXPECT_NEAR(mark, paper - GetParam().darkness * (paper - print), 2.0) << bubble.name;
  }
}

// The last case adds falloff, which the paper-relative measure must absorb.
INSTANTIATE_TEST_SUITE_P(Marks, MarkDarkness,
                         ::testing::Values(DarknessCase{0.3, 0}, DarknessCase{0.45, 0},
                                           DarknessCase{0.7, 0}, DarknessCase{0.45, 0.3}));

TEST(ScanForm, LightFallsOffTowardOneCorner) {
  ScanOptions scan;
  scan.falloff = 0.3;
  scan.noise = 0;
  const Page page = ScanForm(SmallSheet(), {}, scan);
  FIBITMAP* grey = page.bitmap.get();
  const double corners[] = {BoxLevel(grey, 0, 0, 4, 4), BoxLevel(grey, 596, 0, 600, 4),
                            BoxLevel(grey, 0, 596, 4, 600), BoxLevel(grey, 596, 596, 600, 600)};
  const double brightest = *std::max_element(std::begin(corners), std::end(corners));
  const double darkest = *std::min_element(std::begin(corners), std::end(corners));
  // With falloff 0.3 the brightest corner keeps the paper level and the darkest gets 70% of it,
  // about 162 if paper is 232.
  EXPECT_NEAR(brightest, scan.paper, 1.5);
  EXPECT_NEAR(darkest, 0.7 * scan.paper, 1.5);
}

TEST(ScanForm, SmudgesOnlyTheEmptyBubblesAskedFor) {
  const std::set<int> filled = {0, 3};
  // Two of the 200 bubbles are filled, so a 0.5 chance under seed 9 should smudge about half of
  // the other 198; 70 to 130 leaves room for chance.
  const std::set<int> smudged = RandomSmudges(200, filled, 0.5, 9);
  EXPECT_EQ(smudged.count(0) + smudged.count(3), 0u);
  EXPECT_GT(smudged.size(), 70u);
  EXPECT_LT(smudged.size(), 130u);

  RenderOptions render;
  ScanOptions scan;
  scan.smudged = {1};
  scan.smudge = 0.3;
  scan.noise = 0;
  const Page page = ScanForm(SmallSheet(), render, scan);
  const TruthBubble& a = page.truth.bubbles[0];
  const TruthBubble& b = page.truth.bubbles[1];
  // The truth still records the smudged bubble as unfilled.
  EXPECT_DOUBLE_EQ(b.fill, 0);
  EXPECT_NEAR(MeanLevel(page.bitmap.get(), a.x, a.y, 0, 10), scan.paper, 1.0);
  // Bubble A, not asked for, stays at paper level, while B must fall more than 50 levels below it.
  EXPECT_LT(MeanLevel(page.bitmap.get(), b.x, b.y, 0, 10), scan.paper - 0.25 * 200);
}

// The back holds no print, only the front's, faint, mirrored and blurred.
TEST(ScanForm, TheBackOfTheSheetShowsOnlyTheBleedOfTheFront) {
  ScanOptions scan;
  scan.side = SheetSide::kBack;
  scan.noise = 0;
  const Page plain = ScanForm(SmallSheet(), {}, scan);
  EXPECT_TRUE(plain.truth.bubbles.empty());
  scan.bleed = true;
  const Page bled = ScanForm(SmallSheet(), {}, scan);
  int darkest = 255;
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 600; ++x) {
      // With noise off and no bleed, every pixel is bare paper at 232.
      EXPECT_EQ(Level(plain.bitmap.get(), x, y), 232);
      darkest = std::min(darkest, Level(bled.bitmap.get(), x, y));
    }
  }
  EXPECT_LT(darkest, 228);
  // The bleed may darken the paper by at most the fraction kBleedDarkness, with one level allowed
  // for rounding.
  EXPECT_GE(darkest, static_cast<int>(232 * (1 - kBleedDarkness)) - 1);
  // Mirrored: the bar spans 0.25 to 1.75 inches, so 1.8 to 1.9 shows nothing.
  EXPECT_EQ(Level(bled.bitmap.get(), 560, 300), 232);
  // Column 500 is 1.67 inches in; mirrored, that is 0.33 inches on the front, inside the bar, on
  // its middle row 300.
  EXPECT_LT(Level(bled.bitmap.get(), 500, 300), 228);
}

TEST(ScanForm, TheSeedGivesThePage) {
  RenderOptions render;
  render.filled = {0};
  ScanOptions scan;
  scan.texture = true;
  scan.blur = 1;
  const auto bytes = [&](std::uint64_t seed) {
    render.seed = seed;
    const Page page = ScanForm(SmallSheet(), render, scan);
    const BYTE* bits = FreeImage_GetBits(page.bitmap.get());
    // Pitch times 600 rows covers the whole buffer, padding included.
    return std::string(bits, bits + FreeImage_GetPitch(page.bitmap.get()) * 600);
  };
  EXPECT_EQ(bytes(5), bytes(5));
  // Texture and blur are on, so the seed has randomness to change.
  EXPECT_NE(bytes(5), bytes(6));
}

struct SaveCase {
  const char* extension;
  FREE_IMAGE_FORMAT format;
  double meanError;  // what the format may change
};

class SaveGreyPage : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveGreyPage, KeepsTheLevelsInEightBitGrey) {
  RenderOptions render;
  render.filled = {0};
  ScanOptions scan;
  scan.texture = true;
  const Page page = ScanForm(SmallSheet(), render, scan);
  const ScratchFolder folder;
  const std::string path = folder.File(std::string("page.") + GetParam().extension);
  std::string reason;
  ASSERT_TRUE(SavePage(page.bitmap.get(), path, &reason)) << reason;
  const FiBitmap read = LoadBitmapAs(path, GetParam().format);
  ASSERT_TRUE(read);
  EXPECT_EQ(FreeImage_GetBPP(read.get()), 8u);
  EXPECT_EQ(FreeImage_GetColorType(read.get()), FIC_MINISBLACK);
  double error = 0;
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 600; ++x) {
      error += std::abs(Level(read.get(), x, y) - Level(page.bitmap.get(), x, y));
    }
  }
  // Lossless formats must return every level exactly, while JPEG may drift by up to 3 levels on
  // average.
  EXPECT_LE(error / (600 * 600), GetParam().meanError);
  // Every other format must keep 300 dpi, 11811 dots per metre, through the save.
  if (GetParam().format != FIF_GIF) {
    EXPECT_EQ(FreeImage_GetDotsPerMeterX(read.get()), 11811u);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, SaveGreyPage,
                         ::testing::Values(SaveCase{"tif", FIF_TIFF, 0},
                                           SaveCase{"png", FIF_PNG, 0}, SaveCase{"bmp", FIF_BMP, 0},
                                           SaveCase{"gif", FIF_GIF, 0},
                                           SaveCase{"jpg", FIF_JPEG, 3}),
                         [](const auto& info) { return info.param.extension; });

TEST(SeededRandom, NormalHasMeanZeroAndDeviationOne) {
  SeededRandom random(4);
  double sum = 0;
  double squares = 0;
  constexpr int kDraws = 100000;
  for (int i = 0; i < kDraws; ++i) {
    const double value = random.Normal();
    // Every one of the 100000 draws must stay under 3.47 in size.
    ASSERT_LT(std::abs(value), 3.47);
    sum += value;
    squares += value * value;
  }
  EXPECT_NEAR(sum / kDraws, 0, 0.01);
  // The mean is near zero, so the root mean square stands for the deviation.
  EXPECT_NEAR(std::sqrt(squares / kDraws), 1, 0.01);
}

}  // namespace
}  // namespace markwise::formgen
