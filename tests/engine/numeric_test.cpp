/*
 * Checks the numeric helpers. Rounding sends halves to the even neighbour and saturates at the
 * limits of the target type. FloorToInt32 agrees with std::floor in the normal range and clamps at
 * plus or minus one thousand million rather than at the int32 limits.
 */
#include "engine/analysis/numeric.h"

#include <gtest/gtest.h>

#include <cmath>

namespace markwise {
namespace {

TEST(RoundingTest, HalvesGoToTheEvenNeighbour) {
  EXPECT_EQ(RoundToInt16(2.5), 2);
  EXPECT_EQ(RoundToInt16(3.5), 4);
  EXPECT_EQ(RoundToInt16(-2.5), -2);
  EXPECT_EQ(RoundToInt16(0.5), 0);
  EXPECT_EQ(RoundToInt16(12.5), 12);
  EXPECT_EQ(RoundToInt16(13.5), 14);
  // 452.39 is pi times 12 squared; it has no half, so it simply rounds down.
  EXPECT_EQ(RoundToInt32(452.39), 452);
}

TEST(RoundingTest, ValuesBeyondTheRangeSaturate) {
  EXPECT_EQ(RoundToInt16(1e9), 32767);
  EXPECT_EQ(RoundToInt16(-1e9), -32768);
  EXPECT_EQ(RoundToInt32(1e12), 2147483647);
}

// As std::floor everywhere, below zero and on whole numbers too.
TEST(RoundingTest, FloorMatchesTheLibrary) {
  // A step of 0.125 is exact in binary, so the loop lands exactly on every whole number and half.
  for (double v = -40.0; v <= 40.0; v += 0.125) {
    ASSERT_EQ(FloorToInt32(v), static_cast<std::int32_t>(std::floor(v))) << v;
  }
  EXPECT_EQ(FloorToInt32(-0.0), 0);
  // A tiny negative value floors to -1; truncation would give 0.
  EXPECT_EQ(FloorToInt32(-1e-12), -1);
  EXPECT_EQ(FloorToInt32(1e15), 1000000000);
  EXPECT_EQ(FloorToInt32(-1e15), -1000000000);
}

TEST(MaxMinTest, TiesReturnTheFirst) {
  EXPECT_EQ(MaxOf(3, 7), 7);
  EXPECT_EQ(MaxOf(7, 3), 7);
  EXPECT_EQ(MinOf(-2, 5), -2);
  EXPECT_EQ(MinOf(5, 5), 5);
}

}  // namespace
}  // namespace markwise
