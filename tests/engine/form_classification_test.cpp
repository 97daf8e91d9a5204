/*
 * Tests ClassifyPage, which decides which profile of a ProfileSet a bilevel page holds by looking
 * for the outline rings of a sample of each profile's bubbles. Helpers build profiles of bubbles
 * in rows and draw circles where a page should show them, optionally moved, so each test controls
 * which samples can be found. ClassifyPage fills one ProfileMatch per profile with counts,
 * confidence, per-bubble found flags and shifts. It returns a Classification with the winner's
 * index, or -1, and a verdict line. The tests pin the share a winner needs, ties, inactive and
 * empty profiles, when a ring counts, the sample stride, scaling between resolutions, and the
 * verdict's wording and locale.
 */
#include "engine/analysis/form_classification.h"

#include <gtest/gtest.h>

#include <locale>
#include <set>
#include <vector>

#include "drawn_page.h"
#include "engine/analysis/bubble_search.h"
#include "engine/analysis/ring_count.h"

namespace markwise {
namespace {

using drawn::Bubble;
using drawn::MakeProfile;

// Page height in pixels; it goes to ExpectedAt because a bubble's T is counted up from the foot of
// the page, as the drawing at page.height - b.T * scale below shows.
constexpr int kHeight = 400;

// n bubbles of radius 10 in rows of ten, 80 pixels apart: far enough that a
// search never reaches a neighbour's circle.
std::vector<OmrBubble> Row(int n, int top = 100, const std::string& prefix = "Q") {
  std::vector<OmrBubble> bubbles;
  for (int j = 0; j < n; ++j) {
    // Bubble j sits in column j % 10 and row j / 10: j = 11, named Q12, is at x 140 and y top +
    // 80.
    bubbles.push_back(
        Bubble(prefix + std::to_string(j + 1), 60 + (j % 10) * 80, top + (j / 10) * 80, 10));
  }
  return bubbles;
}

// Prints the circles of the chosen bubbles where a page of the profile's
// resolution should show them, moved by (dx, dy).
void Print(BilevelImage& page, const Profile& profile, const std::set<int>& which, int dx = 0,
           int dy = 0) {
  for (int j : which) {
    const auto at = drawn::ExpectedAt(profile.Verariz[static_cast<std::size_t>(j)], page.height);
    // The first bubble's R is used for every circle, which fits the uniform radii the helpers here
    // build.
    drawn::DrawCircle(page, at.x + dx, at.y + dy, profile.Verariz[0].R);
  }
}

std::set<int> FirstOf(int n) {
  std::set<int> which;
  for (int j = 0; j < n; ++j) which.insert(j);
  return which;
}

ProfileSet SetOf(std::vector<Profile> profiles) {
  ProfileSet set;
  set.profiles = std::move(profiles);
  // ProfileCount follows the number of profiles given.
  set.ProfileCount = static_cast<std::int16_t>(set.profiles.size());
  return set;
}

struct ShareCase {
  int bubbles;
  int printed;
  std::int16_t result;
  std::int16_t confidence;
  // The verdict line ClassifyPage must produce for this case, spaces included.
  const char* line;
};
class ClassificationShareTest : public ::testing::TestWithParam<ShareCase> {};

TEST_P(ClassificationShareTest, WinsOnlyAboveHalfOfTheSamples) {
  const ShareCase& c = GetParam();
  const ProfileSet set = SetOf({MakeProfile("Exam", Row(c.bubbles))});
  BilevelImage page = BilevelImage::Blank(900, kHeight, 300, 300);
  Print(page, set.profiles[0], FirstOf(c.printed));
  std::vector<ProfileMatch> matches;
  const Classification classification = ClassifyPage(page, "p.tif", set, matches);
  EXPECT_EQ(classification.winner, c.result);
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(matches[0].testedCount, c.bubbles);
  EXPECT_EQ(matches[0].matchedCount, c.printed);
  EXPECT_EQ(matches[0].confidence, c.confidence);
  EXPECT_EQ(classification.verdict, c.line);
}

// Confidence is matched over tested as a rounded percent, and only a share above 50 wins: 6 of 11
// is 54.5, written 55, and wins, while 5 of 10 is exactly 50 and does not. With nothing found the
// verdict names no profile.
INSTANTIATE_TEST_SUITE_P(
    Shares, ClassificationShareTest,
    ::testing::Values(
        ShareCase{11, 6, 0, 55, "Image [p.tif] classified as [Exam] with confidence [55.00] "},
        ShareCase{10, 5, -1, 50,
                  "Image [p.tif] unclassified as [Exam] with LOW confidence [50.00] "},
        ShareCase{8, 1, -1, 12,  // 12.5 goes to the even 12
                  "Image [p.tif] unclassified as [Exam] with LOW confidence [12.00] "},
        ShareCase{8, 3, -1, 38,  // 37.5 goes to 38
                  "Image [p.tif] unclassified as [Exam] with LOW confidence [38.00] "},
        ShareCase{12, 12, 0, 100, "Image [p.tif] classified as [Exam] with confidence [100.00] "},
        ShareCase{10, 0, -1, 0, "Image [p.tif] unclassified"}));

TEST(ClassifyPageTest, KeepsTheShiftsOfALowWinner) {
  const ProfileSet set = SetOf({MakeProfile("Exam", Row(10))});
  BilevelImage page = BilevelImage::Blank(900, kHeight, 300, 300);
  // Five of ten printed, moved by (2, 1): too few to win, yet the shifts found for the printed
  // bubbles are still kept.
  Print(page, set.profiles[0], {0, 1, 2, 3, 4}, 2, 1);
  std::vector<ProfileMatch> matches;
  ASSERT_EQ(ClassifyPage(page, "p.tif", set, matches).winner, -1);
  EXPECT_EQ(matches[0].verariZhifts[4], (Shift{2, 1}));
  // A bubble that was not found keeps a zero shift and found false.
  EXPECT_EQ(matches[0].verariZhifts[5], (Shift{0, 0}));
  EXPECT_TRUE(matches[0].found[4]);
  EXPECT_FALSE(matches[0].found[5]);
}

TEST(ClassifyPageTest, ATieInScoreAndFitOfDifferentLayoutsIsNoDecision) {
  Profile a = MakeProfile("A", Row(5, 100, "a"));
  Profile b = MakeProfile("B", Row(5, 250, "b"));
  BilevelImage page = BilevelImage::Blank(900, kHeight, 300, 300);
  // Each profile finds four of its five bubbles, so score and fit are equal while the layouts
  // differ.
  Print(page, a, {0, 1, 2, 3});
  Print(page, b, {1, 2, 3, 4});
  std::vector<ProfileMatch> matches;
  const Classification first = ClassifyPage(page, "p", SetOf({a, b}), matches);
  EXPECT_EQ(first.winner, -1);
  EXPECT_EQ(first.verdict, "Image [p] unclassified: tie between [A] and [B]");
  const Classification swapped = ClassifyPage(page, "p", SetOf({b, a}), matches);
  // The tie names the profiles in set order, so swapping them swaps the names.
  EXPECT_EQ(swapped.verdict, "Image [p] unclassified: tie between [B] and [A]");
}

TEST(ClassifyPageTest, ATieInScoreGoesToTheProfileThatFitsAllItsBubbles) {
  // Both score 100 on their samples (every other bubble); only B's
  // unsampled bubbles are printed as well.
  Profile a = MakeProfile("A", Row(21, 60, "a"));
  Profile b = MakeProfile("B", Row(21, 60, "b"));
  // B sits 2 pixels right of A, so A's samples still land on B's printed rings and score 100.
  for (OmrBubble& bubble : b.Verariz) bubble.L = static_cast<std::int16_t>(bubble.L + 2);
  // A's odd bubbles, the unsampled ones with stride 2, move 40 pixels down where nothing is
  // printed; only the fit of all bubbles tells A from B.
  for (std::size_t j = 1; j < 21; j += 2) {
    a.Verariz[j].T = static_cast<std::int16_t>(a.Verariz[j].T + 40);
  }
  BilevelImage page = BilevelImage::Blank(900, kHeight, 300, 300);
  Print(page, b, FirstOf(21));
  std::vector<ProfileMatch> matches;
  // Both orders are tried so the win cannot come from position in the set.
  for (const auto& set : {SetOf({a, b}), SetOf({b, a})}) {
    const Classification classification = ClassifyPage(page, "p", set, matches);
    ASSERT_GE(classification.winner, 0) << classification.verdict;
    EXPECT_EQ(set.profiles[static_cast<std::size_t>(classification.winner)].Name, "B");
  }
}

TEST(ClassifyPageTest, OfTwoProfilesWithOneLayoutTheEarlierWins) {
  Profile a = MakeProfile("A", Row(5, 100, "a"));
  Profile b = MakeProfile("B", Row(5, 100, "b"));
  EXPECT_TRUE(SameLayout(a, b));
  BilevelImage page = BilevelImage::Blank(900, kHeight, 300, 300);
  Print(page, a, FirstOf(5));
  std::vector<ProfileMatch> matches;
  const Classification first = ClassifyPage(page, "p", SetOf({a, b}), matches);
  // Same layout with equal score: the earlier profile wins, and the later keeps confidence 0.
  EXPECT_EQ(first.winner, 0);
  EXPECT_EQ(first.verdict, "Image [p] classified as [A] with confidence [100.00] ");
  EXPECT_EQ(matches[0].confidence, 100);
  EXPECT_EQ(matches[1].confidence, 0);  // only the winner gets a confidence
  // Changing a single radius is enough for the layouts to differ.
  b.Verariz[3].R = 11;
  EXPECT_FALSE(SameLayout(a, b));
}

TEST(ClassifyPageTest, AStrictlyHigherLaterProfileWins) {
  Profile a = MakeProfile("A", Row(5, 100, "a"));
  Profile b = MakeProfile("B", Row(5, 250, "b"));
  BilevelImage page = BilevelImage::Blank(900, kHeight, 300, 300);
  Print(page, a, {0, 1, 2});
  Print(page, b, {0, 1, 2, 3});
  std::vector<ProfileMatch> matches;
  // A finds 3 of 5 and B 4 of 5; the later B wins with 80 because its score is strictly higher.
  EXPECT_EQ(ClassifyPage(page, "p", SetOf({a, b}), matches).winner, 1);
  EXPECT_EQ(matches[1].confidence, 80);
}

TEST(ClassifyPageTest, AnInactiveProfileNeverWinsNorCountsAsFound) {
  Profile exact = MakeProfile("Exact", Row(5, 100, "e"), 300, /*active=*/false);
  Profile other = MakeProfile("Other", Row(5, 250, "o"));
  BilevelImage page = BilevelImage::Blank(900, kHeight, 300, 300);
  Print(page, exact, FirstOf(5));
  std::vector<ProfileMatch> matches;
  const Classification unprinted = ClassifyPage(page, "p", SetOf({exact, other}), matches);
  EXPECT_EQ(unprinted.winner, -1);
  EXPECT_EQ(unprinted.verdict, "Image [p] unclassified");
  // The inactive profile is not tested, so its counts stay 0 even with all its bubbles printed.
  EXPECT_EQ(matches[0].testedCount, 0);
  EXPECT_EQ(matches[0].matchedCount, 0);

  Print(page, other, {0, 1, 2});
  const Classification printed = ClassifyPage(page, "p", SetOf({exact, other}), matches);
  // Other wins with 3 of 5, which is 60, while the inactive profile holds every ring.
  EXPECT_EQ(printed.winner, 1);
  EXPECT_EQ(printed.verdict, "Image [p] classified as [Other] with confidence [60.00] ");
}

TEST(ClassifyPageTest, AProfileWithoutBubblesIsPassedOver) {
  Profile a = MakeProfile("A", Row(5, 100, "a"));
  Profile empty = MakeProfile("Empty", {});
  Profile c = MakeProfile("C", Row(5, 250, "c"));
  Profile wrongCount = MakeProfile("WrongCount", {});
  wrongCount.Count = 4;  // no bubbles behind it
  BilevelImage page = BilevelImage::Blank(900, kHeight, 300, 300);
  Print(page, a, {0, 1, 2});
  Print(page, c, FirstOf(5));
  std::vector<ProfileMatch> matches;
  // The profile with no bubbles and the one whose Count claims four bubbles it lacks are passed
  // over; A's 3 of 5 loses to C's 5 of 5.
  EXPECT_EQ(ClassifyPage(page, "p", SetOf({a, empty, wrongCount, c}), matches).winner, 3);
  EXPECT_EQ(matches[1].testedCount, 0);
  EXPECT_EQ(matches[3].testedCount, 5);
  EXPECT_EQ(matches[3].confidence, 100);

  const Classification emptyFirst = ClassifyPage(page, "p", SetOf({empty, c}), matches);
  // An empty profile placed first does not win by position.
  EXPECT_EQ(emptyFirst.winner, 1);
  EXPECT_EQ(emptyFirst.verdict, "Image [p] classified as [C] with confidence [100.00] ");
  const Classification onlyEmpty = ClassifyPage(page, "p", SetOf({empty}), matches);
  EXPECT_EQ(onlyEmpty.verdict, "Image [p] unclassified");
}

// Sheets that hold no form, against a profile whose form they are not.
enum class Sheet { Blank, Bars, Black, MostlyBlack };
struct SheetCase {
  Sheet sheet;
  const char* line;
};
class NothingToFindTest : public ::testing::TestWithParam<SheetCase> {};

BilevelImage SheetOf(Sheet sheet) {
  BilevelImage page = BilevelImage::Blank(900, kHeight, 300, 300);
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      bool ink = false;
      switch (sheet) {
        case Sheet::Blank:
          break;
        case Sheet::Bars:  // bars 40 pixels wide, 40 apart, across the page
          ink = (y / 40) % 2 == 0;
          break;
        case Sheet::Black:
          ink = true;
          break;
        case Sheet::MostlyBlack:  // a white strip down a fifth of the width
          // The strip of x below 180 stays white, so 720 of 900 columns are ink.
          ink = x >= page.width / 5;
          break;
      }
      if (ink) page.SetInk(x, y, true);
    }
  }
  return page;
}

