#include "engine/analysis/numeric.h"

#include <cfenv>
#include <limits>

namespace markwise {

namespace {

// nearbyint honours the current rounding mode; Markwise never changes it from
// the default round-to-nearest-even, but a library might, so pin it here.
double NearestEven(double value) {
  const int saved = std::fegetround();
  if (saved == FE_TONEAREST) return std::nearbyint(value);
  std::fesetround(FE_TONEAREST);
  const double result = std::nearbyint(value);
  std::fesetround(saved);
  return result;
}

template <typename Int>
Int Saturate(double rounded) {
  if (std::isnan(rounded)) return 0;
  if (rounded <= static_cast<double>(std::numeric_limits<Int>::min())) {
    return std::numeric_limits<Int>::min();
  }
  if (rounded >= static_cast<double>(std::numeric_limits<Int>::max())) {
    return std::numeric_limits<Int>::max();
  }
  return static_cast<Int>(rounded);
}

}  // namespace

std::int16_t RoundToInt16(double value) {
  return Saturate<std::int16_t>(NearestEven(value));
}

std::int32_t RoundToInt32(double value) {
  return Saturate<std::int32_t>(NearestEven(value));
}

}  // namespace markwise
