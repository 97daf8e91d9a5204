#include "engine/analysis/mark_reading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "drawn_page.h"
#include "engine/analysis/ring_count.h"

namespace markwise {
namespace {

using drawn::Bubble;
using drawn::MakeProfile;

// ----- shift refinement, the straight-line model -----

// A profile of 100 bubbles in one row (T = 500). The ten sampled ones
// (0, 10, ..., 90) run from L = 100 to L = 1100; bubbles 1, 2 and 3 stand
// at L = 50, 0 and 600.
Profile OneRow() {
  std::vector<OmrBubble> bubbles;
  for (int j = 0; j < 100; ++j) bubbles.push_back(Bubble("B" + std::to_string(j), 300, 500, 10));
  for (int s = 0; s < 10; ++s) {
    bubbles[static_cast<std::size_t>(s * 10)].L = static_cast<std::int16_t>(100 + s * 100);
  }
  bubbles[90].L = 1100;
  bubbles[1].L = 50;
  bubbles[2].L = 0;
  bubbles[3].L = 600;
  return MakeProfile("Row", bubbles);
}

// Sampled shifts as classification found them: x grows by 0.01 per pixel of L.
ProfileMatch GrowingShifts(const Profile& profile) {
  ProfileMatch match;
  match.verariZhifts.assign(100, Shift{});
  match.found.assign(100, false);
  for (int j = 0; j < 100; j += 10) {
    const auto index = static_cast<std::size_t>(j);
    const int L = profile.Verariz[index].L;
    match.verariZhifts[index] = {static_cast<std::int16_t>((L - 100) / 100), 0};
    match.found[index] = true;
  }
  return match;
}

void ExpectGrowingResult(const ProfileMatch& match) {
  EXPECT_EQ(match.verariZhifts[3].x, 5);  // L = 600
  EXPECT_EQ(match.verariZhifts[1].x, 0);  // L = 50: round(0.5)
  EXPECT_EQ(match.verariZhifts[2].x, 1);  // L = 0: left of the least L adds
  EXPECT_EQ(match.verariZhifts[90].x, 10);
  EXPECT_EQ(match.verariZhifts[4].x, 2);  // L = 300
  for (const Shift& s : match.verariZhifts) EXPECT_EQ(s.y, 0);
}

TEST(RefineShiftsLinearTest, InterpolatesAlongLWithTheStoredSlope) {
  const Profile profile = OneRow();
  ProfileMatch match = GrowingShifts(profile);
  RefineShiftsLinear(profile, match);
  ExpectGrowingResult(match);
}

TEST(RefineShiftsTest, SamplesOnOneLineFallBackToTheStraightLineModel) {
  const Profile profile = OneRow();
  ProfileMatch match = GrowingShifts(profile);
  const BilevelImage blank = BilevelImage::Blank(1200, 700, 300, 300);
  RefineShifts(blank, profile, match);
  ExpectGrowingResult(match);
}

// A 4 x 4 grid whose sampled bubbles (all of them) were found at one shift.
Profile SmallGrid() {
  return MakeProfile("Grid", drawn::GridBubbles(4, 4, 100, 100, 80, 80, 10));
}

ProfileMatch Uniform(std::size_t n, Shift shift, bool found) {
  ProfileMatch match;
  match.verariZhifts.assign(n, shift);
  match.found.assign(n, found);
  return match;
}

TEST(RefineShiftsTest, AUniformShiftReachesEveryBubble) {
  const Profile profile = SmallGrid();
  const BilevelImage blank = BilevelImage::Blank(600, 600, 300, 300);
  for (bool viaFit : {false, true}) {
    ProfileMatch match = Uniform(16, {4, -3}, true);
    if (viaFit) {
      RefineShifts(blank, profile, match);
    } else {
      RefineShiftsLinear(profile, match);
    }
    for (const Shift& s : match.verariZhifts) EXPECT_EQ(s, (Shift{4, -3})) << viaFit;
  }
}

TEST(RefineShiftsTest, FewerThanThreeFoundCirclesFallBackWithUnfoundSamplesAtZero) {
  const Profile profile = SmallGrid();
  const BilevelImage blank = BilevelImage::Blank(600, 600, 300, 300);
  ProfileMatch match = Uniform(16, {}, false);
  match.verariZhifts[0] = {6, 0};  // least L and least T
  match.found[0] = true;
  match.verariZhifts[15] = {6, 0};
  match.found[15] = true;
  ProfileMatch literal = match;
  RefineShifts(blank, profile, match);
  RefineShiftsLinear(profile, literal);
  EXPECT_EQ(match.verariZhifts, literal.verariZhifts);
  // Stride 2 samples the first and third columns; the greatest sampled L is
  // bubble 2's, not found, so the line falls from 6 to 0 across the form.
  EXPECT_EQ(match.verariZhifts[2].x, 0);
  EXPECT_EQ(match.verariZhifts[1].x, 3);
  EXPECT_EQ(match.verariZhifts[3].x, -3);
}

TEST(RefineShiftsLinearTest, OneColumnOrOneRowHasSlopeZero) {
  std::vector<OmrBubble> column;
  for (int j = 0; j < 5; ++j)
    column.push_back(Bubble("c" + std::to_string(j), 200, 100 + 60 * j, 10));
  const Profile profile = MakeProfile("Column", column);
  ProfileMatch match = Uniform(5, {}, true);
  for (std::size_t j = 0; j < 5; ++j) {
    match.verariZhifts[j] = {static_cast<std::int16_t>(3 + j), static_cast<std::int16_t>(j)};
  }
  RefineShiftsLinear(profile, match);
  for (std::size_t j = 0; j < 5; ++j) {
    EXPECT_EQ(match.verariZhifts[j].x, 3) << j;  // bubble 0's x shift, nothing to divide by
    EXPECT_EQ(match.verariZhifts[j].y, static_cast<std::int16_t>(j)) << j;
  }
}

TEST(RefineShiftsTest, AProfileNeverClassifiedGetsShiftsForAllItsBubbles) {
  const Profile profile = SmallGrid();
  ProfileMatch match;
  RefineShiftsLinear(profile, match);
  ASSERT_EQ(match.verariZhifts.size(), 16u);
  for (const Shift& s : match.verariZhifts) EXPECT_EQ(s, Shift{});
}

TEST(RefineShiftsTest, TheFitExtrapolatesLeftOfTheLeastL) {
  // Two rows of samples growing as in the one-row case: the plane is
  // determined, and a bubble left of L = 100 continues the line downward
  // where the straight-line model mirrors it upward.
  Profile profile = OneRow();
  for (int j = 50; j < 100; ++j) profile.Verariz[static_cast<std::size_t>(j)].T = 900;
  ProfileMatch match = GrowingShifts(profile);
  const BilevelImage blank = BilevelImage::Blank(1200, 1000, 300, 300);
  RefineShifts(blank, profile, match);
  EXPECT_EQ(match.verariZhifts[3].x, 5);
  EXPECT_EQ(match.verariZhifts[1].x, 0);  // round(-0.5)
  EXPECT_EQ(match.verariZhifts[2].x, -1);
}

TEST(RefineShiftsTest, CornerBubblesSettleTheFitWhenTheSamplesShareOneRow) {
  // Every third bubble (the sampled ones) lies in the row T = 500; the others
  // in rows 200 and 900. The page is sheared: x moves by 0.02 (T - 500).
  std::vector<OmrBubble> bubbles;
  for (int j = 0; j < 30; ++j) {
    const int column = j / 3;
    const int T = j % 3 == 0 ? 500 : (j % 3 == 1 ? 200 : 900);
    bubbles.push_back(
        Bubble("b" + std::to_string(j), (j % 3 == 0 ? 100 : 150) + 100 * column, T, 10));
  }
  const Profile profile = MakeProfile("Sheared", bubbles);
  BilevelImage page = BilevelImage::Blank(1200, 1100, 300, 300);
  auto shiftOf = [](const OmrBubble& b) {
    return static_cast<std::int16_t>(std::lround(0.02 * (b.T - 500)));
  };
  for (const OmrBubble& b : bubbles) {
    drawn::DrawCircle(page, b.L + shiftOf(b), page.height - b.T, 10);
  }
  ProfileSet set;
  set.profiles = {profile};
  std::vector<ProfileMatch> matches;
  ASSERT_EQ(ClassifyPage(page, "p", set, matches).winner, 0);
  ProfileMatch line = matches[0];
  RefineShifts(page, profile, matches[0]);
  RefineShiftsLinear(profile, line);
  for (std::size_t j = 0; j < bubbles.size(); ++j) {
    EXPECT_EQ(matches[0].verariZhifts[j], (Shift{shiftOf(bubbles[j]), 0})) << j;
    EXPECT_EQ(line.verariZhifts[j], Shift{}) << j;  // one row of samples sees no shear
  }
}

// ----- reading marks -----

TEST(BubbleAreaTest, IsPiRSquaredRounded) {
  EXPECT_EQ(BubbleArea(12), 452);
  EXPECT_EQ(BubbleArea(10), 314);
  EXPECT_EQ(BubbleArea(8), 201);
  EXPECT_EQ(BubbleArea(20), 1257);
  EXPECT_EQ(BubbleArea(0), 0);
}

struct BlackCase {
  std::int16_t R;
  std::int32_t ink;
};
class BlackBubbleTest : public ::testing::TestWithParam<BlackCase> {};

TEST_P(BlackBubbleTest, ASolidBubbleFillsOnlyPartOfItsArea) {
  const BlackCase& c = GetParam();
  BilevelImage page = BilevelImage::Blank(100, 100);
  drawn::FillDisc(page, 50, 50, 40);
  const Profile profile = MakeProfile("p", {Bubble("a", 50, 50, c.R)});
  const auto marks = ReadMarks(page, profile, ProfileMatch{}, 50);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(DiscCount(marks[0].cx, marks[0].cy, c.R - 2, page), c.ink);
  EXPECT_TRUE(marks[0].Checked);
  EXPECT_FALSE(ReadMarks(page, profile, ProfileMatch{}, 90)[0].Checked);
}

INSTANTIATE_TEST_SUITE_P(Radii, BlackBubbleTest,
                         ::testing::Values(BlackCase{8, 137}, BlackCase{10, 225},
                                           BlackCase{12, 349}, BlackCase{20, 1085}));

// A page whose radius-8 disc around (50, 50) holds exactly `ink` pixels.
BilevelImage InkInDisc(int ink) {
  BilevelImage page = BilevelImage::Blank(100, 100);
  int placed = 0;
  for (int y = 42; y <= 58 && placed < ink; ++y) {
    for (int x = 42; x <= 58 && placed < ink; ++x) {
      if (std::nearbyint(std::hypot(x - 50, y - 50)) <= 8) {
        page.SetInk(x, y, true);
        ++placed;
      }
    }
  }
  return page;
}

TEST(ReadMarksTest, HalfTheAreaOfInkIsFilled) {
  const Profile profile = MakeProfile("p", {Bubble("a", 50, 50, 10)});
  for (const auto& [ink, filled] : {std::pair{157, true}, std::pair{156, false}}) {
    const BilevelImage page = InkInDisc(ink);
    ASSERT_EQ(DiscCount(50, 50, 8, page), ink);
    const auto marks = ReadMarks(page, profile, ProfileMatch{}, 50);
    EXPECT_EQ(marks[0].Checked, filled) << ink;
    EXPECT_EQ(IsFilled(ink, 314, 50), filled);
  }
}

TEST(ReadMarksTest, ABubbleWithoutRadiusIsNeverFilled) {
  BilevelImage page = BilevelImage::Blank(64, 64);
  drawn::FillDisc(page, 32, 32, 40);
  const Profile profile = MakeProfile("p", {Bubble("dot", 32, 32, 0), Bubble("tiny", 32, 32, 1)});
  const auto marks = ReadMarks(page, profile, ProfileMatch{}, 0);
  EXPECT_EQ(marks[0].r, 0);
  EXPECT_FALSE(marks[0].Checked);
  EXPECT_FALSE(IsFilled(10, 0, 0));
  // With an area, a threshold of 0 is reached even by a disc of radius -1,
  // which holds nothing.
  EXPECT_TRUE(marks[1].Checked);
}

TEST(ReadMarksTest, ReadsAtTheScaledPlacePlusTheShift) {
  // Profile at 300 dpi, page at 200 dpi: bubble (300, 150, R 15) -> (200, H - 100), r 10.
  const Profile profile = MakeProfile("p", {Bubble("a", 300, 150, 15), Bubble("b", 600, 150, 15)});
  BilevelImage page = BilevelImage::Blank(600, 400, 200, 200);
  drawn::FillDisc(page, 200 + 7, 300 - 5, 11);
  ProfileMatch match;
  match.verariZhifts = {{7, -5}, {7, -5}};
  const auto marks = ReadMarks(page, profile, match, 50);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0].Name, "a");
  EXPECT_EQ(marks[0].shift, (Shift{7, -5}));
  EXPECT_EQ(marks[0].cx, 207);
  EXPECT_EQ(marks[0].cy, 295);
  EXPECT_EQ(marks[0].r, 10);
  EXPECT_TRUE(marks[0].Checked);
  EXPECT_FALSE(marks[1].Checked);
  // Without shifts (no classification yet) the filled bubble is missed.
  EXPECT_FALSE(ReadMarks(page, profile, ProfileMatch{}, 50)[0].Checked);
}