TEST_P(NothingToFindTest, IsUnclassifiedWithItsReason) {
  const SheetCase& c = GetParam();
  const ProfileSet set = SetOf({MakeProfile("Exam", Row(30, 80)), MakeProfile("B", Row(5, 250))});
  std::vector<ProfileMatch> matches;
  const Classification classification = ClassifyPage(SheetOf(c.sheet), "p", set, matches);
  EXPECT_EQ(classification.winner, -1);
  EXPECT_EQ(classification.verdict, c.line);
}

// Both dark sheets are refused for their share of ink, written as 100 and 80 percent in the
// verdict.
INSTANTIATE_TEST_SUITE_P(
    Sheets, NothingToFindTest,
    ::testing::Values(
        SheetCase{Sheet::Blank, "Image [p] unclassified"},
        SheetCase{Sheet::Bars, "Image [p] unclassified"},  // half ink: no ring stands out
        SheetCase{Sheet::Black,
                  "Image [p] unclassified: 100 % of the page is ink, no form is that dark"},
        SheetCase{Sheet::MostlyBlack,
                  "Image [p] unclassified: 80 % of the page is ink, no form is that dark"}));

TEST(ClassifyPageTest, ARingCountsOnlyWhereItStandsOutFromThePaperAroundIt) {
  const Profile profile = MakeProfile("Exam", Row(10));
  BilevelImage page = BilevelImage::Blank(900, kHeight, 300, 300);
  Print(page, profile, FirstOf(10));
  // A heavy border around three of them: the band outside the ring is ink.
  for (int j : {0, 1, 2}) {
    const auto at = drawn::ExpectedAt(profile.Verariz[static_cast<std::size_t>(j)], kHeight);
    for (int radius = 13; radius <= 15; ++radius) drawn::DrawCircle(page, at.x, at.y, radius);
  }
  std::vector<ProfileMatch> matches;
  EXPECT_EQ(ClassifyPage(page, "p", SetOf({profile}), matches).winner, 0);
  EXPECT_EQ(matches[0].matchedCount, 7);
  EXPECT_FALSE(matches[0].found[0]);
  EXPECT_TRUE(matches[0].found[3]);
}

