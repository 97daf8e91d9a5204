#include "engine/analysis/adaptive_threshold.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "plain_threshold.h"

namespace markwise {
namespace {

// ---- The grid ---------------------------------------------------------------------------

struct GridCase {
  std::int32_t dpi;
  std::int32_t blockShift;
  std::int32_t reach;
};

class GridFor : public ::testing::TestWithParam<GridCase> {};

TEST_P(GridFor, BlocksNearEightPixelsAt300DpiAndAWindowOfAThirdOfAnInch) {
  const ThresholdGrid grid = ThresholdGridFor(GetParam().dpi);
  EXPECT_EQ(grid.blockShift, GetParam().blockShift);
  EXPECT_EQ(grid.reach, GetParam().reach);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, GridFor,
                         ::testing::Values(GridCase{0, 3, 6}, GridCase{300, 3, 6},
                                           GridCase{1, 1, 1}, GridCase{72, 1, 6},
                                           GridCase{100, 1, 8}, GridCase{150, 2, 6},
                                           GridCase{200, 2, 8}, GridCase{400, 3, 8},
                                           GridCase{600, 4, 6}, GridCase{1200, 5, 6},
                                           GridCase{2400, 6, 6}, GridCase{9600, 6, 25}));

// ---- The fast threshold against the plain one -------------------------------------------

using Levels = std::function<int(int x, int y)>;

GreyImage Draw(int width, int height, int dpi, const Levels& level) {
  GreyImage page = GreyImage::Filled(width, height, 0);
  page.dpiX = page.dpiY = dpi;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      page.Row(y)[x] = static_cast<std::uint8_t>(std::clamp(level(x, y), 0, 255));
    }
  }
  return page;
}

// Pages of every kind the reduction meets and some it never should: noise,
// one level, two levels, and paper under uneven light with print, pencil and
// smudges; sizes across the 16-pixel steps and block edges.
GreyImage RandomPage(std::mt19937& random) {
  const auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  constexpr int kDpis[] = {0, 72, 150, 200, 300, 400, 600, 1200};
  const int width = 1 + below(below(4) == 0 ? 700 : 130);
  const int height = 1 + below(below(4) == 0 ? 300 : 130);
  const int dpi = kDpis[below(8)];
  const int paper = 100 + below(156);
  switch (below(4)) {
    case 0:
      return Draw(width, height, dpi, [&](int, int) { return below(256); });
    case 1:
      return Draw(width, height, dpi, [&](int, int) { return paper; });
    case 2:
      return Draw(width, height, dpi, [&](int, int) { return below(2) * 255; });
    default:
      break;
  }
  struct Mark {
    int x, y, size, level;
  };
  std::vector<Mark> marks(static_cast<std::size_t>(below(12)));
  for (Mark& mark : marks) mark = {below(width), below(height), 1 + below(40), below(200)};
  const double tilt = below(100) / 100.0 * 0.3;
  return Draw(width, height, dpi, [&](int x, int y) {
    double level = paper * (1 - tilt * (x + y) / (width + height));
    for (const Mark& mark : marks) {
      if (std::abs(x - mark.x) < mark.size && std::abs(y - mark.y) < mark.size / 2 + 1) {
        level = std::min(level, static_cast<double>(mark.level));
      }
    }
    return static_cast<int>(level) + below(13) - 6;
  });
}

TEST(AdaptiveThreshold, MatchesThePlainDefinitionOnRandomPages) {
  std::mt19937 random(20240611);
  for (int n = 0; n < 300; ++n) {
    const GreyImage page = RandomPage(random);
    const BilevelImage fast = AdaptiveThreshold(page);
    const BilevelImage plain = PlainAdaptiveThreshold(page);
    ASSERT_EQ(fast.width, page.width);
    ASSERT_EQ(fast.height, page.height);
    EXPECT_EQ(fast.pitch, plain.pitch);
    EXPECT_EQ(fast.dpiX, page.dpiX);
    ASSERT_TRUE(fast.bits == plain.bits)
        << "page " << n << ": " << page.width << " x " << page.height << " at " << page.dpiX;
  }
}

// A file may state any resolution; a window far wider than the page is the page.
TEST(AdaptiveThreshold, AnAbsurdResolutionReadsAsTheWholePageWindow) {
  std::mt19937 random(9);
  for (const int dpi : {100000, 2000000000}) {
    GreyImage page = RandomPage(random);
    page.dpiX = page.dpiY = dpi;
    EXPECT_TRUE(AdaptiveThreshold(page).bits == PlainAdaptiveThreshold(page).bits) << dpi;
  }
}

TEST(AdaptiveThreshold, AnEmptyPageGivesAnEmptyPage) {
  EXPECT_TRUE(AdaptiveThreshold(GreyImage{}).empty());
}

// ---- What it reads ----------------------------------------------------------------------

constexpr int kSide = 900;  // three inches at 300 dpi
constexpr double kPaper = 235;
constexpr double kPrint = 0.1;  // reflectance of print, a share of the paper's

// Light that falls off by 30 % from the top-left corner to the bottom-right.
double Light(int x, int y) {
  return 1 - 0.3 * (x + y) / (2.0 * kSide);
}

// The level of darkness d (0 paper, 1 print) at (x, y).
double Level(double darkness, int x, int y) {
  return kPaper * Light(x, y) * (1 - darkness * (1 - kPrint));
}

bool InDisc(int x, int y, int cx, int cy, int r) {
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r;
}

// Share of the disc's pixels that are ink.
double InkShare(const BilevelImage& ink, int cx, int cy, int r) {
  int inside = 0;
  int set = 0;
  for (int y = cy - r; y <= cy + r; ++y) {
    for (int x = cx - r; x <= cx + r; ++x) {
      if (!InDisc(x, y, cx, cy, r)) continue;
      ++inside;
      set += ink.Ink(x, y) ? 1 : 0;
    }
  }
  return static_cast<double>(set) / inside;
}

