/*
 * Tests the bubble search on bilevel pages, and DetectVerariz, which runs it on a saved form.
 * BridgeGaps first closes one-pixel gaps in an InkGrid and marks empty rows and columns.
 * FindCircles then looks for outlines near the given size, keeps those with clear insides and no
 * ink all around, merges neighbours and drops overlaps, and SortVerariz orders the result. Each
 * drawn case also runs through the plain step-by-step versions, which must give the same list.
 * DetectVerariz reads a one-bit TIFF and reports progress, status text and a log line; it refuses
 * other images with a message box.
 */
#include "engine/analysis/bubble_detection.h"
#include "engine/pipeline/blank_form_detection.h"

#include <FreeImage.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "decode/freeimage_bitmap.h"
#include "engine/analysis/circle_search.h"
#include "engine/drawn_shapes.h"
#include "engine/plain_detection.h"

namespace markwise {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

// Everything the operator would see, in one list, in the order it happened.
struct Recorder final : StatusBar, ProgressBar, Prompt, LogSink {
  std::vector<std::string> events;

  void SetPanelText(std::string_view key, std::string_view text) override {
    events.push_back(std::string(key) + ": " + std::string(text));
  }
  void SetMaximum(int maximum) override { events.push_back("max " + std::to_string(maximum)); }
  void SetValue(int value) override { events.push_back("value " + std::to_string(value)); }
  PromptAnswer Ask(std::string_view text, std::string_view title, PromptButtons buttons) override {
    // The title goes in brackets; the refusal boxes in these tests have an empty one.
    events.push_back("box [" + std::string(title) + "] " + std::string(text) +
                     (buttons == PromptButtons::Ok ? " (OK)" : " (other)"));
    // Always answers OK, so no test waits on a box.
    return PromptAnswer::Ok;
  }
  void Write(std::string_view message, bool showInStatus) override {
    events.push_back("log " + std::string(message) + (showInStatus ? " (shown)" : ""));
  }
  // One object serves as status bar, progress bar, prompt and log at once.
  DetectionFeedback Feedback() { return {*this, *this, *this, *this}; }
};

// Bridging and the search, as DetectVerariz runs them.
std::vector<DetectedBubble> Detect(const BilevelImage& page, std::int16_t verariZize) {
  // Bridging must come first: the search skips centres on the rows and columns it marks empty.
  InkGrid grid(page);
  BridgeGaps(grid);
  return FindCircles(grid, verariZize);
}

// The same, written out step by step, which every drawn case is also held to.
std::vector<DetectedBubble> PlainDetect(const BilevelImage& page, std::int16_t verariZize) {
  // PlainGrid keeps its pixels in page, which SamePixels compares with the fast grid.
  PlainGrid grid(page);
  PlainBridgeGaps(grid);
  return PlainFindCircles(grid, verariZize);
}

std::vector<DetectedBubble> DetectAndCheck(const BilevelImage& page, std::int16_t verariZize) {
  std::vector<DetectedBubble> bubbles = Detect(page, verariZize);
  // A mismatch is reported, but the fast result is still returned for the caller's own checks.
  EXPECT_EQ(bubbles, PlainDetect(page, verariZize));
  return bubbles;
}

// ---- Gap bridging ---------------------------------------------------------

TEST(BridgeGapsTest, MatchesThePlainScanOnRandomPages) {
  std::mt19937 rng(1234);
  // Sizes from 1 to 150 give many widths that leave padding at the end of each stored row.
  std::uniform_int_distribution<std::int32_t> size(1, 150);
  std::uniform_real_distribution<double> density(0.0, 0.7);
  for (int round = 0; round < 450; ++round) {
    BilevelImage page = BilevelImage::Blank(size(rng), size(rng));
    // Some pages are sparse, with whole white words between specks.
    const double share = round % 3 == 1 ? density(rng) / 40 : density(rng);
    // Every tenth page has no ink at all.
    std::bernoulli_distribution ink(round % 10 == 0 ? 0.0 : share);
    // The padding bits get ink too: bridging must not be led by them.
    for (std::int32_t y = 0; y < page.height; ++y) {
      for (std::int32_t x = 0; x < page.gridWidth; ++x) page.SetInk(x, y, ink(rng));
    }
    PlainGrid plain(page);
    InkGrid fast(page);
    PlainBridgeGaps(plain);
    BridgeGaps(fast);
    // Pixels, empty rows and empty columns must all match the plain scan.
    ASSERT_TRUE(SamePixels(fast, plain.page)) << page.width << "x" << page.height;
    ASSERT_EQ(fast.EmptyRow, plain.EmptyRow) << page.width << "x" << page.height;
    ASSERT_EQ(fast.EmptyColumn, plain.EmptyColumn) << page.width << "x" << page.height;
  }
}

// One row of a page 12 pixels wide, written as text ('#' = ink).
BilevelImage RowPage(const std::string& row) {
  BilevelImage page = BilevelImage::Blank(static_cast<std::int32_t>(row.size()), 1);
  for (std::size_t x = 0; x < row.size(); ++x) {
    if (row[x] == '#') page.SetInk(static_cast<std::int32_t>(x), 0, true);
  }
  return page;
}

std::string RowText(const InkGrid& grid) {
  std::string row;
  // One character per page column: '#' for ink, '.' for none.
  for (std::int32_t x = 0; x < grid.W(); ++x) row += grid.Ink(x, 0) ? '#' : '.';
  return row;
}

// A row before and after bridging, and whether the row is then marked empty.
struct RowCase {
  const char* before;
  const char* after;
  bool empty;
};

class BridgeRowCase : public ::testing::TestWithParam<RowCase> {};

TEST_P(BridgeRowCase, FillsGapsAndFindsRuns) {
  InkGrid grid(RowPage(GetParam().before));
  BridgeGaps(grid);
  EXPECT_EQ(RowText(grid), GetParam().after);
  EXPECT_EQ(grid.EmptyRow[0], GetParam().empty);
}

// A one-pixel gap is filled, a two-pixel gap is not, and alternating pixels join into one run.
// With W = 12 the scan stops at x = 9: ink at 8 is closed by the white pixel at 9 and counts,
// while ink at 9 is still open and does not.
INSTANTIATE_TEST_SUITE_P(
    Rows, BridgeRowCase,
    ::testing::Values(RowCase{"..#.#.......", "..###.......", false},
                      RowCase{"..#..#......", "..#..#......", false},
                      RowCase{"#.#.#.#.....", "#######.....", false},
                      RowCase{"............", "............", true},
                      // A run still open where the scan stops (x = W-3) is not counted.
                      RowCase{"......######", "......######", true},
                      RowCase{".........###", ".........###", true},
                      RowCase{".........#..", ".........#..", true},
                      RowCase{"........#...", "........#...", false},
                      // The last gap a row can close is at W-2.
                      RowCase{".........#.#", ".........###", true},
                      RowCase{"#...........", "#...........", false}));

TEST(BridgeGapsTest, ColumnsSeeTheBridgedRows) {
  // Two rows with a gap each; once the rows are closed, the column through
  // the gaps has ink above and below its middle pixel.
  BilevelImage page = BilevelImage::Blank(8, 7);
  for (std::int32_t x : {1, 3}) {
    page.SetInk(x, 1, true);
    page.SetInk(x, 3, true);
  }
  InkGrid grid(page);
  BridgeGaps(grid);
  EXPECT_TRUE(grid.Ink(2, 1));
  EXPECT_TRUE(grid.Ink(2, 3));
  EXPECT_TRUE(grid.Ink(2, 2));
  EXPECT_TRUE(grid.Ink(1, 2));
  EXPECT_FALSE(grid.Ink(0, 2));
  ASSERT_EQ(grid.EmptyColumn.size(), 32u);  // one per stored column
  // Columns 1 to 3 hold ink after bridging; column 0 and columns 4 onward have none.
  EXPECT_THAT(std::vector<bool>(grid.EmptyColumn.begin(), grid.EmptyColumn.begin() + 8),
              ElementsAre(true, false, false, false, true, true, true, true));
  // Row 2 gets its only ink from column bridging, after the rows were judged, so it stays empty.
  EXPECT_THAT(grid.EmptyRow, ElementsAre(true, false, true, false, true, true, true));
}

// ---- The search on drawn pages ---------------------------------------------

struct SizeCase {
  std::int16_t verariZize;
  bool found;
};

class CleanCircleCase : public ::testing::TestWithParam<SizeCase> {};

TEST_P(CleanCircleCase, FoundWithinOnePixelOfTheSetRadius) {
  BilevelImage page = BilevelImage::Blank(120, 110);
  // A one-pixel ring of radius 14 around (60, 50).
  Outline(page, 60, 50, 14, 14);
  const std::vector<DetectedBubble> bubbles = DetectAndCheck(page, GetParam().verariZize);
  if (GetParam().found) {
    EXPECT_THAT(bubbles, ElementsAre(DetectedBubble{60, 50, 14}));
  } else {
    EXPECT_THAT(bubbles, IsEmpty());
  }
}

// Set sizes 13 to 15 all find the circle, and the radius reported is the one found, 14; 11 and 17
// are too far off.
INSTANTIATE_TEST_SUITE_P(Radii, CleanCircleCase,
                         ::testing::Values(SizeCase{11, false}, SizeCase{13, true},
                                           SizeCase{14, true}, SizeCase{15, true},
                                           SizeCase{17, false}));

TEST(FindCirclesTest, FilledCircleIsNotABubble) {
  BilevelImage page = BilevelImage::Blank(120, 110);
  // A full disc has ink inside its outline, which the inside test rejects.
  Disc(page, 60, 50, 14);
  EXPECT_THAT(DetectAndCheck(page, 14), IsEmpty());
}

// Takes out every pixel of the outline that has outline on both sides in its
// row (or, where `columns` allows, its column), no two neighbours at once.
BilevelImage WithGaps(const BilevelImage& whole, bool (*columns)(std::int32_t x)) {
  BilevelImage gapped = whole;
  // Reads from gapped as it changes: a pixel just removed no longer counts as a neighbour, so the
  // next one is kept and removed pixels never touch.
  for (std::int32_t y = 1; y < whole.height - 1; ++y) {
    for (std::int32_t x = 1; x < whole.width - 1; ++x) {
      const bool inRow = gapped.Ink(x - 1, y) && gapped.Ink(x + 1, y);
      const bool inColumn = columns(x) && gapped.Ink(x, y - 1) && gapped.Ink(x, y + 1);
      if (gapped.Ink(x, y) && (inRow || inColumn)) gapped.SetInk(x, y, false);
    }
  }
  return gapped;
}

TEST(FindCirclesTest, OneClosedGapsScoreAsAWholeOutline) {
  BilevelImage whole = BilevelImage::Blank(120, 110);
  Outline(whole, 60, 50, 14, 14);
  // Column gaps on the right half only: every row keeps ink on the left.
  const BilevelImage gapped = WithGaps(whole, [](std::int32_t x) { return x > 60; });
  // Some pixels really were taken out.
  ASSERT_NE(gapped.bits, whole.bits);
  InkGrid bridged(gapped);
  BridgeGaps(bridged);
  // Bridging puts back exactly the pixels WithGaps took.
  EXPECT_TRUE(SamePixels(bridged, whole));
  EXPECT_THAT(DetectAndCheck(gapped, 14), ElementsAre(DetectedBubble{60, 50, 14}));
}

TEST(FindCirclesTest, RowsAreJudgedEmptyBeforeColumnsAreBridged) {
  // With gaps on both sides of the centre row its only ink is gone until the
  // columns are bridged, by which time the row is already marked empty and
  // the centre is never tried.
  BilevelImage whole = BilevelImage::Blank(120, 110);
  Outline(whole, 60, 50, 14, 14);
  const BilevelImage gapped = WithGaps(whole, [](std::int32_t) { return true; });
  InkGrid bridged(gapped);
  BridgeGaps(bridged);
  EXPECT_TRUE(SamePixels(bridged, whole));
  EXPECT_TRUE(bridged.EmptyRow[50]);
  EXPECT_THAT(DetectAndCheck(gapped, 14), IsEmpty());
}

TEST(FindCirclesTest, DottedOutlineIsFoundOnlyOnceBridged) {
  // A thick outline of which only the pixels at even columns and even rows
  // are left: a quarter of it, too little to score, until rows and then
  // columns are bridged.
  BilevelImage page = BilevelImage::Blank(120, 110);
  // A ring from radius 13 to 15, three pixels thick.
  Outline(page, 60, 50, 13, 15);
  for (std::int32_t y = 0; y < page.height; ++y) {
    for (std::int32_t x = 0; x < page.width; ++x) {
      if (x % 2 != 0 || y % 2 != 0) page.SetInk(x, y, false);
    }
  }
  InkGrid unbridged(page);
  // FindCircles does not bridge on its own: on the raw grid nothing is found.
  EXPECT_THAT(FindCircles(unbridged, 14), IsEmpty());
  EXPECT_THAT(DetectAndCheck(page, 14), ElementsAre(DetectedBubble{60, 50, 14}));
}

// The steps go to whoever shows them; an empty step leaves the shown text
// as it was.
TEST(FindCirclesTest, ReportsEachStepAsItIsReached) {
  BilevelImage page = BilevelImage::Blank(120, 110);
  Outline(page, 60, 50, 14, 14);
  InkGrid grid(page);
  std::vector<std::string> steps;
  const auto record = [&steps](int percent, std::string_view step) {
    steps.push_back(std::to_string(percent) + " [" + std::string(step) + "]");
  };
  // Three reports: 30 and 50 with step texts, then 70 with an empty one.
  EXPECT_THAT(FindCircles(grid, 14, record), ElementsAre(DetectedBubble{60, 50, 14}));
  EXPECT_THAT(steps, ElementsAre("30 [Processing step 3 of 5 ...]",
                                 "50 [Processing step 4 of 5 ....]", "70 []"));
}

struct MarginCase {
  std::int32_t x, y;  // centre; the page is 200 x 180
  bool found;
};

class MarginCaseTest : public ::testing::TestWithParam<MarginCase> {};

// Centres keep 25 pixels from the left and bottom edges, 24 from the right
// and top ones.
TEST_P(MarginCaseTest, CentresNearTheEdgeAreNeverFound) {
  BilevelImage page = BilevelImage::Blank(200, 180);
  Outline(page, GetParam().x, GetParam().y, 14, 14);
  const std::vector<DetectedBubble> bubbles = DetectAndCheck(page, 14);
  if (GetParam().found) {
    EXPECT_THAT(bubbles, ElementsAre(DetectedBubble{GetParam().x, GetParam().y, 14}));
  } else {
    EXPECT_THAT(bubbles, IsEmpty());
  }
}

// On this 200 x 180 page, x may run from 25 to 175 and y from 25 to 155; both corner cases fail on
// both axes.
INSTANTIATE_TEST_SUITE_P(Edges, MarginCaseTest,
                         ::testing::Values(MarginCase{24, 90, false}, MarginCase{25, 90, true},
                                           MarginCase{175, 90, true}, MarginCase{176, 90, false},
                                           MarginCase{100, 24, false}, MarginCase{100, 25, true},
                                           MarginCase{100, 155, true}, MarginCase{100, 156, false},
                                           MarginCase{20, 20, false}, MarginCase{180, 160, false}));

TEST(FindCirclesTest, CircleInASolidAreaFailsTheOutsideTest) {
  BilevelImage page = BilevelImage::Blank(140, 130);
  // A solid block from (20, 20) to (120, 110) surrounds the circle, so all of its outside is ink.
  Box(page, 20, 20, 120, 110);
  Disc(page, 70, 65, 13, false);  // a white inside, the outline is the black around it
  EXPECT_THAT(DetectAndCheck(page, 14), IsEmpty());
}

struct InsideCase {
  const char* name;
  std::int32_t firstInk, lastInk;  // inner rings inked, as distances from the centre
  bool found;
};

class InsideCaseTest : public ::testing::TestWithParam<InsideCase> {};

// A bubble passes while any one of the rings 2, 3 and 4 pixels inside its
// outline is nearly empty.
TEST_P(InsideCaseTest, InkInsideTheCircle) {
  BilevelImage page = BilevelImage::Blank(120, 110);
  Outline(page, 60, 50, 14, 14);
  Outline(page, 60, 50, GetParam().firstInk, GetParam().lastInk);
  const std::vector<DetectedBubble> bubbles = DetectAndCheck(page, 14);
  EXPECT_EQ(bubbles.size(), GetParam().found ? 1u : 0u);
}

// Ink from 6 to 12 covers rings 10, 11 and 12, all three tested; 11 to 12 leaves ring 10 clear; 6
// to 11 leaves ring 12 clear; 1 to 12 fills all three.
INSTANTIATE_TEST_SUITE_P(Rings, InsideCaseTest,
                         ::testing::Values(InsideCase{"AllThreeInnerRings", 6, 12, false},
                                           InsideCase{"RingFourInsideClear", 11, 12, true},
                                           InsideCase{"RingTwoInsideClear", 6, 11, true},
                                           InsideCase{"CentreWhiteRestFull", 1, 12, false}),
                         [](const ::testing::TestParamInfo<InsideCase>& info) {
                           return info.param.name;
                         });

TEST(FindCirclesTest, NeighbouringFindsMergeIntoTheBestOne) {
  BilevelImage page = BilevelImage::Blank(120, 110);
  Outline(page, 60, 50, 13, 14);  // thick enough to be found around several centres and radii
  InkGrid grid(page);
  BridgeGaps(grid);
  // SearchCircles gives the raw candidates, before any merging.
  const std::vector<CircleCandidate> candidates = SearchCircles(grid, 14);
  ASSERT_GT(candidates.size(), 3u);
  CircleCandidate best = candidates.front();
  for (const CircleCandidate& c : candidates) {
    // Every candidate lies within one pixel of the true centre.
    ASSERT_LE(std::abs(c.x - 60), 1);
    ASSERT_LE(std::abs(c.y - 50), 1);
    if (c.hits >= best.hits) best = c;  // the later one on a tie
  }
  // The one kept has the most hits, the later one in candidate order on a tie.
  EXPECT_THAT(DetectAndCheck(page, 14), ElementsAre(DetectedBubble{best.x, best.y, best.r}));
}

TEST(FindCirclesTest, OfTwoOverlappingCirclesTheFirstInScanOrderStays) {
  BilevelImage page = BilevelImage::Blank(160, 110);
  Outline(page, 70, 50, 14, 14);
  // The two outlines are 10 pixels apart in x and 3 in y, so their rings cross.
  Outline(page, 80, 53, 14, 14);
  InkGrid grid(page);
  BridgeGaps(grid);
  std::vector<CircleCandidate> candidates = SearchCircles(grid, 14);
  // Merging leaves one valid candidate per circle, and the overlap is settled after it.
  MergeCandidates(candidates);
  std::size_t valid = 0;
  for (const CircleCandidate& c : candidates) valid += c.valid ? 1 : 0;
  ASSERT_EQ(valid, 2u);  // both circles are found ...
  EXPECT_THAT(DetectAndCheck(page, 14), ElementsAre(DetectedBubble{70, 50, 14}));  // ... one kept
}

// ---- Ordering ---------------------------------------------------------------

TEST(SortVerarizTest, RowsFromTheTopEachFromTheLeft) {
  std::vector<DetectedBubble> bubbles = {
      {50, 100, 14}, {300, 201, 14}, {100, 200, 14}, {40, 200, 14}, {10, 99, 14}};
  SortVerariz(bubbles, 400);
  // y = 201 and y = 200 are separate rows, so (300, 201) comes before (40, 200).
  EXPECT_THAT(bubbles, ElementsAre(DetectedBubble{300, 201, 14}, DetectedBubble{40, 200, 14},
                                   DetectedBubble{100, 200, 14}, DetectedBubble{50, 100, 14},
                                   DetectedBubble{10, 99, 14}));
}

TEST(SortVerarizTest, MatchesThePlainOrderOnRandomLists) {
  std::mt19937 rng(77);
  // Centres keep 25 pixels from the low edges of a page 2550 wide.
  std::uniform_int_distribution<std::int32_t> x(25, 2525), y(25, 3275);
  for (int round = 0; round < 200; ++round) {
    std::vector<DetectedBubble> bubbles(50);
    for (DetectedBubble& b : bubbles) b = {x(rng), y(rng), 14};
    std::vector<DetectedBubble> expected = bubbles;
    PlainSort(expected, 2550);
    SortVerariz(bubbles, 2550);
    ASSERT_EQ(bubbles, expected);
  }
}

TEST(SortVerarizTest, LargePagesDoNotOverflowTheKey) {
  // A width of 60000 with y up to 60001 gives about 3.6e9 positions, more than a signed 32-bit int
  // holds; the order must still be by y, then x.
  std::vector<DetectedBubble> bubbles = {{30, 60000, 14}, {29, 60000, 14}, {31, 60001, 14}};
  SortVerariz(bubbles, 60000);
  EXPECT_THAT(bubbles, ElementsAre(DetectedBubble{31, 60001, 14}, DetectedBubble{29, 60000, 14},
                                   DetectedBubble{30, 60000, 14}));
}

// ---- Page width and padding -------------------------------------------------

void DrawSampleForm(BilevelImage& page) {
  // Four outlines of different sizes and one bar.
  Outline(page, 40, 40, 14, 15);
  Outline(page, 80, 41, 13, 13);
  Outline(page, 40, 90, 14, 14);
  Box(page, 70, 80, 110, 81);
  Outline(page, 95, 95, 15, 16);
}

TEST(FindCirclesTest, PaddingBitsNeverCount) {
  // 150 columns are stored as 160: the search must see what it sees on a
  // page 192 wide, whatever the ten padding bits hold.
  BilevelImage narrow = BilevelImage::Blank(150, 130);
  // 192 wide: where the narrow page has padding, this one has real blank columns.
  BilevelImage wide = BilevelImage::Blank(192, 130);
  DrawSampleForm(narrow);
  DrawSampleForm(wide);
  const std::vector<DetectedBubble> expected = DetectAndCheck(wide, 14);
  EXPECT_EQ(expected.size(), 4u);
  EXPECT_EQ(DetectAndCheck(narrow, 14), expected);
  for (std::int32_t y = 0; y < narrow.height; ++y) {
    // Ink in every padding bit, from width to gridWidth.
    for (std::int32_t x = narrow.width; x < narrow.gridWidth; ++x) narrow.SetInk(x, y, true);
  }
  EXPECT_EQ(DetectAndCheck(narrow, 14), expected);
}

// ---- DetectVerariz ------------------------------------------------------------

class DetectVerarizTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // FreeImage must be set up before any bitmap is made or read.
    InitialiseImageLibrary();
    // Named by process id and test name, so runs at the same time do not share a folder.
    folder_ = std::filesystem::temp_directory_path() /
              ("markwise-detection-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

  // Saves the page as a blank form is scanned: one bit, white paper at
  // palette entry 0, black ink at entry 1, Group 4 compression.
  std::string SaveForm(const BilevelImage& page, const std::string& name) const {
    // A one-bit bitmap of the page's size; its rows are copied from page.bits one pitch at a time.
    FiBitmap bitmap(FreeImage_Allocate(page.width, page.height, 1));
    RGBQUAD* palette = FreeImage_GetPalette(bitmap.get());
    palette[0] = {255, 255, 255, 0};
    palette[1] = {0, 0, 0, 0};
    for (std::int32_t y = 0; y < page.height; ++y) {
      std::memcpy(FreeImage_GetScanLine(bitmap.get(), y),
                  page.bits.data() + static_cast<std::size_t>(y * page.pitch),
                  static_cast<std::size_t>(page.pitch));
    }
    // 11811 dots per metre is 300 dots per inch, which the read-back test checks.
    FreeImage_SetDotsPerMeterX(bitmap.get(), 11811);
    FreeImage_SetDotsPerMeterY(bitmap.get(), 11811);
    std::string path = PathOf(name);
    EXPECT_TRUE(SaveGroup4Tiff(bitmap.get(), path));
    return path;
  }

  std::filesystem::path folder_;
};

TEST_F(DetectVerarizTest, FindsSortsAndReportsTheBubbles) {
  BilevelImage page = BilevelImage::Blank(211, 150);
  Outline(page, 150, 100, 14, 15);  // one row higher than the next, further right
  Outline(page, 60, 99, 14, 15);
  Outline(page, 100, 50, 13, 14);
  const std::string form = SaveForm(page, "form.tif");
  Recorder recorder;
  DetectionFeedback feedback = recorder.Feedback();
  const std::optional<DetectionOutcome> outcome =
      DetectVerariz("/work/Profiles/Exam 7.bsp", form, 14, feedback);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->imageHeight, 150);
  ASSERT_EQ(outcome->bubbles.size(), 3u);
  // Sorted with the larger y first: 100, then 99, then 50.
  EXPECT_EQ(outcome->bubbles[0].y, 100);
  EXPECT_EQ(outcome->bubbles[1].y, 99);
  EXPECT_EQ(outcome->bubbles[2].y, 50);
  std::vector<DetectedBubble> expected = PlainDetect(page, 14);
  PlainSort(expected, page.width);
  EXPECT_EQ(outcome->bubbles, expected);

