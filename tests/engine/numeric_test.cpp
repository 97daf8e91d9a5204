#include "engine/analysis/numeric.h"

#include <gtest/gtest.h>

namespace markwise {
namespace {

TEST(RoundingTest, HalvesGoToTheEvenNeighbour) {
  EXPECT_EQ(RoundToInt16(2.5), 2);
  EXPECT_EQ(RoundToInt16(3.5), 4);
  EXPECT_EQ(RoundToInt16(-2.5), -2);
  EXPECT_EQ(RoundToInt16(0.5), 0);
  EXPECT_EQ(RoundToInt16(12.5), 12);
  EXPECT_EQ(RoundToInt16(13.5), 14);
  EXPECT_EQ(RoundToInt32(452.39), 452);
}

TEST(RoundingTest, ValuesBeyondTheRangeSaturate) {
  EXPECT_EQ(RoundToInt16(1e9), 32767);
  EXPECT_EQ(RoundToInt16(-1e9), -32768);
  EXPECT_EQ(RoundToInt32(1e12), 2147483647);
}

TEST(MaxMinTest, TiesReturnTheFirst) {
  EXPECT_EQ(MaxOf(3, 7), 7);
  EXPECT_EQ(MaxOf(7, 3), 7);
  EXPECT_EQ(MinOf(-2, 5), -2);
  EXPECT_EQ(MinOf(5, 5), 5);
}

}  // namespace
}  // namespace markwise
