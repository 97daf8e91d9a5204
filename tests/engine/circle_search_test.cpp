#include "engine/analysis/circle_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <tuple>
#include <vector>

#include "engine/analysis/bubble_detection.h"
#include "engine/drawn_shapes.h"
#include "engine/plain_detection.h"

namespace markwise {
namespace {

// A circle of the given radius with parts of its outline missing, so that its
// hit count lands anywhere around the mark of 100.
void PartialCircle(BilevelImage& page, std::mt19937& rng, std::int32_t cx, std::int32_t cy,
                   std::int32_t r, std::int32_t width) {
  std::uniform_int_distribution<int> sectors(6, 24);
  std::bernoulli_distribution keep(0.75);
  const int n = sectors(rng);
  std::vector<bool> kept(static_cast<std::size_t>(n));
  for (std::size_t s = 0; s < kept.size(); ++s) kept[s] = keep(rng);
  BilevelImage ring = BilevelImage::Blank(page.width, page.height);
  Outline(ring, cx, cy, r, r + width - 1);
  for (std::int32_t y = cy - r - width; y <= cy + r + width; ++y) {
    for (std::int32_t x = cx - r - width; x <= cx + r + width; ++x) {
      if (x < 0 || y < 0 || x >= page.width || y >= page.height || !ring.Ink(x, y)) continue;
      const double turn = (std::atan2(y - cy, x - cx) + std::numbers::pi) / (2 * std::numbers::pi);
      const auto sector =
          std::min<std::size_t>(static_cast<std::size_t>(turn * n), kept.size() - 1);
      if (kept[sector]) Put(page, x, y);
    }
  }
}

// A form-like page: circles near the searched radius, whole or broken, some
// with marks or text inside, crossing lines and frames, and loose specks.
BilevelImage RandomForm(std::mt19937& rng, std::int16_t verariZize) {
  std::uniform_int_distribution<std::int32_t> width(150, 260), height(140, 230);
  BilevelImage page = BilevelImage::Blank(width(rng), height(rng));
  std::uniform_int_distribution<std::int32_t> cx(10, page.width - 10), cy(10, page.height - 10);
  std::uniform_int_distribution<std::int32_t> radius(verariZize - 3, verariZize + 3);
  std::uniform_int_distribution<std::int32_t> stroke(1, 3), shape(0, 9);
  for (int i = 0; i < 18; ++i) {
    const std::int32_t x = cx(rng), y = cy(rng), r = radius(rng);
    switch (shape(rng)) {
      case 0:
        Disc(page, x, y, std::max(1, r - 3 - stroke(rng)));
        [[fallthrough]];
      case 1:
      case 2:
      case 3:
        Outline(page, x, y, r, r + stroke(rng) - 1);
        break;
      case 4:
      case 5:
      case 6:
        PartialCircle(page, rng, x, y, r, stroke(rng));
        break;
      case 7:
        Box(page, x, y, x + 3 * r, y + stroke(rng) - 1);
        break;
      case 8:
        Frame(page, x, y, x + 2 * r + 7, y + 2 * r + 5, stroke(rng));
        break;
      default:
        Outline(page, x, y, r, r);
        Box(page, x - 2, y - 3, x + 1, y + 4);  // a letter inside
        break;
    }
  }
  std::bernoulli_distribution speck(0.01);
  for (std::int32_t y = 0; y < page.height; ++y) {
    for (std::int32_t x = 0; x < page.width; ++x) {
      if (speck(rng)) Put(page, x, y);
    }
  }
  return page;
}

TEST(CircleSearchTest, MatchesThePlainSearchOnRandomForms) {
  std::mt19937 rng(31337);
  // The settings' range, and beyond it both ways (sample points then read
  // with bounds checks, rings of negative radius count nothing).
  const std::int16_t sizes[] = {3, 6, 9, 12, 14, 15, 18, 21, 24, 27, 30};
  std::size_t candidatesSeen = 0, bubblesSeen = 0;
  for (int round = 0; round < 4; ++round) {
    for (const std::int16_t v : sizes) {
      if (round > 0 && v > 24) continue;  // slow to check, once is enough
      const BilevelImage page = RandomForm(rng, v);
      PlainGrid plain(page);
      InkGrid fast(page);
      PlainBridgeGaps(plain);
      BridgeGaps(fast);
      ASSERT_TRUE(SamePixels(fast, plain.page));
      const std::vector<CircleCandidate> expected = PlainSearch(plain, v);
      std::vector<CircleCandidate> found = SearchCircles(fast, v);
      ASSERT_EQ(found, expected) << "radius " << v << " round " << round;
      std::vector<CircleCandidate> merged = expected;
      PlainMerge(merged);
      MergeCandidates(found);
      ASSERT_EQ(found, merged);
      ASSERT_EQ(AcceptCandidates(found), PlainAccept(merged));
      candidatesSeen += expected.size();
      bubblesSeen += PlainAccept(merged).size();
    }
  }
  // The forms are only a test when they yield plenty of finds.
  EXPECT_GT(candidatesSeen, 300u) << candidatesSeen;
  EXPECT_GT(bubblesSeen, 100u) << bubblesSeen;
}

// The pixels of an outline of radii 14 .. 15 whose angle in degrees lies
// within from .. to.
void Arc(BilevelImage& page, std::int32_t cx, std::int32_t cy, double from, double to) {
  for (std::int32_t dy = -15; dy <= 15; ++dy) {
    for (std::int32_t dx = -15; dx <= 15; ++dx) {
      const std::int32_t s = dx * dx + dy * dy;
      double angle = std::atan2(dy, dx) * 180 / std::numbers::pi;
      if (angle < from) angle += 360;
      if (s >= 14 * 14 - 14 + 1 && s <= 15 * 15 + 15 && angle <= to) Put(page, cx + dx, cy + dy);
    }
  }
}

TEST(CircleSearchTest, PagesOfMoreThan64WordsMatchThePlainSearch) {
  // The search keeps which words of a row hold ink 64 words to a mask, word
  // 64 (columns 4096 ..) starting the second. These arcs leave a centre's
  // row with ink only on the far side of that boundary, at its point right
  // (or left) of it, so they are found only when the masks are joined.
  std::mt19937 rng(4096);
  std::uniform_int_distribution<std::int32_t> cx(3990, 4200), cy(20, 100), r(13, 15);
  for (int round = 0; round < 3; ++round) {
    BilevelImage page = BilevelImage::Blank(4300, 160);
    Arc(page, 4088 + round, 40, -60, 170);
    Arc(page, 4099 + round, 110, 10, 240);
    for (int i = 0; i < 4; ++i) {
      const std::int32_t x = cx(rng), y = cy(rng);
      Outline(page, x, y, r(rng), 15);
    }
    PlainGrid plain(page);
    InkGrid fast(page);
    PlainBridgeGaps(plain);
    BridgeGaps(fast);
    const std::vector<CircleCandidate> expected = PlainSearch(plain, 14);
    const auto near = [](std::int32_t x) {
      return [x](const CircleCandidate& c) { return std::abs(c.x - x) <= 2; };
    };
    EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), near(4088 + round)));
    EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), near(4099 + round)));
    EXPECT_EQ(SearchCircles(fast, 14), expected) << "round " << round;
  }
}

