/*
 * Tests the form generator end to end: standard layouts, rendering a layout to a one-bit FreeImage
 * page with its ground truth, saving pages in several image formats, and writing and reading
 * ground truth files. Most rendering tests probe single pixels of the page with PageInk at offsets
 * from the truth's bubble centres. One test compares whole pages against ReferencePage, a
 * brute-force renderer that tries every shape at every pixel. The last group adds a SheetWarp to
 * the render options and checks that the truth still says where each ring is drawn.
 */
#include "formgen/form_generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "decode/freeimage_bitmap.h"
#include "scratch_folder.h"

namespace markwise::formgen {
namespace {

// Used to turn the degree angles of RenderOptions and the probe directions into radians.
constexpr double kPi = 3.14159265358979323846;

// A two-inch square page with a bar, a frame and three bubbles.
FormLayout SmallLayout() {
  FormLayout layout;
  layout.name = "small";
  layout.pageWidth = 2.0;
  layout.pageHeight = 2.0;
  // Bubble centres are given in inches; at the default 300 dpi, bubble A sits at pixel (150, 150).
  layout.bubbles = {{"A", 0.5, 0.5}, {"B", 1.0, 0.5}, {"C", 1.5, 1.5}};
  // The third value is 0 for the bar and 2.0/300 inch for the frame, which is two pixels at 300
  // dpi.
  layout.decorations = {{Decoration::Kind::kBar, {0.3, 1.0, 1.0, 0.1}, 0},
                        {Decoration::Kind::kFrame, {1.2, 0.9, 0.5, 0.3}, 2.0 / 300}};
  return layout;
}

// --- layouts ---------------------------------------------------------------

struct LayoutCase {
  // Index passed to StandardLayout.
  int variant;
  // Number of bubbles that variant must hold.
  std::size_t bubbles;
};

class StandardLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// Gives the distance from a point to the nearest point of an axis-aligned rectangle, or zero
// inside it. On each axis the gap is the largest of the gap before the low edge, zero and the gap
// past the high edge. Example: x = 0 against left 1 and width 2 gives max(1, 0, -3) = 1.
double DistanceToRect(double x, double y, const InchRect& r) {
  const double dx = std::max({r.left - x, 0.0, x - (r.left + r.width)});
  const double dy = std::max({r.top - y, 0.0, y - (r.top + r.height)});
  return std::hypot(dx, dy);
}

// Each bubble must have a unique name and keep a 0.3 inch margin. Its centre must be at least
// three radii from every other centre and from every ink rectangle of every decoration. Each
// decoration rectangle must also lie on the page.
TEST_P(StandardLayoutTest, BubblesAreWellPlacedAndClearOfOtherInk) {
  const FormLayout layout = StandardLayout(GetParam().variant);
  ASSERT_EQ(layout.bubbles.size(), GetParam().bubbles);
  // The radius is stored in inches and must come to 14 pixels at 300 dpi.
  EXPECT_DOUBLE_EQ(layout.bubbleRadius * 300, 14.0);
  const double r = layout.bubbleRadius;
  std::set<std::string> names;
  for (std::size_t i = 0; i < layout.bubbles.size(); ++i) {
    const LayoutBubble& a = layout.bubbles[i];
    EXPECT_TRUE(names.insert(a.name).second) << "duplicate " << a.name;
    EXPECT_GE(a.x, 0.3);
    EXPECT_GE(a.y, 0.3);
    EXPECT_LE(a.x, layout.pageWidth - 0.3);
    EXPECT_LE(a.y, layout.pageHeight - 0.3);
    for (std::size_t j = 0; j < i; ++j) {
      const LayoutBubble& b = layout.bubbles[j];
      // Centres three radii apart leave one radius of paper between two rings.
      EXPECT_GE(std::hypot(a.x - b.x, a.y - b.y), 3 * r) << a.name << " " << b.name;
    }
    for (const Decoration& decoration : layout.decorations) {
      for (const InchRect& rect : InkRects(decoration)) {
        EXPECT_GE(DistanceToRect(a.x, a.y, rect), 3 * r) << a.name;
      }
    }
  }
  for (const Decoration& decoration : layout.decorations) {
    const InchRect& rect = decoration.rect;
    EXPECT_GE(rect.left, 0);
    EXPECT_GE(rect.top, 0);
    EXPECT_LE(rect.left + rect.width, layout.pageWidth);
    EXPECT_LE(rect.top + rect.height, layout.pageHeight);
  }
}

// Four variants, each with the bubble count it must produce.
INSTANTIATE_TEST_SUITE_P(Variants, StandardLayoutTest,
                         ::testing::Values(LayoutCase{0, 200}, LayoutCase{1, 60},
                                           LayoutCase{2, 120}, LayoutCase{3, 50}));

// The layout names must all differ. Variant 0 must run from Q1A to Q40E. An index past the last
// variant, or below zero, gives an empty layout.
TEST(StandardLayout, VariantsDifferAndUnknownOnesAreEmpty) {
  ASSERT_EQ(StandardLayoutCount(), 4);
  std::set<std::string> names;
  for (int v = 0; v < StandardLayoutCount(); ++v) names.insert(StandardLayout(v).name);
  EXPECT_EQ(names.size(), 4u);
  EXPECT_EQ(StandardLayout(0).bubbles.front().name, "Q1A");
  EXPECT_EQ(StandardLayout(0).bubbles.back().name, "Q40E");
  EXPECT_TRUE(StandardLayout(4).bubbles.empty());
  EXPECT_TRUE(StandardLayout(-1).name.empty());
}

// --- rendering ---------------------------------------------------------------

TEST(RenderForm, OutlinesAndFillsAreWhereTheTruthSays) {
  // Only bubbles 1 and 7 are filled; every other bubble must show just its outline.
  RenderOptions options;
  options.filled = {1, 7};
  const Page page = RenderForm(StandardLayout(0), options);
  ASSERT_TRUE(page.bitmap);
  FIBITMAP* bitmap = page.bitmap.get();
  // 2550 by 3300 pixels is 8.5 by 11 inches at the default 300 dpi.
  EXPECT_EQ(FreeImage_GetWidth(bitmap), 2550u);
  EXPECT_EQ(FreeImage_GetHeight(bitmap), 3300u);
  EXPECT_EQ(FreeImage_GetBPP(bitmap), 1u);
  // 11811 dots per metre is 300 dpi, since 300 / 0.0254 ≈ 11811.
  EXPECT_EQ(FreeImage_GetDotsPerMeterX(bitmap), 11811u);
  EXPECT_EQ(FreeImage_GetDotsPerMeterY(bitmap), 11811u);
  ASSERT_EQ(page.truth.bubbles.size(), 200u);
  EXPECT_EQ(page.truth.bubbles[0].name, "Q1A");
  EXPECT_EQ(page.truth.bubbles[0].x, 390);  // 1.3 in
  EXPECT_EQ(page.truth.bubbles[0].y, 780);  // 2.6 in
  for (std::size_t i = 0; i < page.truth.bubbles.size(); ++i) {
    const TruthBubble& b = page.truth.bubbles[i];
    ASSERT_EQ(b.radius, 14.0);
    const bool filled = i == 1 || i == 7;
    EXPECT_EQ(b.fill, filled ? 1.0 : 0.0);
    // Probes left, right, above and below each centre. At 14 pixels the outline must be inked, at
    // 18 the paper outside must be clear, and at 11 the interior is inked only on filled bubbles.
    for (int s : {-1, 1}) {
      EXPECT_TRUE(PageInk(bitmap, b.x + 14 * s, b.y)) << b.name;
      EXPECT_TRUE(PageInk(bitmap, b.x, b.y + 14 * s)) << b.name;
      EXPECT_FALSE(PageInk(bitmap, b.x + 18 * s, b.y)) << b.name;
      EXPECT_FALSE(PageInk(bitmap, b.x, b.y + 18 * s)) << b.name;
      EXPECT_EQ(PageInk(bitmap, b.x + 11 * s, b.y), filled) << b.name;
      EXPECT_EQ(PageInk(bitmap, b.x, b.y + 11 * s), filled) << b.name;
    }
    EXPECT_EQ(PageInk(bitmap, b.x, b.y), filled) << b.name;
  }
}

// Every pixel within 12 pixels of a filled bubble's centre must be ink. The count of inked pixels
// is compared with the count of pixels in that disc.
TEST(RenderForm, FilledInteriorIsSolidInk) {
  RenderOptions options;
  options.filled = {0};
  const Page page = RenderForm(SmallLayout(), options);
  const TruthBubble& b = page.truth.bubbles[0];
  int ink = 0;
  int disc = 0;
  for (int dy = -12; dy <= 12; ++dy) {
    for (int dx = -12; dx <= 12; ++dx) {
      if (dx * dx + dy * dy > 144) continue;
      ++disc;
      ink += PageInk(page.bitmap.get(), b.x + dx, b.y + dy) ? 1 : 0;
    }
  }
  EXPECT_EQ(ink, disc);
}

struct PartialCase {
  double share;
};

class PartialFillTest : public ::testing::TestWithParam<PartialCase> {};

// A partial fill must be recorded as the bubble's fill value. It must ink exactly the rounded
// share of the pixels strictly inside radius 13. The leftmost interior column, 12 pixels left of
// the centre, must be among the inked pixels.
TEST_P(PartialFillTest, InksThatShareOfTheInterior) {
  RenderOptions options;
  options.partial = {{2, GetParam().share}};
  const Page page = RenderForm(SmallLayout(), options);
  const TruthBubble& b = page.truth.bubbles[2];
  EXPECT_EQ(b.fill, GetParam().share);
  int interior = 0;
  int ink = 0;
  for (int dy = -13; dy <= 13; ++dy) {
    for (int dx = -13; dx <= 13; ++dx) {
      if (dx * dx + dy * dy >= 169) continue;  // inside the outline's inner edge
      ++interior;
      ink += PageInk(page.bitmap.get(), b.x + dx, b.y + dy) ? 1 : 0;
    }
  }
  // std::lrint rounds to nearest, with ties to even under the default rounding mode.
  EXPECT_EQ(ink, std::lrint(GetParam().share * interior));
  EXPECT_TRUE(PageInk(page.bitmap.get(), b.x - 12, b.y));  // the stroke starts at the left
}

INSTANTIATE_TEST_SUITE_P(Shares, PartialFillTest,
                         ::testing::Values(PartialCase{0.1}, PartialCase{0.3}, PartialCase{0.5},
                                           PartialCase{0.8}));

// A whole-pixel shift must move every truth centre by exactly (7, -4) and every pixel with it.
TEST(RenderForm, ShiftMovesEverythingByWholePixels) {
  RenderOptions shifted;
  shifted.shiftX = 7;
  shifted.shiftY = -4;
  const Page a = RenderForm(SmallLayout(), {});
  const Page b = RenderForm(SmallLayout(), shifted);
  EXPECT_EQ(b.truth.shiftX, 7);
  EXPECT_EQ(b.truth.shiftY, -4);
  for (std::size_t i = 0; i < a.truth.bubbles.size(); ++i) {
    EXPECT_EQ(b.truth.bubbles[i].x, a.truth.bubbles[i].x + 7);
    EXPECT_EQ(b.truth.bubbles[i].y, a.truth.bubbles[i].y - 4);
  }
  // The 600 by 600 page is 2 inches at 300 dpi. The range 10..589 keeps both the shifted and the
  // unshifted probes on the page: x + 7 reaches at most 596, and y - 4 goes no lower than 6.
  for (int y = 10; y < 590; ++y) {
    for (int x = 10; x < 590; ++x) {
      ASSERT_EQ(PageInk(b.bitmap.get(), x + 7, y - 4), PageInk(a.bitmap.get(), x, y))
          << x << "," << y;
    }
  }
}

// Picks the bubble farthest from the page centre, where a 3 degree turn moves a bubble most. It
// checks the bubble's new truth position against the rotation formula and against the chord length
// 2·d·sin(a/2).
TEST(RenderForm, RotationMovesAFarBubbleByTheExpectedAmount) {
  const FormLayout layout = StandardLayout(0);
  RenderOptions turned;
  turned.rotation = 3.0;
  const Page straight = RenderForm(layout, {});
  const Page page = RenderForm(layout, turned);
  EXPECT_EQ(page.truth.rotation, 3.0);
  const double cx = 2550 / 2.0;
  const double cy = 3300 / 2.0;
  std::size_t far = 0;
  double farthest = 0;
  for (std::size_t i = 0; i < straight.truth.bubbles.size(); ++i) {
    const TruthBubble& b = straight.truth.bubbles[i];
    const double d = std::hypot(b.x - cx, b.y - cy);
    if (d > farthest) {
      farthest = d;
      far = i;
    }
  }
  const TruthBubble& before = straight.truth.bubbles[far];
  const TruthBubble& after = page.truth.bubbles[far];
  // Counter-clockwise as seen, with rows counted down the page.
  const double a = 3.0 * kPi / 180.0;
  const double x = before.x - cx;
  const double y = before.y - cy;
  // With y growing downwards, x' = x·cos + y·sin and y' = -x·sin + y·cos. A point right of centre
  // (y = 0) gets y' = -x·sin a, so it moves up the page.
  EXPECT_NEAR(after.x, cx + x * std::cos(a) + y * std::sin(a), 1.0);
  EXPECT_NEAR(after.y, cy - x * std::sin(a) + y * std::cos(a), 1.0);
  const double moved = std::hypot(after.x - before.x, after.y - before.y);
  EXPECT_NEAR(moved, 2 * farthest * std::sin(a / 2), 1.5);
  EXPECT_GT(moved, 50.0);
  // The circle is drawn where the truth puts it, and still round.
  for (int k = 0; k < 8; ++k) {
    const double t = k * kPi / 4;
    EXPECT_TRUE(PageInk(page.bitmap.get(), after.x + static_cast<int>(std::lrint(14 * std::cos(t))),
                        after.y + static_cast<int>(std::lrint(14 * std::sin(t)))));
  }
  EXPECT_FALSE(PageInk(page.bitmap.get(), after.x, after.y));
}

// Noise must depend only on the seed. The same seed must give identical raw bits, padding
// included, and equal truth; another seed must change the bits.
TEST(RenderForm, SameSeedSamePageOtherSeedOtherNoise) {
  RenderOptions options;
  options.noise = 0.01;
  options.seed = 42;
  const Page a = RenderForm(SmallLayout(), options);
  const Page b = RenderForm(SmallLayout(), options);
  options.seed = 43;
  const Page c = RenderForm(SmallLayout(), options);
  // The pitch covers the padded scanline width, so the comparison spans every stored byte.
  const std::size_t size = FreeImage_GetPitch(a.bitmap.get()) * FreeImage_GetHeight(a.bitmap.get());
  const BYTE* bitsA = FreeImage_GetBits(a.bitmap.get());
  EXPECT_TRUE(std::equal(bitsA, bitsA + size, FreeImage_GetBits(b.bitmap.get())));
  EXPECT_FALSE(std::equal(bitsA, bitsA + size, FreeImage_GetBits(c.bitmap.get())));
  EXPECT_EQ(a.truth, b.truth);
}

// An empty 2 inch layout has no shapes, so every inked pixel comes from noise. The inked share of
// the 360000 pixels must be 0.02 ± 0.002.
TEST(RenderForm, NoiseFlipsAboutTheGivenShareOfPixels) {
  FormLayout empty;
  empty.pageWidth = 2;
  empty.pageHeight = 2;
  RenderOptions options;
  options.noise = 0.02;
  const Page page = RenderForm(empty, options);
  int ink = 0;
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 600; ++x) ink += PageInk(page.bitmap.get(), x, y) ? 1 : 0;
  }
  EXPECT_NEAR(ink / 360000.0, 0.02, 0.002);
  // The padding bits beyond the last column stay clear.
  const BYTE* row = FreeImage_GetScanLine(page.bitmap.get(), 0);
  // 600 columns fill 75 bytes exactly. FreeImage pads scanlines to 32 bits, so byte 75 is padding
  // and must hold no stray noise bits.
  EXPECT_EQ(row[75] & 0xFF, 0);  // 600 columns end with byte 74
}

