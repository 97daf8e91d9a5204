#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/analysis/bilevel_image.h"
#include "engine/analysis/ink_words.h"

namespace markwise {

// The page as bubble detection works on it: its ink, which gap bridging
// changes, and the rows and columns that bridging found without a run of ink.
// W is the page width, H its height, G the stored row length in bits (W plus
// the padding that completes each row to whole 32-bit words). The padding
// columns W .. G-1 are never read: no centre lies there, bridging stops at W
// and sample points beyond the page count as white. So only the W columns of
// the page are kept.
struct InkGrid {
  explicit InkGrid(const BilevelImage& page)
      : ink(page, page.width),
        EmptyRow(static_cast<std::size_t>(ink.Rows()), false),
        EmptyColumn(static_cast<std::size_t>(std::max(0, page.gridWidth)), false),
        gridWidth_(page.gridWidth) {}

  std::int32_t W() const { return ink.Columns(); }
  std::int32_t H() const { return ink.Rows(); }
  std::int32_t G() const { return gridWidth_; }
  // White outside the page.
  bool Ink(std::int32_t x, std::int32_t y) const { return ink.Ink(x, y); }

  InkWords ink;
  std::vector<bool> EmptyRow;     // rows 0 .. H-1
  std::vector<bool> EmptyColumn;  // columns 0 .. G-1

 private:
  std::int32_t gridWidth_;
};

}  // namespace markwise
