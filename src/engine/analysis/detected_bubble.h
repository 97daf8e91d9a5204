#pragma once

#include <cstdint>

namespace markwise {

// A circle accepted by bubble detection: centre column, centre row counted
// from the bottom of the page (0 = bottom row), radius; all in pixels.
struct DetectedBubble {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t r = 0;

  friend bool operator==(const DetectedBubble&, const DetectedBubble&) = default;
};

}  // namespace markwise