// A zero dpi, a dpi of 5000 or a NaN rotation must each give a page without a bitmap.
TEST(RenderForm, RefusesImpossibleSettings) {
  RenderOptions options;
  options.dpi = 0;
  EXPECT_FALSE(RenderForm(SmallLayout(), options).bitmap);
  options.dpi = 5000;
  EXPECT_FALSE(RenderForm(SmallLayout(), options).bitmap);
  options.dpi = 300;
  options.rotation = std::nan("");
  EXPECT_FALSE(RenderForm(SmallLayout(), options).bitmap);
}

// The chosen set must be repeatable for a given seed and must change with the seed. About 20% of
// 10000 indices must be chosen, within 150. A share of 0 must choose none, and a share of 1 must
// choose all 50.
TEST(RandomFills, DependOnTheSeedAlone) {
  const std::set<int> a = RandomFills(10000, 0.2, 5);
  EXPECT_EQ(a, RandomFills(10000, 0.2, 5));
  EXPECT_NE(a, RandomFills(10000, 0.2, 6));
  EXPECT_NEAR(static_cast<double>(a.size()), 2000.0, 150.0);
  EXPECT_TRUE(RandomFills(50, 0.0, 5).empty());
  EXPECT_EQ(RandomFills(50, 1.0, 5).size(), 50u);
}

