/*
 * Tests that BubbleMarkSquare places a mark's square on the view. The scale comes from
 * ReviewScaleOf, page resolution over profile resolution, or 1 when either is 0. The centre L, T
 * and the radius R are scaled, the shift is added unscaled, and y is flipped against H. The
 * square's left, top and side are then multiplied by zoom/100, rounded half to even, and offset by
 * the scroll. In the unscaled case, for example, cx = 100 + 3 = 103 and cy = 1000 - 200 + 2 = 802,
 * giving left 103 - 12 = 91, top 1000 - 802 - 12 = 186 and side 24.
 */
#include "app/review_mark_square.h"

#include <gtest/gtest.h>

namespace markwise {
namespace {

// zoom is in percent, and expected is the square's left, top and two equal sides.
struct SquareCase {
  const char* name;
  std::int32_t pageDpi, profileDpi;
  std::int16_t L, T, R;
  Shift shift;
  double zoom;
  int scrollX, scrollY;
  MarkSquare expected;
};

class BubbleMarkSquareTest : public ::testing::TestWithParam<SquareCase> {};

// H = 1000 throughout.
TEST_P(BubbleMarkSquareTest, IsTheSquareOfTheScaledShiftedCircle) {
  const SquareCase& c = GetParam();
  Profile profile;
  profile.DPI_X = profile.DPI_Y = c.profileDpi;
  OmrBubble bubble;
  bubble.L = c.L;
  bubble.T = c.T;
  bubble.R = c.R;
  const PageScale scale = ReviewScaleOf({c.pageDpi, c.pageDpi}, profile);
  EXPECT_EQ(BubbleMarkSquare(bubble, scale, c.shift, 1000, c.zoom, c.scrollX, c.scrollY),
            c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BubbleMarkSquareTest,
    ::testing::Values(
        // cx = 103, cy = 1000 - 200 + 2 = 802: left 91, top 1000 - 802 - 12 = 186.
        SquareCase{"Unscaled", 200, 200, 100, 200, 12, {3, 2}, 100, 0, 0, {91, 186, 24, 24}},
        // Two thirds: cx = round(200 + 2) = 202, cy = round(1000 - 300 - 1) = 699, r = 10.
        SquareCase{"ThreeHundredOnTwoHundred",
                   200,
                   300,
                   300,
                   450,
                   15,
                   {2, -1},
                   100,
                   0,
                   0,
                   {192, 291, 20, 20}},
        SquareCase{
            "PageWithoutResolution", 0, 300, 300, 450, 15, {0, 0}, 100, 0, 0, {285, 435, 30, 30}},
        SquareCase{"ProfileWithoutResolution",
                   200,
                   0,
                   300,
                   450,
                   15,
                   {0, 0},
                   100,
                   0,
                   0,
                   {285, 435, 30, 30}},
        // Zoom 150 scrolled: left round(136.5) - 20 = 116 (a half goes to the even
        // neighbour), top round(279) - 30 = 249, size 36.
        SquareCase{
            "ZoomedAndScrolled", 200, 200, 100, 200, 12, {3, 2}, 150, 20, 30, {116, 249, 36, 36}},
        // Radius 12.5 rounds to 12 (half to even), 13.5 to 14.
        SquareCase{"HalfRadiusToEven", 100, 200, 100, 100, 25, {0, 0}, 100, 0, 0, {38, 38, 24, 24}},
        SquareCase{"HalfRadiusUp", 100, 200, 100, 100, 27, {0, 0}, 100, 0, 0, {36, 36, 28, 28}}),
    [](const ::testing::TestParamInfo<SquareCase>& test) { return std::string(test.param.name); });

// The equality is exact, which holds only if the quotient is taken in float. A double quotient
// would differ in its low bits.
TEST(ReviewScaleTest, IsSinglePrecision) {
  Profile profile;
  profile.DPI_X = 300;
  profile.DPI_Y = 600;
  const PageScale scale = ReviewScaleOf({200, 200}, profile);
  EXPECT_EQ(scale.x, 200.0f / 300.0f);
  EXPECT_EQ(scale.y, 200.0f / 600.0f);
}

}  // namespace
}  // namespace markwise
