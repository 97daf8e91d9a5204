/*
 * Counts the ink pixels of a bilevel page around a centre, either on the ring of radius r or in
 * the disc of radius r. Both clip the square of side 2r+1 around the centre to the page. They then
 * test each ink pixel's rounded distance from the middle of the clipped square.
 */
#include "engine/ring_count.h"

#include <algorithm>
#include <cmath>

#include "engine/numeric.h"

namespace markwise {

namespace {

struct ClippedSquare {
  std::int32_t x0, x1, y0, y1;
};

ClippedSquare Clip(std::int32_t cx, std::int32_t cy, std::int32_t r, const BilevelImage& page) {
  return {std::max(0, cx - r), std::min(page.width - 1, cx + r), std::max(0, cy - r),
          std::min(page.height - 1, cy + r)};
}

template <typename Accept>
std::int32_t CountInSquare(const ClippedSquare& sq, const BilevelImage& page, Accept accept) {
  std::int32_t count = 0;
  // Distances are measured from the middle of the clipped square; away from the edges with r = 3,
  // x0 = cx - 3 and midX = 3, so the middle is cx.
  const double midX = static_cast<double>(sq.x1 - sq.x0) / 2.0;
  const double midY = static_cast<double>(sq.y1 - sq.y0) / 2.0;
  for (std::int32_t py = sq.y0; py <= sq.y1; ++py) {
    const double dy = RoundHalfEven(static_cast<double>(py - sq.y0) - midY);
    for (std::int32_t px = sq.x0; px <= sq.x1; ++px) {
      if (!page.Ink(px, py)) continue;
      const double dx = RoundHalfEven(static_cast<double>(px - sq.x0) - midX);
      // The distance is rounded half to even, so the ring takes pixels that are only near r: dx =
      // 3, dy = 1 gives sqrt(10) = 3.16, which rounds to 3 and lies on a ring of radius 3.
      const double d = RoundHalfEven(std::sqrt(dx * dx + dy * dy));
      if (accept(d)) ++count;
    }
  }
  return count;
}

}  // namespace

std::int32_t RingCount(std::int32_t cx, std::int32_t cy, std::int32_t r, const BilevelImage& page) {
  const double radius = r;
  return CountInSquare(Clip(cx, cy, r, page), page, [radius](double d) { return d == radius; });
}

std::int32_t DiscCount(std::int32_t cx, std::int32_t cy, std::int32_t r, const BilevelImage& page) {
  const double radius = r;
  return CountInSquare(Clip(cx, cy, r, page), page, [radius](double d) { return d <= radius; });
}

}  // namespace markwise