// --- the plain reference: every shape tried at every pixel -------------------

double Snap(double pixels) {
  return std::round(pixels * 1e6) / 1e6;
}

struct Frame {
  // Page centre, cosine and sine of the rotation, and the whole-pixel shift.
  double cx, cy, c, s, dx, dy;
};

// Builds the expected ink mask in row-major order. Decorations are tested by mapping each page
// pixel back into the unrotated, unshifted page. Bubbles go the other way: each centre is mapped
// forward and rounded to a whole pixel, and the ring, disc and partial fill are laid out around it
// in plain pixel offsets.
std::vector<bool> ReferencePage(const FormLayout& layout, const RenderOptions& o, int w, int h) {
  std::vector<bool> ink(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), false);
  auto px = [&](double inches) { return Snap(inches * o.dpi); };
  const double angle = o.rotation * kPi / 180.0;
  const Frame f{w / 2.0, h / 2.0, std::cos(angle), std::sin(angle), 1.0 * o.shiftX, 1.0 * o.shiftY};
  auto set = [&](int x, int y) {
    // Shapes may hang off the page; pixels outside it are dropped.
    if (x >= 0 && y >= 0 && x < w && y < h) ink[static_cast<std::size_t>(y * w + x)] = true;
  };
  for (const Decoration& d : layout.decorations) {
    for (const InchRect& r : InkRects(d)) {
      double l = px(r.left), t = px(r.top), rr = px(r.left + r.width), b = px(r.top + r.height);
      // Widens any span narrower than one pixel to exactly one pixel about its middle, so thin or
      // zero-size rectangles still leave ink. Example: 10.2..10.6 becomes 9.9..10.9, which holds
      // pixel 10 when unrotated.
      auto widen = [](double& low, double& high) {
        if (high - low >= 1) return;
        const double middle = (low + high) / 2;
        low = middle - 0.5;
        high = middle + 0.5;
      };
      widen(l, rr);
      widen(t, b);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          // Undoes the shift, then turns the point back by the rotation angle about the centre,
          // the inverse of the forward mapping used for bubble centres. Containment is half-open,
          // so a shared edge belongs to one pixel only.
          const double ux = x - f.dx - f.cx, uy = y - f.dy - f.cy;
          const double u = f.cx + ux * f.c - uy * f.s, v = f.cy + ux * f.s + uy * f.c;
          if (u >= l && u < rr && v >= t && v < b) set(x, y);
        }
      }
    }
  }
  const double radius = px(layout.bubbleRadius);
  // Half the outline width in pixels, never below half a pixel. An outline under one pixel wide
  // thus still gives a ring band of radius ± 0.5.
  const double half = std::max(px(layout.outlineWidth), 1.0) / 2;
  for (std::size_t i = 0; i < layout.bubbles.size(); ++i) {
    const double x = px(layout.bubbles[i].x) - f.cx, y = px(layout.bubbles[i].y) - f.cy;
    const int cx = static_cast<int>(std::lrint(f.cx + x * f.c + y * f.s + f.dx));
    const int cy = static_cast<int>(std::lrint(f.cy - x * f.s + y * f.c + f.dy));
    const auto idx = static_cast<int>(i);
    // A full fill takes precedence over a partial entry for the same bubble.
    const double fill = o.filled.count(idx) ? 1.0 : o.partial.count(idx) ? o.partial.at(idx) : 0;
    // Filled in dx-major order, so the first entries are the leftmost columns, each scanned from
    // top to bottom.
    std::vector<std::pair<int, int>> interior;  // column by column from the left
    // The ±60 pixel window bounds the ring, so radius plus half the outline must stay within 60
    // pixels.
    for (int dx = -60; dx <= 60; ++dx) {
      for (int dy = -60; dy <= 60; ++dy) {
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d <= radius + half && (fill >= 1 || d >= radius - half)) set(cx + dx, cy + dy);
        if (d < radius - half) interior.emplace_back(dx, dy);
      }
    }
    // A full fill has already inked the whole disc in the loop above, so no interior pixels are
    // counted for it.
    const long n = fill >= 1 ? 0 : std::lrint(fill * static_cast<double>(interior.size()));
    for (long k = 0; k < n; ++k) set(cx + interior[k].first, cy + interior[k].second);
  }
  return ink;
}

