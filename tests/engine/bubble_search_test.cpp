/*
 * Tests the search that moves an expected bubble circle over a walk of offsets, plus its parts.
 * RingWalk gives the offsets, ring by ring out from the centre. RingFound decides whether a ring
 * count is enough. ExpectedCircleOf and ScaleOf turn profile coordinates into page pixels.
 * OuterBandInk and RingStandsOut measure the ink just outside a ring. Each check compares a fast
 * routine with a plainly written one, run over random pages.
 */
#include "engine/analysis/bubble_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <vector>

#include "drawn_page.h"
#include "engine/analysis/numeric.h"
#include "engine/analysis/ring_contrast.h"
#include "engine/analysis/ring_count.h"

namespace markwise {
namespace {

TEST(RingWalkTest, FirstRingGoesUpRightDownLeftAndBackToItsStart) {
  // The walk opens with the centre and then goes once round ring 1. The ring's start (-1, 0) is
  // repeated at its end, giving nine entries.
  const std::vector<Shift> walk = RingWalk(1);
  const std::vector<Shift> expected = {{0, 0}, {-1, 0}, {-1, 1}, {0, 1},   {1, 1},
                                       {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}};
  EXPECT_EQ(walk, expected);
}

TEST(RingWalkTest, EveryRingHoldsItsWholeBorderAndStartsAndEndsLeftOfCentre) {
  const std::vector<Shift> walk = RingWalk(kSearchRange);
  // One centre plus 8k+1 entries for each ring k comes to 1 + 4K(K+1) + K. That equals 2626 only
  // when K = 25.
  ASSERT_EQ(walk.size(), 2626u);
  std::size_t at = 1;
  for (int k = 1; k <= kSearchRange; ++k) {
    const std::size_t length = static_cast<std::size_t>(8 * k + 1);
    EXPECT_EQ(walk[at], (Shift{static_cast<std::int16_t>(-k), 0})) << k;
    EXPECT_EQ(walk[at + length - 1], (Shift{static_cast<std::int16_t>(-k), 0})) << k;
    // The ring's square has 8k border cells. There are 8k+1 entries, all at distance k, and 8k
    // distinct cells are marked. So exactly one cell is visited twice: the start, repeated at the
    // end.
    std::vector<bool> seen(static_cast<std::size_t>((2 * k + 1) * (2 * k + 1)), false);
    for (std::size_t i = at; i < at + length; ++i) {
      ASSERT_EQ(std::max(std::abs(walk[i].x), std::abs(walk[i].y)), k);
      seen[static_cast<std::size_t>((walk[i].y + k) * (2 * k + 1) + walk[i].x + k)] = true;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 8 * k) << k;
    at += length;
  }
}

// One row of the ratio table: a ring count, the ring's length, and whether the ring counts as
// found.
struct RatioCase {
  std::int32_t count;
  std::int16_t ringLength;
  bool found;
};
class RingFoundTest : public ::testing::TestWithParam<RatioCase> {};

// The comparison is strict. Counts at exactly seven tenths, such as 35/50 and 7/10, are rejected,
// and so is any length of zero or below.
TEST_P(RingFoundTest, ComparesTheSinglePrecisionRatioWithSevenTenths) {
  EXPECT_EQ(RingFound(GetParam().count, GetParam().ringLength), GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(Ratios, RingFoundTest,
                         ::testing::Values(RatioCase{62, 88, true}, RatioCase{61, 88, false},
                                           RatioCase{88, 88, true}, RatioCase{120, 88, true},
                                           // 0.7 in single precision lies below 0.7
                                           RatioCase{35, 50, false}, RatioCase{36, 50, true},
                                           RatioCase{7, 10, false}, RatioCase{0, 0, false},
                                           RatioCase{5, 0, false}, RatioCase{5, -3, false}));

TEST(RingFoundTest, AcceptsExactlyTheCountsAboveSeventyPerCent) {
  for (std::int16_t length = 1; length < 3000; ++length) {
    for (std::int32_t count = 0; count <= 2 * length; ++count) {
      // This is the same rule in integers. For example, 62/88 passes because 620 > 616, and 61/88
      // fails because 610 < 616.
      ASSERT_EQ(RingFound(count, length), 10 * count > 7 * length) << count << "/" << length;
    }
  }
}

TEST(SearchedRingLengthTest, FollowsTheSearchedRadius) {
  OmrBubble bubble = drawn::Bubble("a", 300, 150, 14);
  // Away from these cases, the length is the circumference 2π·r rounded. For radius 14, 87.96
  // rounds to 88.
  EXPECT_EQ(SearchedRingLength(bubble, 14, 1.0f), 88);
  EXPECT_EQ(SearchedRingLength(bubble, 9, 2.0f / 3.0f), 57);  // round(56.55)
  EXPECT_EQ(SearchedRingLength(bubble, 21, 1.5f), 132);       // round(131.95)
  // At the bubble's own size and scale 1, the stored length is used even when it is 0.
  bubble.RingLength = 0;  // at its own size the stored length stands, as it always did
  EXPECT_EQ(SearchedRingLength(bubble, 14, 1.0f), 0);
  OmrBubble shaped = drawn::Bubble("b", 10, 40, 30);
  shaped.B = 20;
  shaped.RingLength = RingLengthOf(shaped);
  ASSERT_EQ(shaped.RingLength, 76);
  // A bubble with B set keeps its stored length of 76 at scale 1. At scale 0.5 that length is
  // halved to 38.
  EXPECT_EQ(SearchedRingLength(shaped, 15, 0.5f), 38);
  EXPECT_EQ(SearchedRingLength(shaped, 30, 1.0f), 76);
}

TEST(ExpectedCircleTest, ScalesProfilePixelsToThePageAndCountsRowsFromTheBottom) {
  const OmrBubble bubble = drawn::Bubble("a", 300, 150, 15);
  // Rows are counted from the bottom, so y 150 on a page of height 1000 gives row 850. The length
  // 94 is 2π·15 = 94.25 rounded.
  const ExpectedCircle same = ExpectedCircleOf(bubble, {}, 1000);
  EXPECT_EQ(same.cx, 300);
  EXPECT_EQ(same.cy, 850);
  EXPECT_EQ(same.r, 15);
  EXPECT_EQ(same.ringLength, 94);
  const PageScale twoThirds{200.0f / 300.0f, 200.0f / 300.0f};
  // At two thirds, x 300 becomes 200, row 1000 − 100 = 900, radius 10, and length round(62.83) =
  // 63.
  const ExpectedCircle scaled = ExpectedCircleOf(bubble, twoThirds, 1000);
  EXPECT_EQ(scaled.cx, 200);
  EXPECT_EQ(scaled.cy, 900);
  EXPECT_EQ(scaled.r, 10);
  EXPECT_EQ(scaled.ringLength, 63);
  // A bubble above the page top, at 1000 − 1200 = −200, is clamped to row 0.
  EXPECT_EQ(ExpectedCircleOf(drawn::Bubble("low", 5, 1200, 10), {}, 1000).cy, 0);
}

TEST(PageScaleTest, IsOneWhereEitherResolutionIsUnknown) {
  Profile profile = drawn::MakeProfile("p", {}, 300);
  BilevelImage page = BilevelImage::Blank(10, 10, 200, 150);
  // Each scale is the page resolution over the profile's: 200/300 across, and 150/300 = 0.5 down.
  EXPECT_EQ(ScaleOf(page, profile).x, 200.0f / 300.0f);
  EXPECT_EQ(ScaleOf(page, profile).y, 0.5f);
  // A resolution of zero or below on either side makes that axis scale 1.
  page.dpiX = 0;
  EXPECT_EQ(ScaleOf(page, profile).x, 1.0f);
  profile.DPI_Y = -5;
  EXPECT_EQ(ScaleOf(page, profile).y, 1.0f);
}

// The band outside a ring as plainly written: every pixel of the square
// around the true centre, its rounded distance taken literally.
BandInk PlainBand(const BilevelImage& page, int cx, int cy, int r,
                  const std::vector<NearbyDisc>& nearby) {
  BandInk band;
  const int reach = r + 4;
  for (int dy = -reach; dy <= reach; ++dy) {
    for (int dx = -reach; dx <= reach; ++dx) {
      const int x = cx + dx, y = cy + dy;
      if (x < 0 || y < 0 || x >= page.width || y >= page.height) continue;
      // Distances are rounded half to even before the band test. This keeps pixels whose distance
      // rounds into r+2 .. r+4.
      const double d = RoundHalfEven(std::hypot(dx, dy));
      if (d < r + 2 || d > r + 4) continue;
      bool covered = false;
      for (const NearbyDisc& n : nearby) {
        // A nearby disc is given relative to this centre. It removes pixels whose rounded distance
        // from it is within its radius plus one.
        covered = covered || RoundHalfEven(std::hypot(dx - n.dx, dy - n.dy)) <= n.r + 1;
      }
      if (covered) continue;
      ++band.pixels;
      band.ink += page.Ink(x, y) ? 1 : 0;
    }
  }
  return band;
}

// The search as plainly written: a ring count at every offset in walk order,
// kept where at most 30 % of the band outside is ink.
std::optional<Shift> PlainSearch(const BilevelImage& page, const ExpectedCircle& circle,
                                 const std::vector<NearbyDisc>& nearby = {}) {
  // Offsets are tried in walk order, so the first success closest to the centre in that order
  // wins.
  for (const Shift& offset : RingWalk(kSearchRange)) {
    const int x = circle.cx + offset.x, y = circle.cy + offset.y;
    const std::int32_t count = RingCount(x, y, circle.r, page);
    if (!RingFound(count, circle.ringLength)) continue;
    const BandInk band = PlainBand(page, x, y, circle.r, nearby);
    // At most 30 % ink passes; for example, 9 ink pixels out of 30 passes. A band with no pixels
    // at all, such as one fully off the page, also passes, since 0 ≤ 0.
    if (band.ink * 10 <= band.pixels * 3) return offset;
  }
  return std::nullopt;
}

// Radii up to 30 take both ways of counting: rows of the band within one
// word up to a reach of 28, runs beyond.
TEST(RingContrastTest, TheBandMatchesThePlainCountAnywhere) {
  std::mt19937 random(977);
  BilevelImage page = BilevelImage::Blank(131, 97);
  // The centres run up to 8 pixels past each edge so the clipping is exercised. Radius 0 is
  // included.
  std::uniform_int_distribution<int> x(-8, 139), y(-8, 105), radius(0, 30), offset(-30, 30);
  std::bernoulli_distribution ink(0.3);
  for (int py = 0; py < page.height; ++py) {
    for (int px = 0; px < page.width; ++px) page.SetInk(px, py, ink(random));
  }
  for (int i = 0; i < 3000; ++i) {
    std::vector<NearbyDisc> nearby;
    // Each case gets zero, one or two nearby discs, cycling through those counts.
    for (int n = 0; n < i % 3; ++n)
      nearby.push_back({offset(random), offset(random), radius(random)});
    const int cx = x(random), cy = y(random), r = radius(random);
    const BandInk fast = OuterBandInk(page, cx, cy, r, nearby);
    const BandInk plain = PlainBand(page, cx, cy, r, nearby);
    ASSERT_EQ(fast.ink, plain.ink) << cx << "," << cy << " r " << r;
    ASSERT_EQ(fast.pixels, plain.pixels) << cx << "," << cy << " r " << r;
    // RingStandsOut must reach the same pass or fail as the 30 % rule on the plain band.
    ASSERT_EQ(RingStandsOut(page, cx, cy, BandShapeOf(r, nearby)),
              plain.ink * 10 <= plain.pixels * 3)
        << cx << "," << cy << " r " << r;
  }
}

// Circles, discs, arcs and speckle, partly over the edges.
BilevelImage RandomPage(std::mt19937& random) {
  BilevelImage page = BilevelImage::Blank(181, 163);
  std::uniform_int_distribution<int> x(-10, 190), y(-10, 172), radius(2, 18), kind(0, 5);
  for (int i = 0; i < 14; ++i) {
    const int r = radius(random);
    switch (kind(random)) {
      case 0:
        drawn::FillDisc(page, x(random), y(random), r);
        break;
      // A bite of radius r/2 is cut into the circle at its right-hand point, leaving a partial
      // ring.
      case 1: {  // an arc: a circle with a white bite
        const int cx = x(random), cy = y(random);
        drawn::DrawCircle(page, cx, cy, r);
        drawn::FillDisc(page, cx + r, cy, r / 2.0);
        for (int px = cx; px <= cx + 2 * r; ++px) {
          for (int py = cy - r; py <= cy + r; ++py) {
            if (px >= 0 && py >= 0 && px < page.width && py < page.height &&
                std::hypot(px - cx - r, py - cy) <= r / 2.0) {
              page.SetInk(px, py, false);
            }
          }
        }
        break;
      }
      default:
        // Odd shapes get a centre half a pixel off the grid.
        drawn::DrawCircle(page, x(random) + 0.5 * (i % 2), y(random), r);
    }
  }
  std::uniform_int_distribution<int> px(0, page.width - 1), py(0, page.height - 1);
  // Scattered single ink pixels, so the bands see speckle.
  for (int i = 0; i < 900; ++i) page.SetInk(px(random), py(random), true);
  return page;
}

TEST(BubbleSearchTest, FindsWhatARingCountAtEveryOffsetFinds) {
  std::mt19937 random(20240611);
  int found = 0, searched = 0;
  for (int pageNumber = 0; pageNumber < 8; ++pageNumber) {
    const BilevelImage page = RandomPage(random);
    // One BubbleSearch per page serves every circle searched on it.
    BubbleSearch search(page);
    std::uniform_int_distribution<int> x(-30, 210), y(-30, 190), radius(0, 20), shorten(0, 45);
    for (int i = 0; i < 25; ++i) {
      ExpectedCircle circle;
      circle.cx = x(random);
      circle.cy = y(random);
      circle.r = radius(random);
      OmrBubble bubble = drawn::Bubble("b", 0, 0, circle.r);
      // Shorter lengths make partial rings count, so that found and missed mix.
      circle.ringLength =
          static_cast<std::int16_t>(bubble.RingLength - bubble.RingLength * shorten(random) / 100);
      // Now and then a neighbour whose disc the band leaves out.
      std::vector<NearbyDisc> nearby;
      // The neighbour sits r+6 to the right and 3 down, with the same radius, so its disc overlaps
      // the band.
      if (i % 3 == 1) nearby.push_back({circle.r + 6, 3, circle.r});
      const auto expected = PlainSearch(page, circle, nearby);
      ASSERT_EQ(search.Find(circle, nearby), expected)
          << "page " << pageNumber << " centre " << circle.cx << "," << circle.cy << " r "
          << circle.r << " length " << circle.ringLength;
      found += expected ? 1 : 0;
      ++searched;
    }
  }
  // The random cases must include both found and missed circles, with found above a tenth, or the
  // comparison proves little.
  EXPECT_GT(found, searched / 10);
  EXPECT_LT(found, searched);
}

TEST(BubbleSearchTest, FindsAShiftedCircleAtItsShift) {
  BilevelImage page = BilevelImage::Blank(200, 200);
  drawn::DrawCircle(page, 100 + 4, 100 - 3, 10);
  BubbleSearch search(page);
  const ExpectedCircle circle{100, 100, 10, 63};
  // The returned shift is the offset from the expected centre to where the circle really is.
  EXPECT_EQ(search.Find(circle), (Shift{4, -3}));
  // A ring length of 0 never passes RingFound, so nothing is found.
  EXPECT_EQ(search.Find({100, 100, 10, 0}), std::nullopt);
  EXPECT_EQ(search.Find({400, 400, 10, 63}), std::nullopt);  // off the page
}

}  // namespace
}  // namespace markwise
