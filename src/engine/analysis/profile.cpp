#include "engine/analysis/profile.h"

#include "engine/analysis/numeric.h"

namespace markwise {

std::int16_t RingLengthOf(const OmrBubble& bubble) {
  if (bubble.B == 0) return RoundToInt16(static_cast<double>(bubble.R) * 6.28318530717958);
  return WrapInt16(2 * (static_cast<std::int64_t>(bubble.R) - bubble.L + bubble.T - bubble.B) - 4);
}

}  // namespace markwise
