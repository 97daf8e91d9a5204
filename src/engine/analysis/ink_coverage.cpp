#include "engine/analysis/ink_coverage.h"

#include <cstddef>
#include <cstring>

namespace markwise {

namespace {

constexpr std::int32_t kSampleStep = 16;

// Set bits of a word by halving sums: without a target flag for the popcnt
// instruction std::popcount is a library call, too slow for every page.
std::int64_t WordInk(std::uint64_t word) {
  word -= (word >> 1) & 0x5555555555555555ull;
  word = (word & 0x3333333333333333ull) + ((word >> 2) & 0x3333333333333333ull);
  word = (word + (word >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<std::int64_t>((word * 0x0101010101010101ull) >> 56);
}

// Ink of one row's columns 0 .. width-1.
std::int64_t RowInk(const BilevelImage& page, std::int32_t y) {
  const auto fullBytes = static_cast<std::size_t>(page.width / 8);
  const std::int32_t spareBits = page.width % 8;
  const auto lastByte = static_cast<std::uint64_t>((0xFF00u >> spareBits) & 0xFFu);
  const std::uint8_t* row =
      page.bits.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(page.pitch);
  std::int64_t count = 0;
  std::size_t b = 0;
  for (; b + 8 <= fullBytes; b += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, row + b, 8);
    count += WordInk(word);
  }
  for (; b < fullBytes; ++b) count += WordInk(row[b]);
  if (spareBits != 0) count += WordInk(row[fullBytes] & lastByte);
  return count;
}

std::int64_t PageInk(const BilevelImage& page) {
  std::int64_t ink = 0;
  for (std::int32_t y = 0; y < page.height; ++y) ink += RowInk(page, y);
  return ink;
}

}  // namespace

std::int32_t InkPercent(const BilevelImage& page) {
  if (page.empty()) return 0;
  const std::int64_t area = static_cast<std::int64_t>(page.width) * page.height;
  return static_cast<std::int32_t>(PageInk(page) * 100 / area);
}

bool IsMostlyInk(const BilevelImage& page) {
  if (page.empty()) return false;
  std::int64_t sampled = 0, rows = 0;
  for (std::int32_t y = 0; y < page.height; y += kSampleStep, ++rows) sampled += RowInk(page, y);
  // Well below half on the sample rows: a form, which is mostly paper.
  if (sampled * 5 < rows * page.width * 2) return false;
  const std::int64_t area = static_cast<std::int64_t>(page.width) * page.height;
  return PageInk(page) * 2 > area;
}

}  // namespace markwise