TEST(CircleSearchTest, RadiiOfNothingFindNothing) {
  std::mt19937 rng(11);
  const BilevelImage page = RandomForm(rng, 6);
  for (const std::int16_t v : {std::int16_t{1}, std::int16_t{0}, std::int16_t{-3}}) {
    PlainGrid plain(page);
    InkGrid fast(page);
    PlainBridgeGaps(plain);
    BridgeGaps(fast);
    EXPECT_EQ(SearchCircles(fast, v), PlainSearch(plain, v)) << v;
  }
}

TEST(CircleSearchTest, SweepReadsNothingPastThePage) {
  // Radius 25 points reach column W and row H; the padding bits there hold
  // ink, which must read as white.
  std::mt19937 rng(5);
  for (int round = 0; round < 4; ++round) {
    BilevelImage page = RandomForm(rng, 24);
    for (std::int32_t y = 0; y < page.height; ++y) {
      for (std::int32_t x = page.width; x < page.gridWidth; ++x) page.SetInk(x, y, true);
    }
    Outline(page, page.width - 25, page.height - 25, 25, 25);
    PlainGrid plain(page);
    InkGrid fast(page);
    PlainBridgeGaps(plain);
    BridgeGaps(fast);
    EXPECT_EQ(SearchCircles(fast, 24), PlainSearch(plain, 24));
  }
}