TEST(ClassifyPageTest, ANeighbourTouchingTheBandDoesNotHideARing) {
  // Bubbles 24 pixels apart: each one's ring lies in the band of the next.
  std::vector<OmrBubble> bubbles;
  // Centres only 24 pixels apart with radius 10, so rings come close to their neighbours.
  for (int j = 0; j < 10; ++j)
    bubbles.push_back(Bubble("Q" + std::to_string(j), 60 + 24 * j, 100, 10));
  const Profile profile = MakeProfile("Close", bubbles);
  BilevelImage page = BilevelImage::Blank(900, kHeight, 300, 300);
  Print(page, profile, FirstOf(10));
  std::vector<ProfileMatch> matches;
  EXPECT_EQ(ClassifyPage(page, "p", SetOf({profile}), matches).winner, 0);
  // Confidence 100 shows every sampled ring is still found with its neighbour nearby.
  EXPECT_EQ(matches[0].confidence, 100);
}

// A thin outline (1.5 pixels) on a 150 dpi scan of a 200 dpi form: the
// radius 14 x 0.75 = 10.5 rounds to 10, where the ring holds too little ink,
// while radius 11 holds enough.
TEST(ClassifyPageTest, AThinOutlineAtASmallerScaleIsFoundAtTheNextRadius) {
  std::vector<OmrBubble> bubbles;
  for (int j = 0; j < 12; ++j) {
    bubbles.push_back(
        Bubble("Q" + std::to_string(j), 102 + (j % 6) * 160, 100 + (j / 6) * 160, 14));
  }
  const Profile profile = MakeProfile("Thin", bubbles, 200);
  BilevelImage page = BilevelImage::Blank(900, 500, 150, 150);
  for (const OmrBubble& b : profile.Verariz) {
    // Rings are drawn at three quarters of the profile coordinates and radius, the 150 / 200
    // scale.
    drawn::DrawRing(page, b.L * 0.75, page.height - b.T * 0.75, b.R * 0.75, 1.5);
  }
  const ExpectedCircle circle =
      ExpectedCircleOf(profile.Verariz[0], ScaleOf(page, profile), page.height);
  ASSERT_EQ(circle.r, 10);
  EXPECT_FALSE(circle.wholeRadius);
  // At radius 10 alone the ring is not found, so the 100 below can only come from searching beyond
  // that radius.
  EXPECT_FALSE(RingFound(RingCount(circle.cx, circle.cy, 10, page), circle.ringLength));
  std::vector<ProfileMatch> matches;
  const Classification classification = ClassifyPage(page, "p", SetOf({profile}), matches);
  EXPECT_EQ(classification.winner, 0) << classification.verdict;
  EXPECT_EQ(matches[0].confidence, 100);
}

