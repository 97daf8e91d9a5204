#include "engine/analysis/circle_samples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "engine/analysis/numeric.h"

namespace markwise {
namespace {

// A sample coordinate as defined: rnd(x + r cos a) and rnd(y + r sin a), the
// angle a in degrees turned into radians with pi as 3.14159265358979.
double RadiusCos(std::int32_t r, int angle) {
  return r * std::cos(angle * 3.14159265358979 / 180);
}
double RadiusSin(std::int32_t r, int angle) {
  return r * std::sin(angle * 3.14159265358979 / 180);
}
std::int64_t Literal(std::int64_t c, double v) {
  return static_cast<std::int64_t>(RoundHalfEven(static_cast<double>(c) + v));
}

TEST(SweepAnglesTest, StagesHoldTheirAnglesOnce) {
  const auto angles = SweepAngles();
  EXPECT_EQ(std::set<std::int16_t>(angles.begin(), angles.end()).size(), 216u);
  const std::vector<int> sizes = {4, 4, 16, 48, 144};
  for (std::size_t s = 0; s < kSweepStages.size(); ++s) {
    EXPECT_EQ(kSweepStages[s].end - kSweepStages[s].first, sizes[s]);
    if (s > 0) EXPECT_EQ(kSweepStages[s].first, kSweepStages[s - 1].end);
  }
  EXPECT_EQ(std::vector<int>(angles.begin(), angles.begin() + 8),
            (std::vector<int>{0, 90, 180, 270, 45, 135, 225, 315}));
  for (int i = kSweepStages[2].first; i < kSweepStages[2].end; ++i) {
    const auto a = static_cast<std::size_t>(i);
    EXPECT_TRUE(angles[a] % 15 == 0 && angles[a] % 45 != 0) << angles[a];
  }
  for (int i = kSweepStages[3].first; i < kSweepStages[3].end; ++i) {
    const auto a = static_cast<std::size_t>(i);
    EXPECT_TRUE(angles[a] % 5 == 0 && angles[a] % 15 != 0) << angles[a];
  }
  for (int i = kSweepStages[4].first; i < kSweepStages[4].end; ++i) {
    const auto a = static_cast<std::size_t>(i);
    EXPECT_TRUE(angles[a] % 2 == 1 && angles[a] % 5 != 0) << angles[a];
  }
  EXPECT_EQ(kSweepStages[1].entryMark, 2);
  EXPECT_EQ(kSweepStages[2].entryMark, 3);
  EXPECT_EQ(kSweepStages[3].entryMark, 12);
  EXPECT_EQ(kSweepStages[4].entryMark, 34);
}

// Every point of every radius the settings allow (and some beyond), for every
// coordinate of a large page, both parities and a few far-out ones.
TEST(CircleSamplesTest, EveryPointMatchesTheLiteralRounding) {
  const auto angles = SweepAngles();
  std::vector<std::int64_t> coordinates;
  for (std::int64_t c = -60; c <= 3400; ++c) coordinates.push_back(c);
  for (std::int64_t c : {std::int64_t{8191}, std::int64_t{8192}, std::int64_t{65535},
                         std::int64_t{65536}, std::int64_t{1048575}, std::int64_t{1048576},
                         CircleSamples::kFixedOffsetLimit - 1, CircleSamples::kFixedOffsetLimit,
                         CircleSamples::kFixedOffsetLimit + 1, std::int64_t{1} << 40}) {
    coordinates.push_back(c);
    coordinates.push_back(-c);
  }
  std::int64_t mismatches = 0;
  for (std::int32_t r = -2; r <= 27; ++r) {
    const CircleSamples samples(r);
    for (int i = 0; i < kSweepPoints; ++i) {
      const int a = angles[static_cast<std::size_t>(i)];
      const double vx = RadiusCos(r, a), vy = RadiusSin(r, a);
      for (const std::int64_t c : coordinates) {
        const bool same = samples.X(c, i) == Literal(c, vx) && samples.Y(c, i) == Literal(c, vy);
        if (!same && mismatches++ == 0) ADD_FAILURE() << "r " << r << " angle " << a << " at " << c;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// Why a fixed offset cannot serve everywhere: 15 cos 60 lies a rounding error
// above 7.5, and whether x + 7.5... rounds up or to the even neighbour depends
// on how large x is and on its parity.
TEST(CircleSamplesTest, HalfWayPointsDependOnTheCentre) {
  const auto angles = SweepAngles();
  const int at60 = static_cast<int>(std::find(angles.begin(), angles.end(), 60) - angles.begin());
  const CircleSamples samples(15);
  EXPECT_FALSE(samples.FixedOffset(at60));
  std::set<std::int64_t> offsets;
  for (std::int64_t x = 0; x < 4000; ++x) offsets.insert(samples.X(x, at60) - x);
  EXPECT_EQ(offsets, (std::set<std::int64_t>{7, 8}));
  EXPECT_EQ(samples.X(3000, at60), 3008);
  EXPECT_EQ(samples.X(3001, at60), 3008);
  // The four points of the first stage are plain offsets for every radius.
  for (std::int32_t r = 0; r <= 40; ++r) {
    const CircleSamples s(r);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(s.FixedOffset(i)) << r;
    EXPECT_EQ(s.Dx(0), r);
    EXPECT_EQ(s.Dy(1), r);
    EXPECT_EQ(s.Dx(2), -r);
    EXPECT_EQ(s.Dy(3), -r);
  }
}

}  // namespace
}  // namespace markwise