TEST(ReadMarksTest, ReadsNoMoreBubblesThanTheProfileHolds) {
  Profile profile = MakeProfile("p", {Bubble("a", 30, 30, 10), Bubble("b", 60, 30, 10)});
  profile.Count = 5;
  EXPECT_EQ(ReadMarks(BilevelImage::Blank(100, 100), profile, ProfileMatch{}, 50).size(), 2u);
  profile.Count = 1;
  EXPECT_EQ(ReadMarks(BilevelImage::Blank(100, 100), profile, ProfileMatch{}, 50).size(), 1u);
}

TEST(MarkSquareTest, ScalesByZoomThenSubtractsTheScroll) {
  EXPECT_EQ(MarkSquareInView(100, 50, 10, 200, 100, 0, 0), (MarkSquare{90, 140, 20, 20}));
  EXPECT_EQ(MarkSquareInView(100, 50, 10, 200, 150, 10, 20), (MarkSquare{125, 190, 30, 30}));
  // 45 x 0.5 = 22.5 -> 22 and 5 x 0.5 = 2.5 -> 2: halves go to the even neighbour.
  EXPECT_EQ(MarkSquareInView(50, 150, 5, 200, 50, 0, 0), (MarkSquare{22, 22, 5, 5}));
  EXPECT_EQ(MarkSquareInView(3, 3, 1, 10, 125, 0, 0), (MarkSquare{2, 8, 2, 2}));  // 7.5 -> 8
  EXPECT_EQ(MarkStyleOf(true), 3);
  EXPECT_EQ(MarkStyleOf(false), 4);
}