  // Event 19 holds the elapsed seconds, which vary, so it is checked by pattern and then replaced.
  ASSERT_EQ(recorder.events.size(), 21u);
  EXPECT_THAT(recorder.events[19], MatchesRegex("ElapsedTime: [0-9]+ Sec\\."));
  recorder.events[19] = "ElapsedTime: n Sec.";
  // Progress does not only rise: the search's own reports (30, 50, 70) fall between those of
  // DetectVerariz.
  EXPECT_THAT(
      recorder.events,
      ElementsAre(
          "value 0", "ElapsedTime: ", "Message: Reading image...", "max 100", "value 20",
          "Message: Processing step 1 of 5 .", "value 40", "Message: Processing step 2 of 5 ..",
          "Message: Processing step 3 of 5 ...", "value 30", "Message: Processing step 4 of 5 ....",
          "value 50", "value 70", "value 60", "Message: Processing step 3 of 5 ..", "value 80",
          "Message: Processing step 4 of 5 ..", "value 100", "value 0", "ElapsedTime: n Sec.",
          "log New Profile: <Exam 7> 3 OMR Verariz Identified. (shown)"));
}

TEST_F(DetectVerarizTest, SavedFormReadsBackBitForBit) {
  BilevelImage page = BilevelImage::Blank(150, 90);
  DrawSampleForm(page);
  // LoadBitmapAs with FIF_TIFF reads the file as a TIFF.
  const FiBitmap loaded = LoadBitmapAs(SaveForm(page, "form.tif"), FIF_TIFF);
  ASSERT_TRUE(loaded);
  const BilevelImage back = BilevelFromBitmap(loaded.get());
  EXPECT_EQ(back.width, 150);
  EXPECT_EQ(back.dpiX, 300);
  EXPECT_EQ(back.bits, page.bits);
}

