#pragma once

#include <cstdint>

#include "engine/analysis/bilevel_image.h"

namespace markwise {

// Drawing on a test page in grid coordinates (rows from the bottom); anything
// off the page is left out.

inline void Put(BilevelImage& page, std::int32_t x, std::int32_t y, bool ink = true) {
  if (x >= 0 && y >= 0 && x < page.width && y < page.height) page.SetInk(x, y, ink);
}

// Pixels whose distance from (cx, cy), rounded, is first .. last: a circle
// outline of radius first that is last - first + 1 pixels wide.
inline void Outline(BilevelImage& page, std::int32_t cx, std::int32_t cy, std::int32_t first,
                    std::int32_t last, bool ink = true) {
  const std::int64_t low = first <= 0 ? 0 : std::int64_t{first} * first - first + 1;
  const std::int64_t high = std::int64_t{last} * last + last;
  for (std::int32_t dy = -last; dy <= last; ++dy) {
    for (std::int32_t dx = -last; dx <= last; ++dx) {
      const std::int64_t s = std::int64_t{dx} * dx + std::int64_t{dy} * dy;
      if (s >= low && s <= high) Put(page, cx + dx, cy + dy, ink);
    }
  }
}

inline void Disc(BilevelImage& page, std::int32_t cx, std::int32_t cy, std::int32_t r,
                 bool ink = true) {
  Outline(page, cx, cy, 0, r, ink);
}

inline void Box(BilevelImage& page, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                std::int32_t y1, bool ink = true) {
  for (std::int32_t y = y0; y <= y1; ++y) {
    for (std::int32_t x = x0; x <= x1; ++x) Put(page, x, y, ink);
  }
}

// A rectangle's frame, `width` pixels wide, inside x0 .. x1, y0 .. y1.
inline void Frame(BilevelImage& page, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                  std::int32_t y1, std::int32_t width) {
  Box(page, x0, y0, x1, y0 + width - 1);
  Box(page, x0, y1 - width + 1, x1, y1);
  Box(page, x0, y0, x0 + width - 1, y1);
  Box(page, x1 - width + 1, y0, x1, y1);
}

}  // namespace markwise
