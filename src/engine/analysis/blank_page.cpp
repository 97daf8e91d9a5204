/*
 * Counts ink in the page's real columns, leaving out the row padding, and judges a page blank when
 * fewer than one pixel in a thousand is ink.
 */
#include "engine/analysis/blank_page.h"

#include <bit>
#include <cstddef>

namespace markwise {

std::int64_t InkPixels(const BilevelImage& page) {
  if (page.empty()) return 0;
  const auto fullBytes = static_cast<std::size_t>(page.width / 8);
  const std::int32_t spareBits = page.width % 8;
  // Keeps only the leftmost spareBits pixels of the partial byte; width 13 gives one full byte, 5
  // spare bits and mask 0xF8.
  const auto lastByte = static_cast<unsigned>(0xFF00u >> spareBits) & 0xFFu;
  std::int64_t count = 0;
  for (std::int32_t y = 0; y < page.height; ++y) {
    const std::uint8_t* row =
        page.bits.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(page.pitch);
    for (std::size_t b = 0; b < fullBytes; ++b) count += std::popcount(row[b]);
    if (spareBits != 0) count += std::popcount(static_cast<unsigned>(row[fullBytes] & lastByte));
  }
  return count;
}

bool IsBlankPage(const BilevelImage& page) {
  const std::int64_t pixels = static_cast<std::int64_t>(page.width) * page.height;
  // Compares in 64 bits so large pages cannot overflow; a page of zero size has no pixels, so it
  // is not blank.
  return InkPixels(page) * 1000 < pixels;
}

}  // namespace markwise