// Candidates crowded into a small square, many of them neighbours, hits often
// equal, some already not valid.
std::vector<CircleCandidate> CrowdedCandidates(std::mt19937& rng) {
  std::uniform_int_distribution<std::int32_t> place(0, 7), hits(100, 104), count(0, 40);
  std::bernoulli_distribution invalid(0.1);
  std::vector<CircleCandidate> list(static_cast<std::size_t>(count(rng)));
  for (CircleCandidate& c : list) c = {place(rng), place(rng), 14, hits(rng), !invalid(rng)};
  return list;
}

TEST(MergeCandidatesTest, MatchesThePlainMergeOnCrowdedLists) {
  std::mt19937 rng(42);
  for (int round = 0; round < 3000; ++round) {
    std::vector<CircleCandidate> expected = CrowdedCandidates(rng);
    std::vector<CircleCandidate> merged = expected;
    PlainMerge(expected);
    MergeCandidates(merged);
    ASSERT_EQ(merged, expected) << "round " << round;
  }
}

TEST(MergeCandidatesTest, MatchesThePlainMergeOnClustersOverAPage) {
  // Clusters of neighbours scattered over rows and columns far apart, some
  // touching, as a page's circles give them, in the search's order or none.
  std::mt19937 rng(44);
  std::uniform_int_distribution<std::int32_t> centre(0, 400), offset(-2, 2), size(1, 8),
      hits(100, 103);
  for (int round = 0; round < 300; ++round) {
    std::vector<CircleCandidate> expected;
    for (int cluster = 0; cluster < 40; ++cluster) {
      const std::int32_t x = centre(rng), y = centre(rng);
      for (int k = size(rng); k > 0; --k) {
        expected.push_back({x + offset(rng), y + offset(rng), 14, hits(rng), true});
      }
    }
    if (round % 2 == 0) {
      std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
        return std::tie(a.x, a.y) < std::tie(b.x, b.y);
      });
    }
    std::vector<CircleCandidate> merged = expected;
    PlainMerge(expected);
    MergeCandidates(merged);
    ASSERT_EQ(merged, expected) << "round " << round;
  }
}

TEST(MergeCandidatesTest, FarApartColumnsMergeAlike) {
  // Columns too far apart to index one by one.
  std::mt19937 rng(43);
  std::uniform_int_distribution<std::int32_t> far(0, 3), near(0, 3), hits(100, 102);
  for (int round = 0; round < 500; ++round) {
    std::vector<CircleCandidate> expected(20);
    for (CircleCandidate& c : expected) {
      c = {far(rng) * (1 << 28) + near(rng), near(rng), 14, hits(rng), true};
    }
    std::vector<CircleCandidate> merged = expected;
    PlainMerge(expected);
    MergeCandidates(merged);
    ASSERT_EQ(merged, expected) << "round " << round;
  }
}

struct MergeCase {
  const char* name;
  std::vector<CircleCandidate> before;
  std::vector<CircleCandidate> after;
};

