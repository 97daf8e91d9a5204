#include "engine/analysis/fit_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "drawn_page.h"
#include "engine/analysis/bubble_search.h"
#include "engine/analysis/ring_count.h"
#include "engine/formats/form_result.h"
#include "engine/pipeline/page_reading.h"

namespace markwise {
namespace {

using drawn::MakeProfile;

constexpr int kWidth = 1000, kHeight = 700;

// 60 bubbles of radius 12 on a 300 dpi page, 10 columns by 6 rows.
Profile Grid() {
  return MakeProfile("Grid", drawn::GridBubbles(10, 6, 80, 80, 90, 100, 12));
}

ProfileSet SetOf(Profile profile) {
  ProfileSet set;
  set.profiles.push_back(std::move(profile));
  set.ProfileCount = 1;
  set.ActiveProfileCount = 1;
  return set;
}

// The grid printed moved by (dx, dy), leaving out the bubbles in `missing`
// and filling those in `filled` (outline and all).
BilevelImage PrintedGrid(const Profile& profile, double dx, double dy,
                         const std::set<std::size_t>& missing = {},
                         const std::set<std::size_t>& filled = {}) {
  BilevelImage page = BilevelImage::Blank(kWidth, kHeight, 300, 300);
  for (std::size_t j = 0; j < profile.Verariz.size(); ++j) {
    if (missing.count(j) != 0) continue;
    const auto at = drawn::ExpectedAt(profile.Verariz[j], kHeight);
    if (filled.count(j) != 0) {
      drawn::FillDisc(page, at.x + dx, at.y + dy, 13.4);
    } else {
      drawn::DrawCircle(page, at.x + dx, at.y + dy, 12);
    }
  }
  return page;
}

std::set<std::size_t> Every(std::size_t step, std::size_t from = 0) {
  std::set<std::size_t> which;
  for (std::size_t j = from; j < 60; j += step) which.insert(j);
  return which;
}

struct FitCase {
  const char* what;
  double dx, dy;
  std::set<std::size_t> missing;
  std::set<std::size_t> filled;
  std::vector<Shift> shifts;  // per bubble, or empty for none
  std::int32_t found;         // kAny: not checked
  bool passed;
};
constexpr std::int32_t kAny = -1;
class FitCheckTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitCheckTest, CountsTheRingsNearTheirFittedPlaces) {
  const FitCase& c = GetParam();
  const Profile profile = Grid();
  const BilevelImage page = PrintedGrid(profile, c.dx, c.dy, c.missing, c.filled);
  std::vector<Shift> shifts = c.shifts;
  shifts.resize(profile.Verariz.size(), c.shifts.empty() ? Shift{} : c.shifts.back());
  const FitCheck fit = CheckFit(page, profile, shifts);
  EXPECT_EQ(fit.bubbles, 60) << c.what;
  if (c.found != kAny) EXPECT_EQ(fit.found, c.found) << c.what;
  EXPECT_EQ(fit.passed, c.passed) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Placements, FitCheckTest,
    ::testing::Values(
        FitCase{"in place", 0, 0, {}, {}, {}, 60, true},
        FitCase{"three pixels off", 3, 0, {}, {}, {}, kAny, false},
        FitCase{"followed by its shift", 9, -7, {}, {}, {Shift{9, -7}}, 60, true},
        FitCase{"six pixels off", 6, 0, {}, {}, {}, 0, false},
        FitCase{"filled bubbles count", 0, 0, {}, Every(3), {}, 60, true},
        FitCase{"six of sixty missing", 0, 0, Every(10), {}, {}, 54, true},
        FitCase{"eight missing", 0, 0, Every(8), {}, {}, 52, false},
        FitCase{"twelve missing", 0, 0, Every(5), {}, {}, 48, false},
        // Nine columns of ten on rings, and all ten a column over.
        FitCase{"a column off", 90, 0, {}, {}, {}, 54, false},
        FitCase{"first column at the edge", -67, 0, {}, {}, {Shift{-67, 0}}, 60, true},
        FitCase{"first column cut by the edge", -72, 0, {}, {}, {Shift{-72, 0}}, kAny, false},
        FitCase{"last row cut by the foot", 0, 110, {}, {}, {Shift{0, 110}}, kAny, false}));

// One-pixel outlines whose radius lies halfway between two whole ones, as a
// thin ring at a low resolution comes out: half its pixels round to each
// radius, and neither holds the ratio alone.
TEST(FitCheckTest, AThinRingBetweenTwoRadiiIsFound) {
  const Profile profile = Grid();
  BilevelImage page = BilevelImage::Blank(kWidth, kHeight, 300, 300);
  for (const OmrBubble& bubble : profile.Verariz) {
    const auto at = drawn::ExpectedAt(bubble, kHeight);
    drawn::DrawRing(page, at.x, at.y, 12.5, 1.0);
  }
  const auto first = drawn::ExpectedAt(profile.Verariz.front(), kHeight);
  const auto cx = static_cast<std::int32_t>(first.x), cy = static_cast<std::int32_t>(first.y);
  for (const std::int32_t r : {11, 12, 13}) {
    ASSERT_FALSE(
        RingFound(RingCount(cx, cy, r, page), SearchedRingLength(profile.Verariz.front(), r, 1.0f)))
        << "radius " << r << " alone holds the ring";
  }
  const FitCheck fit = CheckFit(page, profile, {});
  EXPECT_EQ(fit.found, 60);
  EXPECT_TRUE(fit.passed);
}

// The form placed two columns off: its first two columns land on the
// question labels beside the rows, solid bars that hold any ring and fill
// any disc. Only rings with paper around them count.
TEST(FitCheckTest, LabelsUnderMisplacedBubblesAreNoRings) {
  const Profile profile = Grid();
  BilevelImage page = BilevelImage::Blank(kWidth, kHeight, 300, 300);
  for (std::size_t j = 0; j < profile.Verariz.size(); ++j) {
    const auto at = drawn::ExpectedAt(profile.Verariz[j], kHeight);
    if (j % 10 >= 2) {
      drawn::DrawCircle(page, at.x, at.y, 12);
      continue;
    }
    for (int y = -12; y <= 12; ++y) {
      for (int x = -22; x <= 22; ++x)
        page.SetInk(static_cast<int>(at.x) + x, static_cast<int>(at.y) + y, true);
    }
  }
  const FitCheck fit = CheckFit(page, profile, {});
  EXPECT_EQ(fit.found, 48);
  EXPECT_FALSE(fit.passed);
}

// A dense grid printed 10 % larger, as "fit to page" does, and placed where
// it lies: its rings stand out at their own size, however close the
// neighbours are.
TEST(FitCheckTest, ADenseFormPrintedLargerFitsWhereItLies) {
  const Profile profile = MakeProfile("Dense", drawn::GridBubbles(12, 8, 60, 60, 48, 48, 18));
  constexpr double kPrinted = 1.1;
  BilevelImage page = BilevelImage::Blank(kWidth, kHeight, 300, 300);
  std::vector<Shift> shifts;
  for (const OmrBubble& bubble : profile.Verariz) {
    const auto at = drawn::ExpectedAt(bubble, kHeight);
    const double x = at.x * kPrinted, y = kHeight - bubble.T * kPrinted;
    drawn::DrawRing(page, x, y, bubble.R * kPrinted, 3.0);
    shifts.push_back({static_cast<std::int16_t>(std::lround(x - at.x)),
                      static_cast<std::int16_t>(std::lround(y - at.y))});
  }
  const FitCheck fit = CheckFit(page, profile, shifts);
  EXPECT_EQ(fit.found, fit.bubbles);
  EXPECT_TRUE(fit.passed);
}

TEST(FitCheckTest, AProfileWithoutBubblesPasses) {
  const FitCheck fit =
      CheckFit(BilevelImage::Blank(50, 50, 300, 300), MakeProfile("Empty", {}), {});
  EXPECT_EQ(fit.bubbles, 0);
  EXPECT_TRUE(fit.passed);
  EXPECT_EQ(fit.FoundShare(), 1.0);
}

TEST(FitCheckTest, TheToleranceFollowsTheResolution) {
  const Profile profile = Grid();
  BilevelImage page = PrintedGrid(profile, 0, 0);
  EXPECT_EQ(CheckFit(page, profile, {}).tolerance, 2.0);
  page.dpiX = page.dpiY = 600;
  EXPECT_EQ(CheckFit(page, profile, {}).tolerance, 4.0);
  EXPECT_EQ(CheckFit(page, profile, {}).residualLimit, 2.0);
  page.dpiX = page.dpiY = 150;
  EXPECT_EQ(CheckFit(page, profile, {}).tolerance, 1.5);
  EXPECT_EQ(CheckFit(page, profile, {}).residualLimit, 1.0);
}

// Only the sampled bubbles of the profile are printed (every tenth): the
// classification sees all of its samples, the fit check sees the rest gone.
TEST(PageFitTest, APageWhoseBubblesAreNotThereIsReadButMarkedForTheReview) {
  const Profile profile = Grid();
  std::set<std::size_t> unsampled;
  for (std::size_t j = 0; j < 60; ++j) {
    if (j % 6 != 0) unsampled.insert(j);  // Count 60: stride round(59 / 10) = 6
  }
  const BilevelImage page = PrintedGrid(profile, 0, 0, unsampled);
  const PageReading reading = ReadPage(page, "p.tif", SetOf(profile), ReadOptions{50});
  ASSERT_TRUE(reading.Classified());
  EXPECT_EQ(reading.WinnerMatch().confidence, 100);
  ASSERT_TRUE(reading.fit);
  EXPECT_TRUE(reading.FitFailed());
  EXPECT_EQ(reading.fit->found, 10);
  ASSERT_EQ(reading.notes.size(), 1u);
  EXPECT_EQ(reading.notes[0],
            "Image [p.tif] fit check failed for [Grid]: 10 of 60 bubbles found within 2.0 px "
            "(90 % needed), median residual 0.0 px (1.0 px allowed)");
  EXPECT_EQ(ResultCheckOf(reading), "fit");
  FormResult result = FormResultOf(profile, "p.tif", reading.WinnerMatch(), reading.marks);
  result.check = ResultCheckOf(reading);
  EXPECT_NE(FormatFormResult(result).find(R"(Confidence="100" Check="fit")"), std::string::npos);
}

TEST(PageFitTest, AWellPrintedPageCarriesNoCheck) {
  const Profile profile = Grid();
  const BilevelImage page = PrintedGrid(profile, 5, -4, {}, Every(4));
  const PageReading reading = ReadPage(page, "p.tif", SetOf(profile), ReadOptions{50});
  ASSERT_TRUE(reading.Classified());
  EXPECT_FALSE(reading.FitFailed());
  EXPECT_TRUE(reading.notes.empty());
  EXPECT_EQ(ResultCheckOf(reading), "");
  for (std::size_t j = 0; j < reading.marks.size(); ++j) {
    EXPECT_EQ(reading.marks[j].Checked, j % 4 == 0) << j;
  }
}

// A bare grid in the middle of the page, moved past the plain search: it
// fits turned half round as well, with no labels beside it and its sheet as
// near the middle either way. It is read, but not passed on unseen.
TEST(PageFitTest, AFormThatFitsAsWellTurnedIsMarkedForTheReview) {
  const Profile profile = Grid();
  const BilevelImage page = PrintedGrid(profile, 60, 0);
  const PageReading reading = ReadPage(page, "p.tif", SetOf(profile), ReadOptions{50});
  ASSERT_TRUE(reading.Classified()) << reading.classification.verdict;
  ASSERT_TRUE(reading.fit);
  EXPECT_TRUE(reading.fit->turnInDoubt) << reading.placement;
  EXPECT_EQ(ResultCheckOf(reading), "fit");
  ASSERT_EQ(reading.notes.size(), 1u);
  EXPECT_NE(reading.notes[0].find(", the form fits as well turned"), std::string::npos)
      << reading.notes[0];
}

}  // namespace
}  // namespace markwise
