#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/bilevel_image.h"

namespace markwise {

// The page as bubble detection works on it: the ink bits as stored, which gap
// bridging changes, and the rows and columns it found without a run of ink.
// W is the page width, H its height, G the stored row length in bits (W plus
// the padding that completes each row to whole 32-bit words).
struct InkGrid {
  explicit InkGrid(BilevelImage ink)
      : page(std::move(ink)),
        EmptyRow(static_cast<std::size_t>(std::max(0, page.height)), false),
        EmptyColumn(static_cast<std::size_t>(std::max(0, page.gridWidth)), false) {}

  std::int32_t W() const { return page.width; }
  std::int32_t H() const { return page.height; }
  std::int32_t G() const { return page.gridWidth; }
  bool Ink(std::int32_t x, std::int32_t y) const { return page.Ink(x, y); }

  BilevelImage page;
  std::vector<bool> EmptyRow;     // rows 0 .. H-1
  std::vector<bool> EmptyColumn;  // columns 0 .. G-1
};

}  // namespace markwise