// Thirty seeded random pages at assorted dpi values, rotations and shifts must match the reference
// pixel for pixel. Bubbles and rectangles may stray past the page edges. Rectangle sizes may be
// zero, which exercises the widening rule.
TEST(RenderForm, MatchesThePlainReferenceOnRandomPages) {
  SeededRandom random(2024);
  const int dpis[] = {72, 100, 150, 200, 300};
  for (int round = 0; round < 30; ++round) {
    FormLayout layout;
    layout.pageWidth = 1.2;
    layout.pageHeight = 0.9;
    RenderOptions o;
    o.dpi = dpis[random.Between(0, 4)];
    for (int i = 0; i < 4; ++i) {
      layout.bubbles.push_back(
          {"B" + std::to_string(i), random.Between(-0.05, 1.25), random.Between(-0.05, 0.95)});
      const InchRect rect{random.Between(-0.1, 1.0), random.Between(-0.1, 0.8),
                          random.Between(0.0, 0.5), random.Between(0.0, 0.2)};
      const bool frame = random.Uniform() < 0.5;
      layout.decorations.push_back(
          {frame ? Decoration::Kind::kFrame : Decoration::Kind::kBar, rect, 2.0 / 300});
      if (random.Uniform() < 0.3) o.filled.insert(i);
      if (random.Uniform() < 0.3) o.partial[i] = random.Uniform();
    }
    o.rotation = random.Uniform() < 0.5 ? 0.0 : random.Between(-12.0, 12.0);
    o.shiftX = random.Between(-20, 20);
    o.shiftY = random.Between(-20, 20);
    const Page page = RenderForm(layout, o);
    ASSERT_TRUE(page.bitmap);
    const int w = static_cast<int>(FreeImage_GetWidth(page.bitmap.get()));
    const int h = static_cast<int>(FreeImage_GetHeight(page.bitmap.get()));
    const std::vector<bool> expected = ReferencePage(layout, o, w, h);
    int differences = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        differences +=
            PageInk(page.bitmap.get(), x, y) != expected[static_cast<std::size_t>(y * w + x)];
      }
    }
    ASSERT_EQ(differences, 0) << "round " << round << " dpi " << o.dpi << " rotation "
                              << o.rotation;
  }
}