TEST(ClassifyPageTest, ACountBeyondTheBubblesSamplesOnlyTheBubblesPresent) {
  Profile profile = MakeProfile("A", Row(5));
  profile.Count = 20;  // stride round(19 / 10) = 2: bubbles 0, 2 and 4 exist
  BilevelImage page = BilevelImage::Blank(900, kHeight, 300, 300);
  Print(page, profile, FirstOf(5));
  std::vector<ProfileMatch> matches;
  EXPECT_EQ(ClassifyPage(page, "p", SetOf({profile}), matches).winner, 0);
  // Of the samples the stride gives, only 0, 2 and 4 have bubbles, so 3 are tested, while the
  // shifts keep one slot per counted bubble.
  EXPECT_EQ(matches[0].testedCount, 3);
  EXPECT_EQ(matches[0].verariZhifts.size(), 20u);
}

TEST(ClassifyPageTest, BubblesWithoutRingLengthAreNeverFound) {
  std::vector<OmrBubble> bubbles = Row(4);
  // RingLength 0 for bubble 1, and radius 0 for bubble 2 with RingLengthOf recomputed for that
  // radius.
  bubbles[1].RingLength = 0;
  bubbles[2].R = 0;
  bubbles[2].RingLength = RingLengthOf(bubbles[2]);
  const Profile profile = MakeProfile("A", bubbles);
  BilevelImage page = BilevelImage::Blank(900, kHeight, 300, 300);
  Print(page, profile, FirstOf(4));
  page.SetInk(bubbles[2].L, kHeight - bubbles[2].T, true);  // a dot where R = 0 looks
  std::vector<ProfileMatch> matches;
  EXPECT_EQ(ClassifyPage(page, "p", SetOf({profile}), matches).winner, -1);
  // Neither is found even with a circle or dot under it, leaving 2 of 4, which is not above half.
  EXPECT_EQ(matches[0].matchedCount, 2);
  EXPECT_FALSE(matches[0].found[1]);
  EXPECT_FALSE(matches[0].found[2]);
}

