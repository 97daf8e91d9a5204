/*
 * Works out a bubble's expected outline length, and tells whether two profiles have the same
 * resolutions and the same used bubbles in the same order.
 */
#include "engine/analysis/profile.h"

#include <algorithm>

#include "engine/analysis/numeric.h"

namespace markwise {

std::int16_t RingLengthOf(const OmrBubble& bubble) {
  // A circle (B zero) is expected to be as long as its circumference, 2*pi times R.
  if (bubble.B == 0) return RoundToInt16(static_cast<double>(bubble.R) * 6.28318530717958);
  return WrapInt16(2 * (static_cast<std::int64_t>(bubble.R) - bubble.L + bubble.T - bubble.B) - 4);
}

namespace {

// Count can be negative or larger than the list; the bubbles used are the first Count, clamped to
// 0 .. list size.
std::size_t UsedBubbles(const Profile& profile) {
  return std::min(profile.Verariz.size(),
                  static_cast<std::size_t>(std::max<std::int16_t>(0, profile.Count)));
}

}  // namespace

bool SameLayout(const Profile& a, const Profile& b) {
  if (a.DPI_X != b.DPI_X || a.DPI_Y != b.DPI_Y) return false;
  const std::size_t n = UsedBubbles(a);
  if (n != UsedBubbles(b)) return false;
  return std::equal(a.Verariz.begin(), a.Verariz.begin() + static_cast<std::ptrdiff_t>(n),
                    b.Verariz.begin(), [](const OmrBubble& x, const OmrBubble& y) {
                      return x.L == y.L && x.T == y.T && x.R == y.R && x.B == y.B;
                    });
}

}  // namespace markwise