// --- saving ------------------------------------------------------------------

// The value of a TIFF tag in the first directory, or -1.
long TiffTag(const std::filesystem::path& path, unsigned tag) {
  // Reads the whole file. The byte order comes from the first byte: 'I' means little-endian,
  // anything else big-endian. The first directory offset sits at byte 4.
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
  if (b.size() < 8) return -1;
  const bool little = b[0] == 'I';
  auto u16 = [&](std::size_t at) {
    // Example: the little-endian bytes 0x04 0x00 give 4.
    return little ? b[at] | b[at + 1] << 8 : b[at] << 8 | b[at + 1];
  };
  auto u32 = [&](std::size_t at) {
    return little
               ? static_cast<unsigned long>(u16(at)) | static_cast<unsigned long>(u16(at + 2)) << 16
               : static_cast<unsigned long>(u16(at)) << 16 |
                     static_cast<unsigned long>(u16(at + 2));
  };
  // Each directory starts with a two-byte entry count. The 12-byte entries follow, and each holds
  // its tag in its first two bytes.
  const std::size_t ifd = u32(4);
  const int count = u16(ifd);
  for (int i = 0; i < count; ++i) {
    const std::size_t entry = ifd + 2 + 12 * static_cast<std::size_t>(i);
    // Reads only the first SHORT at the entry's value field, at offset 8. That holds for
    // single-SHORT values, which are stored inline.
    if (static_cast<unsigned>(u16(entry)) == tag) return u16(entry + 8);  // SHORT values
  }
  return -1;
}

