#pragma once

#include <cstdint>
#include <vector>

#include "engine/bilevel_image.h"

namespace markwise {

// A page's ink as rows of 64-bit words, the leftmost pixel of a word in its
// top bit, so that 64 neighbouring pixels are tested or changed at once.
// Columns from `columns` on, rows outside the page and everything left of
// column 0 read as white, which lets a search sample past the page edge
// without ever touching memory outside it.
class InkWords {
 public:
  // Columns 0 .. columns-1 of the page's stored rows (columns <= gridWidth).
  InkWords(const BilevelImage& page, std::int32_t columns);

  std::int32_t Columns() const { return columns_; }
  std::int32_t Rows() const { return rows_; }
  std::int32_t WordsPerRow() const { return wordsPerRow_; }

  std::uint64_t* Row(std::int32_t y) { return words_.data() + RowStart(y); }
  const std::uint64_t* Row(std::int32_t y) const { return words_.data() + RowStart(y); }

  // Word k of row y (columns 64k .. 64k+63); 0 outside.
  std::uint64_t Word(std::int64_t k, std::int64_t y) const {
    if (y < 0 || y >= rows_ || k < 0 || k >= wordsPerRow_) return 0;
    return words_[RowStart(static_cast<std::int32_t>(y)) + static_cast<std::size_t>(k)];
  }

  // Pixels x .. x+63 of row y, pixel x in the top bit; any x.
  std::uint64_t Bits64(std::int64_t x, std::int64_t y) const {
    const std::int64_t k = x >> 6;  // floor, also for negative x
    const auto shift = static_cast<unsigned>(x & 63);
    const std::uint64_t high = Word(k, y);
    if (shift == 0) return high;
    return (high << shift) | (Word(k + 1, y) >> (64 - shift));
  }

  bool Ink(std::int64_t x, std::int64_t y) const {
    if (x < 0 || x >= columns_) return false;
    return (Word(x >> 6, y) >> (63 - (x & 63)) & 1) != 0;
  }

  // Writes the words back over the page's stored rows.
  void CopyTo(BilevelImage& page) const;

 private:
  std::size_t RowStart(std::int32_t y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(wordsPerRow_);
  }

  std::int32_t columns_ = 0;
  std::int32_t rows_ = 0;
  std::int32_t wordsPerRow_ = 0;
  std::vector<std::uint64_t> words_;
};

// The bits of word k that stand for columns first .. last (inclusive).
std::uint64_t ColumnMask(std::int64_t k, std::int64_t first, std::int64_t last);

}  // namespace markwise