TEST(ClassifyPageTest, FindsEachSampleAtThePageShift) {
  const Profile profile = MakeProfile("A", Row(25));
  for (const Shift shift : {Shift{4, -3}, Shift{-20, 15}, Shift{25, 25}}) {
    BilevelImage page = BilevelImage::Blank(900, kHeight, 300, 300);
    // The shifts reach (25, 25), so the search must reach at least that far from the expected
    // place.
    Print(page, profile, FirstOf(25), shift.x, shift.y);
    std::vector<ProfileMatch> matches;
    ASSERT_EQ(ClassifyPage(page, "p", SetOf({profile}), matches).winner, 0);
    for (std::size_t j = 0; j < 25; ++j) {
      const bool sampled = j % 2 == 0;  // stride round(24 / 10) = 2
      EXPECT_EQ(matches[0].found[j], sampled) << j;
      // Unsampled bubbles get no shift of their own, only the default.
      EXPECT_EQ(matches[0].verariZhifts[j], sampled ? shift : Shift{}) << j;
    }
  }
}

struct StrideCase {
  std::int16_t bubbles;
  std::int32_t stride;
  std::size_t samples;
};
class SampleStrideTest : public ::testing::TestWithParam<StrideCase> {};

TEST_P(SampleStrideTest, SamplesAboutTenBubbles) {
  const StrideCase& c = GetParam();
  EXPECT_EQ(SampleStride(c.bubbles), c.stride);
  std::vector<OmrBubble> bubbles(static_cast<std::size_t>(c.bubbles));
  Profile profile = MakeProfile("p", bubbles);
  const std::vector<std::int32_t> sampled = SampledBubbles(profile);
  ASSERT_EQ(sampled.size(), c.samples);
  for (std::size_t i = 0; i < sampled.size(); ++i) {
    EXPECT_EQ(sampled[i], static_cast<std::int32_t>(i) * c.stride);
  }
}