struct FormatCase {
  // Extension given to the saved file, which selects the format.
  const char* ext;
  FREE_IMAGE_FORMAT format;
  // Bits per pixel expected after loading the file back.
  unsigned bpp;
  // Whether the saved file must keep the 300 dpi resolution.
  bool keepsResolution;
  int mostDifferences;  // pixels that may change: JPEG is lossy even at its best
};

class SavePageTest : public ::testing::TestWithParam<FormatCase> {};

// Ink as the saved file means it: TIFF min-is-white bits, BMP clear bits on a
// black-first palette, grey levels below the middle for the others.
bool SavedInk(FIBITMAP* image, const FormatCase& format, int x, int y) {
  // FreeImage stores scanline 0 at the bottom, so page row y is read from height - 1 - y.
  const int row = static_cast<int>(FreeImage_GetHeight(image)) - 1 - y;
  const BYTE* line = FreeImage_GetScanLine(image, row);
  if (format.bpp == 1) {
    // One-bit rows pack eight columns per byte, most significant bit first. Example: x = 10 reads
    // byte 1 with mask 0x20.
    const bool bit = (line[x >> 3] & (0x80u >> (x & 7))) != 0;
    return format.format == FIF_BMP ? !bit : bit;
  }
  // Eight-bit images index the palette; a green level below 128 counts as ink.
  return FreeImage_GetPalette(image)[line[x]].rgbGreen < 128;
}

// Renders a page with bubble 0 filled and bubble 1 half filled, saves it and loads it back in the
// expected format. Then it checks size, depth, resolution and format-specific polarity. It allows
// at most the case's number of differing pixels, requires the filled centre to be ink and requires
// paper near the corner.
TEST_P(SavePageTest, RoundTripsWithResolutionAndPolarity) {
  const FormatCase& format = GetParam();
  RenderOptions options;
  options.filled = {0};
  options.partial = {{1, 0.5}};
  const Page page = RenderForm(SmallLayout(), options);
  const ScratchFolder folder;
  const std::filesystem::path path = folder.path() / (std::string("page") + format.ext);
  std::string reason;
  ASSERT_TRUE(SavePage(page.bitmap.get(), path.string(), &reason)) << reason;

  const FiBitmap loaded = LoadBitmapAs(path.string(), format.format);
  ASSERT_TRUE(loaded);
  FIBITMAP* image = loaded.get();
  EXPECT_EQ(FreeImage_GetFileType(path.string().c_str(), 0), format.format);
  // The small layout is 2 inches square, 600 pixels at 300 dpi.
  ASSERT_EQ(FreeImage_GetWidth(image), 600u);
  ASSERT_EQ(FreeImage_GetHeight(image), 600u);
  ASSERT_EQ(FreeImage_GetBPP(image), format.bpp);
  if (format.keepsResolution) {
    EXPECT_EQ(FreeImage_GetDotsPerMeterX(image), 11811u);
    EXPECT_EQ(FreeImage_GetDotsPerMeterY(image), 11811u);
  }
  if (format.format == FIF_TIFF) {
    EXPECT_EQ(FreeImage_GetColorType(image), FIC_MINISWHITE);
    EXPECT_EQ(TiffTag(path, 259), 4);  // CCITT Group 4
    EXPECT_EQ(TiffTag(path, 262), 0);  // min-is-white
  }
  // The BMP palette must start with black, which is why SavedInk reads a clear BMP bit as ink.
  if (format.format == FIF_BMP) EXPECT_EQ(FreeImage_GetPalette(image)[0].rgbGreen, 0);
  int differences = 0;
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 600; ++x) {
      differences += SavedInk(image, format, x, y) != PageInk(page.bitmap.get(), x, y);
    }
  }
  EXPECT_LE(differences, format.mostDifferences);
  const TruthBubble& filled = page.truth.bubbles[0];
  EXPECT_TRUE(SavedInk(image, format, filled.x, filled.y));
  EXPECT_FALSE(SavedInk(image, format, 5, 5));
}

INSTANTIATE_TEST_SUITE_P(Formats, SavePageTest,
                         ::testing::Values(FormatCase{".tif", FIF_TIFF, 1, true, 0},
                                           FormatCase{".bmp", FIF_BMP, 1, true, 0},
                                           FormatCase{".png", FIF_PNG, 8, true, 0},
                                           FormatCase{".jpg", FIF_JPEG, 8, true, 40},
                                           FormatCase{".gif", FIF_GIF, 8, false, 0}),
                         [](const auto& info) { return std::string(info.param.ext + 1); });