// ----- whole pages -----

constexpr int kPageWidth = 1700, kPageHeight = 2200;

// The test form at 200 dpi: 8 x 12 bubbles of radius 10, 170 by 150 apart.
std::vector<OmrBubble> FormBubbles() {
  return drawn::GridBubbles(8, 12, 250, 250, 170, 150, 10);
}

bool Filled(std::size_t j) {
  return j % 3 == 0 || j % 7 == 2;
}

// The form printed and filled in, rotated by `degrees` about the page centre
// and moved by `shift`; circles land on whole pixels as a scanner puts them.
BilevelImage PrintedForm(double degrees, Shift shift) {
  BilevelImage page = BilevelImage::Blank(kPageWidth, kPageHeight, 200, 200);
  const double angle = degrees * std::numbers::pi / 180.0;
  const double cx = kPageWidth / 2.0, cy = kPageHeight / 2.0;
  const std::vector<OmrBubble> bubbles = FormBubbles();
  for (std::size_t j = 0; j < bubbles.size(); ++j) {
    const auto at = drawn::ExpectedAt(bubbles[j], kPageHeight);
    const double x = cx + (at.x - cx) * std::cos(angle) - (at.y - cy) * std::sin(angle);
    const double y = cy + (at.x - cx) * std::sin(angle) + (at.y - cy) * std::cos(angle);
    const double px = std::round(x) + shift.x, py = std::round(y) + shift.y;
    drawn::DrawCircle(page, px, py, 10);
    if (Filled(j)) drawn::FillDisc(page, px, py, 11.5);
  }
  return page;
}

