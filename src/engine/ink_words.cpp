/*
 * Packs a bilevel page into rows of 64-bit words and writes them back. The constructor reads eight
 * stored bytes per word, first byte in the top bits, and masks off columns from `columns` on.
 * CopyTo reverses this and keeps the page's bits beyond `columns`. ColumnMask picks a column range
 * inside one word.
 */
#include "engine/ink_words.h"

#include <algorithm>

namespace markwise {

// Columns are clamped to 0..gridWidth; 100 columns need 2 words per row.
InkWords::InkWords(const BilevelImage& page, std::int32_t columns)
    : columns_(std::clamp(columns, 0, std::max(0, page.gridWidth))),
      rows_(std::max(0, page.height)),
      wordsPerRow_((columns_ + 63) / 64),
      words_(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(wordsPerRow_), 0) {
  const auto pitch = static_cast<std::size_t>(page.pitch);
  for (std::int32_t y = 0; y < rows_; ++y) {
    const std::uint8_t* bytes = page.bits.data() + static_cast<std::size_t>(y) * pitch;
    std::uint64_t* row = Row(y);
    for (std::int32_t k = 0; k < wordsPerRow_; ++k) {
      const auto first = static_cast<std::size_t>(k) * 8;
      // Bytes past the row's pitch read as 0 (white).
      const std::size_t end = std::min(first + 8, pitch);
      std::uint64_t word = 0;
      for (std::size_t b = first; b < first + 8; ++b)
        word = (word << 8) | (b < end ? bytes[b] : 0u);
      // Masking with columns 0..columns-1 whitens everything from `columns` on; with no columns
      // the mask is 0.
      row[k] = word & ColumnMask(k, 0, columns_ - 1);
    }
  }
}

void InkWords::CopyTo(BilevelImage& page) const {
  const auto pitch = static_cast<std::size_t>(page.pitch);
  for (std::int32_t y = 0; y < rows_ && y < page.height; ++y) {
    std::uint8_t* bytes = page.bits.data() + static_cast<std::size_t>(y) * pitch;
    const std::uint64_t* row = Row(y);
    // With 12 columns two bytes are written, and the low four bits of the second byte are kept
    // from the page.
    const std::size_t usedBytes = std::min(pitch, (static_cast<std::size_t>(columns_) + 7) / 8);
    for (std::size_t b = 0; b < usedBytes; ++b) {
      const std::uint64_t word = row[b / 8];
      const auto byte = static_cast<std::uint8_t>(word >> (56 - 8 * (b % 8)));
      // Columns beyond `columns` were never read in, so their stored bits stay.
      const auto keep = static_cast<std::uint8_t>(
          ~(ColumnMask(static_cast<std::int64_t>(b / 8), 0, columns_ - 1) >> (56 - 8 * (b % 8))));
      bytes[b] = static_cast<std::uint8_t>((bytes[b] & keep) | byte);
    }
  }
}

std::uint64_t ColumnMask(std::int64_t k, std::int64_t first, std::int64_t last) {
  const std::int64_t from = std::max(first, k * 64);
  const std::int64_t to = std::min(last, k * 64 + 63);
  if (from > to) return 0;
  const auto width = static_cast<unsigned>(to - from + 1);
  // Width 64 is special-cased because shifting a 64-bit value by 64 is undefined.
  const std::uint64_t ones = width == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << width) - 1);
  // E.g. k=0, columns 3..5: three ones shifted left by 58, which are bits 3..5 counting from the
  // top.
  return ones << (63 - static_cast<unsigned>(to - k * 64));
}

}  // namespace markwise