// An extension that is not accepted (.tiff) must be refused with a reason naming it. A null page
// must be refused, and so must a folder that does not exist, where no reason pointer is passed. An
// upper-case .TIF must be accepted.
TEST(SavePage, RefusesUnknownExtensionsAndMissingPages) {
  const Page page = RenderForm(SmallLayout(), {});
  const ScratchFolder scratch;
  const std::filesystem::path& folder = scratch.path();
  std::string reason;
  EXPECT_FALSE(SavePage(page.bitmap.get(), (folder / "page.tiff").string(), &reason));
  EXPECT_NE(reason.find(".tiff"), std::string::npos);
  EXPECT_FALSE(SavePage(nullptr, (folder / "page.tif").string(), &reason));
  EXPECT_FALSE(SavePage(page.bitmap.get(), (folder / "no-such-folder" / "p.tif").string()));
  EXPECT_TRUE(SavePage(page.bitmap.get(), (folder / "PAGE.TIF").string()));
}

// 300 / 0.0254 ≈ 11811.02 and 200 / 0.0254 ≈ 7874.02, so both truncate or round to the values
// checked; zero dpi gives zero.
TEST(DotsPerMetre, MatchesCommonResolutions) {
  EXPECT_EQ(DotsPerMetre(300), 11811u);
  EXPECT_EQ(DotsPerMetre(200), 7874u);
  EXPECT_EQ(DotsPerMetre(0), 0u);
}

// --- ground truth files ------------------------------------------------------

TEST(GroundTruth, WriteThenReadGivesTheSameRecord) {
  GroundTruth truth;
  truth.layout = "answers-200";
  truth.dpi = 200;
  truth.width = 1700;
  truth.height = 2200;
  truth.shiftX = -3;
  truth.shiftY = 12;
  truth.rotation = -1.25;
  truth.bubbles = {{"Q1A", 260, 520, 28.0 / 3.0, 0},
                   {"Q1B", 330, 519, 28.0 / 3.0, 1},
                   {"ID3-7", 12, 7, 14, 0.3}};
  const ScratchFolder folder;
  const std::filesystem::path path = folder.path() / "page.truth";
  ASSERT_TRUE(WriteGroundTruth(truth, path.string()));
  const std::optional<GroundTruth> read = ReadGroundTruth(path.string());
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, truth);

  std::ifstream in(path);
  std::string header, first, third;
  std::getline(in, header);
  std::getline(in, first);
  // The third bubble sits on the file's fourth line; this second read replaces the first bubble's
  // line.
  std::getline(in, third);
  std::getline(in, third);
  EXPECT_EQ(header,
            "markwise-formgen-truth layout answers-200 dpi 200 size 1700 2200 shift -3 12 "
            "rotate -1.25");
  EXPECT_EQ(third, "ID3-7 12 7 14 0.3");
}

// Truth from a real render, with a partial fill and a fractional rotation, must compare equal
// after the file. So every number must be written with enough precision to read back exactly.
TEST(GroundTruth, RenderedTruthSurvivesTheFile) {
  RenderOptions options;
  options.partial = {{1, 0.3}};
  options.rotation = 0.7;
  const Page page = RenderForm(StandardLayout(2), options);
  const ScratchFolder folder;
  const std::filesystem::path path = folder.path() / "page.truth";
  ASSERT_TRUE(WriteGroundTruth(page.truth, path.string()));
  EXPECT_EQ(ReadGroundTruth(path.string()), page.truth);
}

struct BadTruthCase {
  const char* name;
  const char* text;
};

class BadTruthTest : public ::testing::TestWithParam<BadTruthCase> {};

// Writes the case's text as a truth file and expects the read to give no value.
TEST_P(BadTruthTest, IsRefused) {
  const ScratchFolder folder;
  const std::filesystem::path path = folder.path() / "bad.truth";
  std::ofstream(path) << GetParam().text;
  EXPECT_FALSE(ReadGroundTruth(path.string()).has_value());
}