class MergeCandidatesCase : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeCandidatesCase, KeepsTheRightRecordInTheRightPlace) {
  std::vector<CircleCandidate> list = GetParam().before;
  MergeCandidates(list);
  EXPECT_EQ(list, GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, MergeCandidatesCase,
    ::testing::Values(
        MergeCase{"LaterWithMoreHitsStays",
                  {{10, 10, 14, 120, true}, {11, 10, 14, 150, true}},
                  {{10, 10, 14, 120, false}, {11, 10, 14, 150, true}}},
        MergeCase{"EarlierWithMoreHitsMovesToTheLaterPlace",
                  {{10, 10, 14, 150, true}, {11, 11, 14, 120, true}},
                  {{11, 11, 14, 120, false}, {10, 10, 14, 150, true}}},
        MergeCase{"OnEqualHitsTheLaterSurvives",
                  {{10, 10, 13, 130, true}, {10, 10, 14, 130, true}},
                  {{10, 10, 13, 130, false}, {10, 10, 14, 130, true}}},
        MergeCase{"TwoApartAreNotNeighbours",
                  {{10, 10, 14, 130, true}, {12, 10, 14, 120, true}},
                  {{10, 10, 14, 130, true}, {12, 10, 14, 120, true}}},
        // The exchanged record carries its place with it: after the first
        // merge the later place holds (10, 10), two columns from (12, 10).
        MergeCase{"ExchangedRecordsCompareFromTheirOwnPlace",
                  {{10, 10, 14, 150, true}, {11, 10, 14, 120, true}, {12, 10, 14, 130, true}},
                  {{11, 10, 14, 120, false}, {10, 10, 14, 150, true}, {12, 10, 14, 130, true}}},
        MergeCase{"NotValidRecordsAreNotCompared",
                  {{10, 10, 14, 150, false}, {11, 10, 14, 120, true}},
                  {{10, 10, 14, 150, false}, {11, 10, 14, 120, true}}}),
    [](const ::testing::TestParamInfo<MergeCase>& info) { return info.param.name; });

TEST(AcceptCandidatesTest, MatchesThePlainAcceptanceOnRandomLists) {
  std::mt19937 rng(8);
  std::uniform_int_distribution<std::int32_t> place(0, 60), radius(1, 16), hits(100, 216);
  std::bernoulli_distribution invalid(0.2);
  for (int round = 0; round < 500; ++round) {
    std::vector<CircleCandidate> list(30);
    for (CircleCandidate& c : list)
      c = {place(rng), place(rng), radius(rng), hits(rng), !invalid(rng)};
    ASSERT_EQ(AcceptCandidates(list), PlainAccept(list));
  }
}

struct OverlapCase {
  std::int32_t dx, dy;  // the second candidate's place relative to the first
  bool accepted;
};

class AcceptCandidatesCase : public ::testing::TestWithParam<OverlapCase> {};

// The row test is lopsided by one: with radius 14 a circle from 12 rows below
// to 14 rows above an accepted one overlaps it.
TEST_P(AcceptCandidatesCase, DropsCandidatesOverlappingAnAcceptedCircle) {
  const OverlapCase& c = GetParam();
  const std::vector<CircleCandidate> list = {{100, 100, 14, 150, true},
                                             {100 + c.dx, 100 + c.dy, 14, 200, true}};
  const std::vector<DetectedBubble> accepted = AcceptCandidates(list);
  ASSERT_FALSE(accepted.empty());
  EXPECT_EQ(accepted.front(), (DetectedBubble{100, 100, 14}));
  EXPECT_EQ(accepted.size(), c.accepted ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Places, AcceptCandidatesCase,
                         ::testing::Values(OverlapCase{13, 0, false}, OverlapCase{14, 0, true},
                                           OverlapCase{-13, 0, false}, OverlapCase{-14, 0, true},
                                           OverlapCase{0, 14, false}, OverlapCase{0, 15, true},
                                           OverlapCase{0, -12, false}, OverlapCase{0, -13, true},
                                           OverlapCase{13, 14, false}, OverlapCase{13, -13, true}));

}  // namespace
}  // namespace markwise
