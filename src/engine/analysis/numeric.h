#pragma once

#include <cmath>
#include <cstdint>

namespace markwise {

// Every conversion of a real number to an integer in Markwise takes an exact
// half to the even neighbour (2.5 -> 2, 3.5 -> 4), as stored files rely on.
inline double RoundHalfEven(double value) {
  return std::nearbyint(value);
}

// Rounds half to even into 16 or 32 bits; a value beyond the range saturates
// instead of failing, so a hand-edited file cannot stop a run.
std::int16_t RoundToInt16(double value);
std::int32_t RoundToInt32(double value);

// The greatest and the least whole number whose square is at most, or at
// least, n (n >= 0): exact where a double's square root may be a unit off.
// floor(value) as an integer, with no library call: the baseline x86-64
// target has no rounding instruction. Values beyond +-1e9 are held there.
inline std::int32_t FloorToInt32(double value) {
  const double held = value < -1e9 ? -1e9 : (value > 1e9 ? 1e9 : value);
  const auto whole = static_cast<std::int32_t>(held);
  return whole > held ? whole - 1 : whole;
}

inline std::int64_t FloorSqrt(std::int64_t n) {
  auto s = static_cast<std::int64_t>(std::sqrt(static_cast<double>(n)));
  while (s > 0 && s * s > n) --s;
  while ((s + 1) * (s + 1) <= n) ++s;
  return s;
}
inline std::int64_t CeilSqrt(std::int64_t n) {
  const std::int64_t s = FloorSqrt(n);
  return s * s < n ? s + 1 : s;
}

// 16-bit wrap of an integer result (two's complement).
inline std::int16_t WrapInt16(std::int64_t value) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF));
}

inline std::int16_t MaxOf(std::int16_t a, std::int16_t b) {
  return a >= b ? a : b;
}
inline std::int16_t MinOf(std::int16_t a, std::int16_t b) {
  return a <= b ? a : b;
}

}  // namespace markwise
