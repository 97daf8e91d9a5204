#pragma once

#include <cstdint>

#include "engine/analysis/bilevel_image.h"

namespace markwise {

// Ink pixels at rounded distance exactly r from the centre, over the square
// (cx +- r, cy +- r) clipped to the page (columns < width, rows < height).
// Distances are measured from the middle of the clipped square, so near an
// edge the measured ring is not centred on (cx, cy).
std::int32_t RingCount(std::int32_t cx, std::int32_t cy, std::int32_t r, const BilevelImage& page);

// Ink pixels at rounded distance r or less, over the same clipped square.
std::int32_t DiscCount(std::int32_t cx, std::int32_t cy, std::int32_t r, const BilevelImage& page);

// Ink pixels in columns first .. last of row y, counted a word at a time
// (0 <= y < height, 0 <= first, last < width; none when first > last).
std::int32_t RowInk(const BilevelImage& page, std::int32_t y, std::int64_t first,
                    std::int64_t last);

// Ink pixels of row y under `mask`, whose top bit stands for column `left`
// (0 <= y < height, 0 <= left, and every column the mask holds on the page).
std::int32_t MaskedRowInk(const BilevelImage& page, std::int32_t y, std::int64_t left,
                          std::uint64_t mask);

}  // namespace markwise