// The cases follow round((n - 1) / 10) with halves to even and at least 1: 16 gives 1.5 to 2, 26
// gives 2.5 to 2, 36 gives 3.5 to 4 and samples 0 to 32, nine in all.
INSTANTIATE_TEST_SUITE_P(Counts, SampleStrideTest,
                         ::testing::Values(StrideCase{100, 10, 10}, StrideCase{25, 2, 13},
                                           StrideCase{16, 2, 8}, StrideCase{12, 1, 12},
                                           StrideCase{5, 1, 5}, StrideCase{1, 1, 1},
                                           StrideCase{2, 1, 2}, StrideCase{26, 2, 13},
                                           StrideCase{36, 4, 9}, StrideCase{0, 1, 0}));

TEST(ClassifyPageTest, AOneBubbleProfileSamplesItsBubbleOnce) {
  const Profile profile = MakeProfile("One", Row(1));
  BilevelImage page = BilevelImage::Blank(900, kHeight, 300, 300);
  Print(page, profile, {0});
  std::vector<ProfileMatch> matches;
  // With one bubble the stride is 1, so its bubble is tested once.
  EXPECT_EQ(ClassifyPage(page, "p", SetOf({profile}), matches).winner, 0);
  EXPECT_EQ(matches[0].testedCount, 1);
  EXPECT_EQ(matches[0].confidence, 100);
}

struct ResolutionCase {
  int pageDpi;
  int profileDpi;
  int R;  // scales to a whole radius
};
class ClassificationResolutionTest : public ::testing::TestWithParam<ResolutionCase> {};

// Profile coordinates that scale to whole page pixels.
Profile ScalableProfile(const ResolutionCase& c) {
  std::vector<OmrBubble> bubbles;
  for (int j = 0; j < 12; ++j) {
    // Coordinates are 96 + 168 k, so at scales 2/3, 3/4 and 3/2 they land on whole pixels: 96 *
    // 2/3 = 64 and 168 * 3/4 = 126.
    bubbles.push_back(Bubble("Q" + std::to_string(j), 96 + (j % 6) * 168, 96 + (j / 6) * 168, c.R));
  }
  return MakeProfile("Scaled", bubbles, c.profileDpi);
}

