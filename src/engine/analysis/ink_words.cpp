/*
 * Builds InkWords from a bilevel page. Each stored row's bytes are read eight at a time as
 * big-endian words, so the leftmost pixel lands in the top bit. Bits from column `columns` on are
 * masked to white. The guard words and the extra row after the last one are zeroed, because the
 * storage starts unset.
 */
#include "engine/analysis/ink_words.h"

#include <algorithm>
#include <cstring>

namespace markwise {

namespace {

// Reads the last one to seven bytes of a row; the bytes that are not there stay zero, which is
// white.
std::uint64_t LoadBigEndian(const std::uint8_t* bytes, std::size_t count) {
  std::uint8_t buffer[8] = {};
  std::memcpy(buffer, bytes, count);
  return std::uint64_t{buffer[0]} << 56 | std::uint64_t{buffer[1]} << 48 |
         std::uint64_t{buffer[2]} << 40 | std::uint64_t{buffer[3]} << 32 |
         std::uint64_t{buffer[4]} << 24 | std::uint64_t{buffer[5]} << 16 |
         std::uint64_t{buffer[6]} << 8 | std::uint64_t{buffer[7]};
}

std::uint64_t LoadBigEndian8(const std::uint8_t* bytes) {
  std::uint8_t buffer[8];
  std::memcpy(buffer, bytes, 8);
  return std::uint64_t{buffer[0]} << 56 | std::uint64_t{buffer[1]} << 48 |
         std::uint64_t{buffer[2]} << 40 | std::uint64_t{buffer[3]} << 32 |
         std::uint64_t{buffer[4]} << 24 | std::uint64_t{buffer[5]} << 16 |
         std::uint64_t{buffer[6]} << 8 | std::uint64_t{buffer[7]};
}

}  // namespace

// With 100 columns there are 100/64 + 1 = 2 words a row plus two guards, so 4 words a row, over
// rows + 1 rows to hold the trailing white row.
InkWords::InkWords(const BilevelImage& page, std::int32_t columns)
    : columns_(std::clamp(columns, 0, std::max(0, page.gridWidth))),
      rows_(std::max(0, page.height)),
      wordsPerRow_(columns_ / 64 + 1),
      words_((static_cast<std::size_t>(rows_) + 1) * static_cast<std::size_t>(wordsPerRow_ + 2)) {
  const auto pitch = static_cast<std::size_t>(page.pitch);
  const auto usedBytes = std::min(pitch, (static_cast<std::size_t>(columns_) + 7) / 8);
  const std::int32_t lastWord = (columns_ - 1) / 64;
  for (std::int32_t y = 0; y < rows_; ++y) {
    const std::uint8_t* bytes = page.bits.data() + static_cast<std::size_t>(y) * pitch;
    std::uint64_t* row = Row(y);
    row[-1] = 0;
    std::int32_t k = 0;
    std::size_t first = 0;
    for (; first + 8 <= usedBytes; first += 8, ++k) row[k] = LoadBigEndian8(bytes + first);
    if (first < usedBytes) row[k++] = LoadBigEndian(bytes + first, usedBytes - first);
    // This zeroes every word past the bytes read, up to the right guard at index WordsPerRow(),
    // along with the left guard zeroed above.
    for (; k <= wordsPerRow_; ++k) row[k] = 0;
    if (columns_ > 0) row[lastWord] &= ColumnMask(lastWord, 0, columns_ - 1);
  }
  std::fill(Row(rows_) - 1, Row(rows_) + wordsPerRow_ + 1, 0);
}

// For example, k = 1, first 0 and last 99 give from 64 and to 99, so width 36. The ones are
// shifted by 63 - 35 = 28, which keeps the top 36 bits: columns 64 to 99.
std::uint64_t ColumnMask(std::int64_t k, std::int64_t first, std::int64_t last) {
  const std::int64_t from = std::max(first, k * 64);
  const std::int64_t to = std::min(last, k * 64 + 63);
  if (from > to) return 0;
  const auto width = static_cast<unsigned>(to - from + 1);
  const std::uint64_t ones = width == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << width) - 1);
  return ones << (63 - static_cast<unsigned>(to - k * 64));
}

}  // namespace markwise
