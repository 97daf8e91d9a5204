/*
 * Tests the fill value of a bubble: the share of its area covered by ink, held as whole tenths of
 * a percent and truncated rather than rounded. FillTenths computes it, IsFilled decides a mark
 * against a threshold in percent, and FillReaches must reach the same decision from the stored
 * tenths. FillText and ParseFill must keep that decision through the written form. PlainFilled is
 * the real-number reference that the integer code is checked against, at every threshold edge and
 * on random bubbles. The last tests pin the text: one decimal when written, strict digits when
 * parsed, and the Fill attribute of a form result.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "engine/analysis/mark_reading.h"
#include "engine/formats/form_result.h"

namespace markwise {
namespace {

// The reading's decision as a plain real-number comparison, for reference.
bool PlainFilled(std::int32_t ink, std::int32_t area, std::int16_t threshold) {
  // The division is done in long double rather than integers, so the reference adds no truncation
  // of its own; an area of 0 is false before any division.
  return area > 0 && 100.0L * ink / area >= static_cast<long double>(threshold);
}

struct FillCase {
  std::int32_t ink, area;
  // The expected FillTenths result for ink over area.
  std::int32_t tenths;
};

class FillValue : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillValue, IsTruncatedToATenth) {
  const FillCase c = GetParam();
  EXPECT_EQ(FillTenths(c.ink, c.area), c.tenths);
}

INSTANTIATE_TEST_SUITE_P(Cases, FillValue,
                         ::testing::Values(FillCase{157, 314, 500},  // exactly 50 %
                                           FillCase{156, 314, 496},  // 49.68 -> 49.6
                                           FillCase{225, 314, 716},  // solid radius 10
                                           FillCase{349, 452, 772},  // 77.21 -> 77.2
                                           FillCase{2, 3, 666},      // 66.66.. -> 66.6
                                           FillCase{0, 452, 0}, FillCase{452, 452, 1000}));

// Fill >= N exactly when the reading's comparison holds, at and next to the
// boundary of every threshold.
TEST(FillValueTest, ReachesAThresholdExactlyWhenTheReadingFills) {
  // Small areas such as 3 and 7 make one pixel a large share, and areas like 201 and 1257 rarely
  // make threshold * area / 100 whole.
  for (std::int32_t area : {3, 201, 314, 452, 1257, 7, 1000}) {
    for (std::int16_t threshold = 0; threshold <= 100; ++threshold) {
      // Ceiling of threshold * area / 100: for threshold 50 and area 201, (10050 + 99) / 100 =
      // 101, and 101 / 201 is 50.2 % while 100 / 201 is 49.75 %.
      const std::int32_t edge = (threshold * area + 99) / 100;  // least ink that fills
      // Tests ink at edge - 1, edge and edge + 1, clamped at 0 so that threshold 0 never tries
      // negative ink.
      for (std::int32_t ink = edge > 0 ? edge - 1 : 0; ink <= edge + 1; ++ink) {
        const bool filled = IsFilled(ink, area, threshold);
        EXPECT_EQ(filled, PlainFilled(ink, area, threshold)) << ink << "/" << area;
        // Truncating to tenths can lower the value, but never across a whole-percent threshold,
        // because threshold * 10 is itself a whole number of tenths.
        EXPECT_EQ(FillReaches(FillTenths(ink, area), threshold), filled)
            << ink << "/" << area << " at " << threshold;
        EXPECT_EQ(FillReaches(*ParseFill(FillText(FillTenths(ink, area))), threshold), filled);
      }
    }
  }
}

TEST(FillValueTest, AgreesWithThePlainComparisonOnRandomBubbles) {
  // A fixed seed makes any failure repeat with the same bubbles.
  std::mt19937 random(17);
  std::uniform_int_distribution<std::int32_t> areas(1, 20000);
  // Thresholds go 5 past both ends of 0 to 100, so out-of-range thresholds must also agree with
  // the reference.
  std::uniform_int_distribution<int> thresholds(-5, 110);
  for (int i = 0; i < 100000; ++i) {
    const std::int32_t area = areas(random);
    const std::int32_t ink = std::uniform_int_distribution<std::int32_t>(0, area)(random);
    const auto threshold = static_cast<std::int16_t>(thresholds(random));
    // ASSERT stops at the first mismatch instead of printing thousands of failures.
    ASSERT_EQ(IsFilled(ink, area, threshold), PlainFilled(ink, area, threshold));
    ASSERT_EQ(FillReaches(FillTenths(ink, area), threshold), IsFilled(ink, area, threshold));
  }
}

struct FillTextCase {
  const char* text;
  // nullopt means the text must be rejected.
  std::optional<std::int32_t> tenths;
};

class StoredFill : public ::testing::TestWithParam<FillTextCase> {};

TEST_P(StoredFill, ParsesOnlyWhatIsWritten) {
  const FillTextCase c = GetParam();
  EXPECT_EQ(ParseFill(c.text), c.tenths) << c.text;
  // Accepted texts must also come back unchanged after FillText then ParseFill.
  if (c.tenths) EXPECT_EQ(ParseFill(FillText(*c.tenths)), c.tenths);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StoredFill,
    ::testing::Values(FillTextCase{"63.5", 635}, FillTextCase{"0.0", 0}, FillTextCase{"100", 1000},
                      FillTextCase{"7", 70}, FillTextCase{"", std::nullopt},
                      FillTextCase{"-1.0", std::nullopt}, FillTextCase{"63.55", std::nullopt},
                      FillTextCase{"63.", std::nullopt}, FillTextCase{".5", std::nullopt},
                      FillTextCase{"6x", std::nullopt}, FillTextCase{"1e2", std::nullopt}));

TEST(FillValueTest, IsWrittenAsOneDecimal) {
  EXPECT_EQ(FillText(635), "63.5");
  EXPECT_EQ(FillText(0), "0.0");
  EXPECT_EQ(FillText(1000), "100.0");
  FormResult result;
  result.profile = "P";
  result.image = "a.tif";
  // Mark A has 716 tenths and is written Fill="71.6"; mark B has no fill and gets no Fill
  // attribute at all.
  result.marks = {{"A", {}, true, 716}, {"B", {}, false, std::nullopt}};
  result.flags = "multi";
  const std::string text = FormatFormResult(result);
  EXPECT_NE(text.find("Confidence=\"0\" Flags=\"multi\""), std::string::npos) << text;
  EXPECT_NE(text.find("<OMR Name=\"A\" Shift=\"0,0\" Checked=\"1\" Fill=\"71.6\"/>"),
            std::string::npos);
  EXPECT_NE(text.find("<OMR Name=\"B\" Shift=\"0,0\" Checked=\"0\"/>"), std::string::npos);
}

}  // namespace
}  // namespace markwise
