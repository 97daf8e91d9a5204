#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/analysis/bilevel_image.h"
#include "engine/analysis/numeric.h"

namespace markwise {

// The ring and disc counts exactly as defined, pixel by pixel: every pixel of
// the square around the centre clipped to the page, its offsets from the middle
// of that square and its distance each rounded half to even. The reference
// that the optimised counts are held to.
inline std::int32_t PlainCount(std::int32_t cx, std::int32_t cy, std::int32_t r,
                               const BilevelImage& page, bool disc) {
  const std::int32_t x0 = std::max(0, cx - r), x1 = std::min(page.width - 1, cx + r);
  const std::int32_t y0 = std::max(0, cy - r), y1 = std::min(page.height - 1, cy + r);
  std::int32_t count = 0;
  for (std::int32_t py = y0; py <= y1; ++py) {
    for (std::int32_t px = x0; px <= x1; ++px) {
      const double dy = RoundHalfEven((py - y0) - (y1 - y0) / 2.0);
      const double dx = RoundHalfEven((px - x0) - (x1 - x0) / 2.0);
      const double d = RoundHalfEven(std::sqrt(dx * dx + dy * dy));
      const bool counted = disc ? d <= r : d == r;
      if (counted && page.Ink(px, py)) ++count;
    }
  }
  return count;
}

inline std::int32_t PlainRingCount(std::int32_t cx, std::int32_t cy, std::int32_t r,
                                   const BilevelImage& page) {
  return PlainCount(cx, cy, r, page, false);
}

inline std::int32_t PlainDiscCount(std::int32_t cx, std::int32_t cy, std::int32_t r,
                                   const BilevelImage& page) {
  return PlainCount(cx, cy, r, page, true);
}

}  // namespace markwise