// A printed bar along the top, a pencil mark of darkness 0.45 in the bright
// corner and an erasure smudge of 0.3 in the dim one, on paper with a little
// noise. Rows count from the bottom as in every grey page.
struct LitPage {
  static constexpr int kPencilX = 150, kPencilY = 750, kSmudgeX = 750, kSmudgeY = 150;
  GreyImage page;

  LitPage() {
    std::mt19937 random(7);
    page = Draw(kSide, kSide, 300, [&](int x, int y) {
      double darkness = 0;
      if (y > 850 && y < 880) darkness = 1;
      if (InDisc(x, y, kPencilX, kPencilY, 14)) darkness = 0.45;
      if (InDisc(x, y, kSmudgeX, kSmudgeY, 14)) darkness = 0.3;
      return static_cast<int>(std::lround(Level(darkness, x, kSide - 1 - y))) +
             static_cast<int>(random() % 5) - 2;
    });
  }
};

TEST(AdaptiveThreshold, PencilInTheBrightMiddleIsInkAndASmudgeInADimCornerIsNot) {
  const LitPage lit;
  // The smudge is the darker of the two: no level for the whole page tells them apart.
  ASSERT_LT(Level(0.3, LitPage::kSmudgeX, kSide - 1 - LitPage::kSmudgeY),
            Level(0.45, LitPage::kPencilX, kSide - 1 - LitPage::kPencilY));
  const BilevelImage ink = AdaptiveThreshold(lit.page);
  EXPECT_GT(InkShare(ink, LitPage::kPencilX, LitPage::kPencilY, 12), 0.95);
  EXPECT_EQ(InkShare(ink, LitPage::kSmudgeX, LitPage::kSmudgeY, 12), 0.0);
  for (int x = 0; x < kSide; ++x) EXPECT_TRUE(ink.Ink(x, 865)) << x;
}

TEST(AdaptiveThreshold, NoFixedLevelReadsBothTheMarkAndTheSmudgeRight) {
  const LitPage lit;
  for (int level = 1; level <= 254; ++level) {
    const auto inkAt = [&](int x, int y) { return lit.page.At(x, y) < level; };
    const bool pencilRead = inkAt(LitPage::kPencilX, LitPage::kPencilY);
    const bool smudgeRead = inkAt(LitPage::kSmudgeX, LitPage::kSmudgeY);
    EXPECT_FALSE(pencilRead && !smudgeRead) << level;
  }
}

TEST(AdaptiveThreshold, PaperWithoutPrintKeepsItsNoiseAsPaper) {
  std::mt19937 random(3);
  const GreyImage page = Draw(600, 400, 300, [&](int x, int y) {
    return static_cast<int>(Level(0, x, y)) + static_cast<int>(random() % 41) - 20;
  });
  const BilevelImage ink = AdaptiveThreshold(page);
  EXPECT_TRUE(std::all_of(ink.bits.begin(), ink.bits.end(), [](std::uint8_t b) { return b == 0; }));
}

// A scanned one-bit page, black and white only, reads as the fixed level reads it.
TEST(AdaptiveThreshold, ABlackAndWhitePageReadsAsAtLevel128) {
  std::mt19937 random(5);
  const GreyImage page = Draw(301, 203, 300, [&](int x, int y) {
    return (x / 7 + y / 5) % 4 == 0 || random() % 50 == 0 ? 0 : 255;
  });
  const BilevelImage ink = AdaptiveThreshold(page);
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) ASSERT_EQ(ink.Ink(x, y), page.At(x, y) < 128) << x;
  }
}

// A bubble's outline, two pixels wide and softened by the scanner's optics,
// stays ink all round, so that the page is still classified.
TEST(AdaptiveThreshold, ThinBlurredRingsStayInk) {
  const auto ringDarkness = [](int x, int y) {
    const double d = std::hypot(x - 100, y - 100);
    // A two-pixel band at radius 14 seen through a blur of about a pixel.
    return std::exp(-(d - 14) * (d - 14) / 2.0) * 0.8;
  };
  const GreyImage page = Draw(400, 200, 300, [&](int x, int y) {
    const double bar = y > 170 && y < 190 ? 1 : 0;  // print elsewhere sets the contrast
    return static_cast<int>(Level(std::max(bar, ringDarkness(x, y)), 0, 0));
  });
  const BilevelImage ink = AdaptiveThreshold(page);
  for (int angle = 0; angle < 360; angle += 5) {
    const double a = angle * 3.14159265358979 / 180;
    const int x = static_cast<int>(std::lround(100 + 14 * std::cos(a)));
    const int y = static_cast<int>(std::lround(100 + 14 * std::sin(a)));
    EXPECT_TRUE(ink.Ink(x, y)) << angle;
  }
  EXPECT_FALSE(ink.Ink(100, 100));
}

// A solid block wider than the paper window is print throughout, not paper.
TEST(AdaptiveThreshold, LargeSolidPrintStaysInk) {
  const GreyImage page = Draw(900, 900, 300, [](int x, int y) {
    const bool block = x > 200 && x < 700 && y > 200 && y < 700;
    return static_cast<int>(Level(block ? 1 : 0, 0, 0));
  });
  const BilevelImage ink = AdaptiveThreshold(page);
  for (int y = 205; y < 695; y += 10) {
    for (int x = 205; x < 695; x += 10) ASSERT_TRUE(ink.Ink(x, y)) << x << ", " << y;
  }
  EXPECT_FALSE(ink.Ink(100, 100));
}

}  // namespace
}  // namespace markwise