// The profile of the form, at 200 dpi or at 300 dpi (coordinates x 1.5).
Profile FormProfile(int dpi) {
  std::vector<OmrBubble> bubbles = FormBubbles();
  if (dpi == 300) {
    for (OmrBubble& b : bubbles) b = Bubble(b.Name, b.L * 3 / 2, b.T * 3 / 2, 15);
  }
  return MakeProfile("Form", bubbles, dpi);
}

struct Readings {
  std::int16_t classified = -1;
  int fitErrors = 0, lineErrors = 0;
  std::vector<ReadMark> fit, line;
};

int Errors(const std::vector<ReadMark>& marks) {
  int errors = 0;
  for (std::size_t j = 0; j < marks.size(); ++j) errors += marks[j].Checked != Filled(j) ? 1 : 0;
  return errors;
}

// Classifies and reads the page with the fitted shifts and with the
// straight-line model, from the same classification.
Readings ReadBothWays(const BilevelImage& page, const Profile& profile) {
  ProfileSet set;
  set.profiles = {profile};
  std::vector<ProfileMatch> matches;
  Readings readings;
  readings.classified = ClassifyPage(page, "form.tif", set, matches).winner;
  ProfileMatch line = matches[0];
  RefineShifts(page, profile, matches[0]);
  RefineShiftsLinear(profile, line);
  readings.fit = ReadMarks(page, profile, matches[0], 50);
  readings.line = ReadMarks(page, profile, line, 50);
  readings.fitErrors = Errors(readings.fit);
  readings.lineErrors = Errors(readings.line);
  return readings;
}

