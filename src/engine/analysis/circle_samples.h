#pragma once

#include <array>
#include <cstdint>

namespace markwise {

// The bubble search samples 216 points of a circle, cheapest first, in five
// stages; a centre goes on to the next stage only while its hits keep up.
struct SweepStage {
  int first;      // index of the stage's first point
  int end;        // one past its last point
  int entryMark;  // hits needed from the stages before
};
inline constexpr std::array<SweepStage, 5> kSweepStages = {{
    {0, 4, 0},      // 0, 90, 180, 270 degrees
    {4, 8, 2},      // 45, 135, 225, 315
    {8, 24, 3},     // multiples of 15 that are not multiples of 45
    {24, 72, 12},   // multiples of 5 that are not multiples of 15
    {72, 216, 34},  // odd degrees that are not multiples of 5
}};
inline constexpr int kSweepPoints = 216;

// The angle in whole degrees of each sample point, in sweep order.
std::array<std::int16_t, kSweepPoints> SweepAngles();

// The sample points of one radius: point i of centre (x, y) is
// (rnd(x + r cos a), rnd(y + r sin a)), a in radians = degrees * 3.14159265358979 / 180,
// rnd rounding half to even.
//
// Mostly rnd(x + v) = x + rnd(v), so the offsets are worked out once. Not
// where v lies on (or a rounding error away from) a half, as r cos 60 does for
// odd r: there the sum's own rounding and the parity of x decide, so such a
// point is computed literally every time. Far out coordinates are computed
// literally too, where the sum could lose the fraction of v.
class CircleSamples {
 public:
  explicit CircleSamples(std::int32_t radius);

  std::int32_t radius() const { return radius_; }

  std::int64_t X(std::int64_t x, int i) const { return Place(x, xs_[Index(i)]); }
  std::int64_t Y(std::int64_t y, int i) const { return Place(y, ys_[Index(i)]); }

  // True when point i is always (x + dx, y + dy) for coordinates within
  // kFixedOffsetLimit, with the offsets below.
  bool FixedOffset(int i) const { return !xs_[Index(i)].literal && !ys_[Index(i)].literal; }
  std::int32_t Dx(int i) const { return xs_[Index(i)].offset; }
  std::int32_t Dy(int i) const { return ys_[Index(i)].offset; }
  // Whether one coordinate of point i is computed literally, and its
  // unrounded offset r cos a or r sin a; points sharing an offset share X or Y.
  bool LiteralX(int i) const { return xs_[Index(i)].literal; }
  bool LiteralY(int i) const { return ys_[Index(i)].literal; }
  double ExactDx(int i) const { return xs_[Index(i)].v; }
  double ExactDy(int i) const { return ys_[Index(i)].v; }

  static constexpr std::int64_t kFixedOffsetLimit = std::int64_t{1} << 22;

 private:
  struct Axis {
    double v = 0;             // r cos a or r sin a
    std::int32_t offset = 0;  // rnd(v)
    bool literal = false;     // v too near a half for a fixed offset
  };

  static std::size_t Index(int i) { return static_cast<std::size_t>(i); }
  static std::int64_t Place(std::int64_t c, const Axis& axis);
  static Axis AxisOf(double v);

  std::int32_t radius_;
  std::array<Axis, kSweepPoints> xs_;
  std::array<Axis, kSweepPoints> ys_;
};

}  // namespace markwise