// The cases cover an empty file, a missing header, a non-number after a header key, a bubble line
// with too few or too many fields, and text in a numeric field.
INSTANTIATE_TEST_SUITE_P(
    Files, BadTruthTest,
    ::testing::Values(BadTruthCase{"Empty", ""}, BadTruthCase{"NoHeader", "Q1A 1 2 14 0\n"},
                      BadTruthCase{"BadNumber", "markwise-formgen-truth dpi x\n"},
                      BadTruthCase{"ShortLine", "markwise-formgen-truth dpi 300\nQ1A 1 2 14\n"},
                      BadTruthCase{"LongLine", "markwise-formgen-truth dpi 300\nQ1A 1 2 14 0 9\n"},
                      BadTruthCase{"TextForNumber", "markwise-formgen-truth\nQ1A 1 two 14 0\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A bubble name containing a blank must make the write fail, since fields in a line are separated
// by spaces. Reading a file that does not exist must give no value.
TEST(GroundTruth, NamesWithBlanksAreNotWritten) {
  GroundTruth truth;
  truth.layout = "small";
  truth.bubbles = {{"Q 1", 1, 1, 14, 0}};
  const ScratchFolder folder;
  EXPECT_FALSE(WriteGroundTruth(truth, folder.File("x.truth")));
  EXPECT_FALSE(ReadGroundTruth(folder.File("missing.truth")).has_value());
}

}  // namespace
}  // namespace markwise::formgen

namespace markwise::formgen {
namespace {

struct WarpCase {
  SheetWarp warp;
  const char* name;
};

// Lets gtest print a warp case by its name.
std::ostream& operator<<(std::ostream& out, const WarpCase& c) {
  return out << c.name;
}

class SheetWarpTest : public ::testing::TestWithParam<WarpCase> {};

// The warped raster holds each bubble's ring where the truth puts it, at the
// scaled radius, with a white centre.
TEST_P(SheetWarpTest, RingsLieWhereTheTruthSays) {
  const SheetWarp warp = GetParam().warp;
  RenderOptions options;
  options.dpi = 150;
  options.shiftX = 20;
  options.warp = warp;
  const Page page = RenderForm(SmallLayout(), options);
  ASSERT_TRUE(page.bitmap);
  // The page is square: a turn keeps its size.
  EXPECT_EQ(static_cast<int>(FreeImage_GetWidth(page.bitmap.get())), 300);
  EXPECT_EQ(page.truth.width, 300);
  EXPECT_EQ(page.truth.shiftX, 20);
  // Same options with the warp reset to its default, giving the unwarped radii to compare against.
  const Page straight = RenderForm(SmallLayout(), [&] {
    RenderOptions plain = options;
    plain.warp = {};
    return plain;
  }());
  for (std::size_t i = 0; i < page.truth.bubbles.size(); ++i) {
    const TruthBubble& b = page.truth.bubbles[i];
    EXPECT_NEAR(b.radius, straight.truth.bubbles[i].radius * std::sqrt(warp.scaleX * warp.scaleY),
                1e-9);
    EXPECT_FALSE(PageInk(page.bitmap.get(), b.x, b.y));
    // A centre rounded to whole pixels may put the one-pixel outline a pixel
    // off the truth's radius.
    int onRing = 0;
    // Probes sixteen directions, 22.5 degrees apart, each at the truth radius and one pixel either
    // side.
    for (int k = 0; k < 16; ++k) {
      const double t = k * kPi / 8;
      bool ink = false;
      for (const double r : {b.radius - 1, b.radius, b.radius + 1}) {
        ink = ink || PageInk(page.bitmap.get(), b.x + static_cast<int>(std::lrint(r * std::cos(t))),
                             b.y + static_cast<int>(std::lrint(r * std::sin(t))));
      }
      onRing += ink ? 1 : 0;
    }
    // A tilted one-pixel outline may lose a pixel where it runs diagonally.
    EXPECT_GE(onRing, 14) << GetParam().name << " bubble " << i;
  }
}

// The cases cover no warp, a nonzero first field, unequal scales, and turns of 90, 180 and 270
// degrees combined with other settings.
INSTANTIATE_TEST_SUITE_P(Warps, SheetWarpTest,
                         ::testing::Values(WarpCase{{0, 1, 1, 0}, "none"},
                                           WarpCase{{4, 1, 1, 0}, "tilt 4"},
                                           WarpCase{{0, 0.9, 1.1, 0}, "scale apart"},
                                           WarpCase{{-5, 1.05, 1.05, 90}, "turn 90"},
                                           WarpCase{{0, 1, 1, 180}, "turn 180"},
                                           WarpCase{{2, 0.95, 0.97, 270}, "turn 270"}));

// After a quarter turn the new x is the old y, and the new y is width - 1 - old x. Example: bubble
// A at about (75, 75) on the 300-pixel page moves to about (75, 224). A 45 degree turn must be
// refused, and so must a quarter turn at 700 dpi.
TEST(SheetWarp, AQuarterTurnMovesTheFirstBubbleToTheLeftEdgeAndBottom) {
  RenderOptions options;
  options.dpi = 150;
  const Page upright = RenderForm(SmallLayout(), options);
  options.warp.turn = 90;  // counter-clockwise: the top edge goes to the left
  const Page turned = RenderForm(SmallLayout(), options);
  const TruthBubble& before = upright.truth.bubbles[0];
  const TruthBubble& after = turned.truth.bubbles[0];
  EXPECT_NEAR(after.x, before.y, 1);
  EXPECT_NEAR(after.y, upright.truth.width - 1 - before.x, 1);
  options.warp = {0, 1, 1, 45};
  EXPECT_FALSE(RenderForm(SmallLayout(), options).bitmap);
  options.warp = {0, 1, 1, 90};
  options.dpi = 700;
  EXPECT_FALSE(RenderForm(SmallLayout(), options).bitmap);
}

}  // namespace
}  // namespace markwise::formgen