class RotatedPageTest : public ::testing::TestWithParam<double> {};

TEST_P(RotatedPageTest, ReadsEveryMarkOfARotatedPage) {
  const Readings readings = ReadBothWays(PrintedForm(GetParam(), {}), FormProfile(200));
  ASSERT_EQ(readings.classified, 0);
  EXPECT_EQ(readings.fitErrors, 0);
  // The straight-line model takes x shifts from L alone; a turned page
  // moves bubbles sideways with T too, which it cannot follow.
  if (std::abs(GetParam()) >= 0.6) {
    EXPECT_GT(readings.lineErrors, 10);
  }
}

INSTANTIATE_TEST_SUITE_P(Angles, RotatedPageTest,
                         ::testing::Values(0.3, -0.3, 0.6, -0.6, 1.0, -1.0));

struct StraightCase {
  Shift shift;
  int profileDpi;
};
class StraightPageTest : public ::testing::TestWithParam<StraightCase> {};

TEST_P(StraightPageTest, ReadsAsTheStraightLineModelDoes) {
  const StraightCase& c = GetParam();
  const Readings readings = ReadBothWays(PrintedForm(0.0, c.shift), FormProfile(c.profileDpi));
  ASSERT_EQ(readings.classified, 0);
  ASSERT_EQ(readings.fit.size(), readings.line.size());
  for (std::size_t j = 0; j < readings.fit.size(); ++j) {
    EXPECT_EQ(readings.fit[j].Checked, readings.line[j].Checked) << j;
    EXPECT_EQ(readings.fit[j].shift, c.shift) << j;
  }
  EXPECT_EQ(readings.fitErrors, 0);
}

INSTANTIATE_TEST_SUITE_P(Shifts, StraightPageTest,
                         ::testing::Values(StraightCase{{0, 0}, 200}, StraightCase{{4, -3}, 200},
                                           StraightCase{{20, 15}, 200}, StraightCase{{-18, 9}, 200},
                                           StraightCase{{0, 0}, 300},
                                           StraightCase{{-6, -11}, 300}));

}  // namespace
}  // namespace markwise
