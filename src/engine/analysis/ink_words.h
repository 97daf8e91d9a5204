#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "engine/analysis/bilevel_image.h"

namespace markwise {

// A page's ink as rows of 64-bit words, the leftmost pixel of a word in its
// top bit, so that 64 neighbouring pixels are tested or changed at once.
// Columns from `columns` on, rows outside the page and everything left of
// column 0 read as white, which lets a search sample past the page edge
// without ever touching memory outside it.
//
// Each row holds WordsPerRow() words, which cover column `columns` too, plus
// a white guard word on either side, and a white row follows the last one,
// so that the *Near accessors need no bounds checks for points up to one
// word left of the page, one column right of it and one row above it.
class InkWords {
 public:
  // Columns 0 .. columns-1 of the page's stored rows (columns <= gridWidth).
  InkWords(const BilevelImage& page, std::int32_t columns);

  std::int32_t Columns() const { return columns_; }
  std::int32_t Rows() const { return rows_; }
  std::int32_t WordsPerRow() const { return wordsPerRow_; }
  // Words from one row to the next, guards included.
  std::int32_t Stride() const { return wordsPerRow_ + 2; }

  // Word 0 of row y, 0 <= y <= Rows(); words -1 .. WordsPerRow() may be read.
  std::uint64_t* Row(std::int32_t y) { return words_.data() + RowStart(y); }
  const std::uint64_t* Row(std::int32_t y) const { return words_.data() + RowStart(y); }

  // Word k of row y (columns 64k .. 64k+63); 0 outside.
  std::uint64_t Word(std::int64_t k, std::int64_t y) const {
    if (y < 0 || y >= rows_ || k < 0 || k >= wordsPerRow_) return 0;
    return Row(static_cast<std::int32_t>(y))[k];
  }

  // Pixels x .. x+63 of row y, pixel x in the top bit; any x and y.
  std::uint64_t Bits64(std::int64_t x, std::int64_t y) const {
    const std::int64_t k = x >> 6;  // floor, also for negative x
    const auto shift = static_cast<unsigned>(x & 63);
    return (Word(k, y) << shift) | ((Word(k + 1, y) >> 1) >> (63 - shift));
  }

  bool Ink(std::int64_t x, std::int64_t y) const {
    if (x < 0 || x >= columns_) return false;
    return (Word(x >> 6, y) >> (63 - (x & 63)) & 1) != 0;
  }

  // Bits64 for -64 <= x < 64 * WordsPerRow() and 0 <= y <= Rows().
  std::uint64_t Bits64Near(std::int32_t x, std::int32_t y) const {
    const std::uint64_t* row = Row(y) + (x >> 6);
    const auto shift = static_cast<unsigned>(x & 63);
    return (row[0] << shift) | ((row[1] >> 1) >> (63 - shift));
  }

  // Ink for -64 <= x < 64 * WordsPerRow() and 0 <= y <= Rows().
  bool InkNear(std::int32_t x, std::int32_t y) const {
    return (Row(y)[x >> 6] >> (63 - (x & 63)) & 1) != 0;
  }

 private:
  std::size_t RowStart(std::int32_t y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(wordsPerRow_ + 2) + 1;
  }

  std::int32_t columns_ = 0;
  std::int32_t rows_ = 0;
  std::int32_t wordsPerRow_ = 0;
  // Every word is written once when the page is read in, so the storage is
  // not cleared beforehand.
  template <typename T>
  struct Unset : std::allocator<T> {
    template <typename U>
    struct rebind {
      using other = Unset<U>;
    };
    template <typename U>
    void construct(U* p) noexcept {
      ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
      ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
  };
  std::vector<std::uint64_t, Unset<std::uint64_t>> words_;
};

// The bits of word k that stand for columns first .. last (inclusive).
std::uint64_t ColumnMask(std::int64_t k, std::int64_t first, std::int64_t last);

}  // namespace markwise