TEST_P(ClassificationResolutionTest, FindsEveryCircleAtTheScaledPlace) {
  const ResolutionCase& c = GetParam();
  const Profile profile = ScalableProfile(c);
  // A page dpi of 0 is drawn at scale 1, and ClassifyPage must find the rings there too.
  const double scale = c.pageDpi > 0 ? static_cast<double>(c.pageDpi) / c.profileDpi : 1.0;
  BilevelImage page = BilevelImage::Blank(1600, 900, c.pageDpi, c.pageDpi);
  for (const OmrBubble& b : profile.Verariz) {
    drawn::DrawCircle(page, b.L * scale, page.height - b.T * scale,
                      static_cast<int>(std::lround(b.R * scale)));
  }
  std::vector<ProfileMatch> matches;
  EXPECT_EQ(ClassifyPage(page, "p", SetOf({profile}), matches).winner, 0);
  EXPECT_EQ(matches[0].confidence, 100);
  // Rings drawn exactly at the scaled places leave no shift on any bubble.
  for (const Shift& shift : matches[0].verariZhifts) EXPECT_EQ(shift, Shift{});
}

INSTANTIATE_TEST_SUITE_P(Resolutions, ClassificationResolutionTest,
                         ::testing::Values(ResolutionCase{200, 300, 15},
                                           ResolutionCase{150, 200, 16},
                                           ResolutionCase{300, 200, 10},
                                           ResolutionCase{300, 300, 14},
                                           ResolutionCase{0, 300, 14}));

TEST(ClassificationResolutionTest, TheStoredRingLengthIsOutOfReachOnASmallerScan) {
  // Why the length follows the searched radius: a whole circle of radius 10
  // shows fewer than 70 % of the outline a radius-15 bubble was stored with.
  const OmrBubble bubble = Bubble("a", 300, 300, 15);
  BilevelImage page = BilevelImage::Blank(400, 400);
  drawn::DrawCircle(page, 200, 200, 10);
  const std::int32_t count = RingCount(200, 200, 10, page);
  EXPECT_FALSE(RingFound(count, bubble.RingLength));
  // SearchedRingLength scales the stored length to the searched radius 10, two thirds of 15, and
  // the same count then passes.
  EXPECT_TRUE(RingFound(count, SearchedRingLength(bubble, 10, 2.0f / 3.0f)));
}

// A decimal comma, as a German or French system would have it.
struct CommaPoint : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

TEST(ClassifyPageTest, WritesTheConfidenceWithTheLocaleDecimalSeparator) {
  // Before the global locale changes, the confidence is written with a point.
  EXPECT_EQ(ConfidenceText(85), "85.00");
  // The locale takes the facet made with new; global returns the previous locale, which is
  // restored before the assertions run.
  const std::locale previous =
      std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
  const ProfileSet set = SetOf({MakeProfile("Exam", Row(11))});
  BilevelImage page = BilevelImage::Blank(900, kHeight, 300, 300);
  Print(page, set.profiles[0], FirstOf(6));
  std::vector<ProfileMatch> matches;
  const Classification classification = ClassifyPage(page, "p.tif", set, matches);
  std::locale::global(previous);
  // The verdict follows the global locale, so 6 of 11 is written 55,00.
  EXPECT_EQ(classification.verdict, "Image [p.tif] classified as [Exam] with confidence [55,00] ");
}

TEST(ClassifyPageTest, RebuildsTheMatchesOnEveryPage) {
  const ProfileSet set = SetOf({MakeProfile("A", Row(5)), MakeProfile("B", Row(5, 250))});
  BilevelImage page = BilevelImage::Blank(900, kHeight, 300, 300);
  // Seven stale matches, one with a confidence, go in; ClassifyPage must rebuild them to one per
  // profile.
  std::vector<ProfileMatch> matches(7);
  matches[0].confidence = 99;
  Print(page, set.profiles[0], FirstOf(5));
  ClassifyPage(page, "p", set, matches);
  ASSERT_EQ(matches.size(), 2u);
  BilevelImage blank = BilevelImage::Blank(900, kHeight, 300, 300);
  EXPECT_EQ(ClassifyPage(blank, "q", set, matches).winner, -1);
  // A blank page after a good one leaves zeros, not the previous page's values.
  EXPECT_EQ(matches[0].confidence, 0);
  EXPECT_EQ(matches[0].matchedCount, 0);
}

}  // namespace
}  // namespace markwise