TEST_F(DetectVerarizTest, PageWithoutCirclesGivesNoBubbles) {
  BilevelImage page = BilevelImage::Blank(100, 100);
  // A bar only, with no outline.
  Box(page, 10, 10, 90, 12);
  Recorder recorder;
  DetectionFeedback feedback = recorder.Feedback();
  const auto outcome = DetectVerariz("Blank.bsp", SaveForm(page, "blank.tif"), 14, feedback);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_THAT(outcome->bubbles, IsEmpty());
  // A page with no bubbles still logs the count, 0.
  EXPECT_EQ(recorder.events.back(), "log New Profile: <Blank> 0 OMR Verariz Identified. (shown)");
}

TEST_F(DetectVerarizTest, GreyImageIsRefused) {
  // Eight bits per pixel: more than two colours.
  FiBitmap grey(FreeImage_Allocate(64, 64, 8));
  const std::string path = PathOf("grey.tif");
  ASSERT_TRUE(FreeImage_Save(FIF_TIFF, grey.get(), path.c_str(), 0));
  Recorder recorder;
  DetectionFeedback feedback = recorder.Feedback();
  EXPECT_FALSE(DetectVerariz("P.bsp", path, 14, feedback).has_value());
  // The box comes straight after the first status text, before Reading image, and nothing is
  // logged.
  EXPECT_THAT(recorder.events,
              ElementsAre("value 0", "ElapsedTime: ",
                          "box [] Image has more than 2 colors. cannot process. (OK)"));
}

