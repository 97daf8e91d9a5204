#include "engine/analysis/circle_samples.h"

#include <cmath>

#include "engine/analysis/numeric.h"

namespace markwise {

namespace {

constexpr double kPi = 3.14159265358979;

// A v whose distance from the nearest half exceeds this stays on its side of
// that half after adding any integer of magnitude below kFixedOffsetLimit:
// the sum's rounding error is then below 2^-29.
constexpr double kHalfMargin = 1e-6;

bool InStage(int angle, int stage) {
  switch (stage) {
    case 0:
      return angle % 90 == 0;
    case 1:
      return angle % 45 == 0 && angle % 90 != 0;
    case 2:
      return angle % 15 == 0 && angle % 45 != 0;
    case 3:
      return angle % 5 == 0 && angle % 15 != 0;
    default:
      return angle % 2 == 1 && angle % 5 != 0;
  }
}

}  // namespace

std::array<std::int16_t, kSweepPoints> SweepAngles() {
  std::array<std::int16_t, kSweepPoints> angles{};
  std::size_t next = 0;
  for (int stage = 0; stage < static_cast<int>(kSweepStages.size()); ++stage) {
    for (int angle = 0; angle < 360; ++angle) {
      if (InStage(angle, stage)) angles[next++] = static_cast<std::int16_t>(angle);
    }
  }
  return angles;
}

CircleSamples::CircleSamples(std::int32_t radius) : radius_(radius) {
  const std::array<std::int16_t, kSweepPoints> angles = SweepAngles();
  const double r = radius;
  for (std::size_t i = 0; i < angles.size(); ++i) {
    const double a = angles[i] * kPi / 180;
    xs_[i] = AxisOf(r * std::cos(a));
    ys_[i] = AxisOf(r * std::sin(a));
  }
}

CircleSamples::Axis CircleSamples::AxisOf(double v) {
  Axis axis;
  axis.v = v;
  axis.offset = RoundToInt32(v);
  axis.literal = std::abs(v - std::floor(v) - 0.5) <= kHalfMargin;
  return axis;
}

std::int64_t CircleSamples::Place(std::int64_t c, const Axis& axis) {
  if (!axis.literal && c < kFixedOffsetLimit && c > -kFixedOffsetLimit) return c + axis.offset;
  return static_cast<std::int64_t>(RoundHalfEven(static_cast<double>(c) + axis.v));
}

}  // namespace markwise