TEST_F(DetectVerarizTest, UnreadableFilesAreRefused) {
  const std::string garbage = PathOf("garbage.tif");
  std::ofstream(garbage) << "this is no image at all";
  // A file that is not an image and a file that is missing get the same message.
  for (const std::string& path : {garbage, PathOf("missing.tif")}) {
    Recorder recorder;
    DetectionFeedback feedback = recorder.Feedback();
    EXPECT_FALSE(DetectVerariz("P.bsp", path, 14, feedback).has_value());
    EXPECT_THAT(recorder.events,
                ElementsAre("value 0", "ElapsedTime: ", "box [] Image not in bitmap format (OK)"));
  }
}

TEST_F(DetectVerarizTest, NonBitmapImageIsRefused) {
  // A 16-bit integer image, not a standard bitmap type.
  FiBitmap wide(FreeImage_AllocateT(FIT_UINT16, 32, 32));
  const std::string path = PathOf("sixteen.tif");
  ASSERT_TRUE(FreeImage_Save(FIF_TIFF, wide.get(), path.c_str(), 0));
  Recorder recorder;
  DetectionFeedback feedback = recorder.Feedback();
  EXPECT_FALSE(DetectVerariz("P.bsp", path, 14, feedback).has_value());
  // A different message from the grey image's.
  EXPECT_THAT(recorder.events,
              ElementsAre("value 0", "ElapsedTime: ", "box [] Image not in bitmap format (OK)"));
}

}  // namespace
}  // namespace markwise
