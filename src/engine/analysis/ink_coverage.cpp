#include "engine/analysis/ink_coverage.h"

#include <bit>
#include <cstddef>

#include "engine/analysis/blank_page.h"

namespace markwise {

namespace {

constexpr std::int32_t kSampleStep = 8;

// Ink of one row's columns 0 .. width-1.
std::int64_t RowInk(const BilevelImage& page, std::int32_t y) {
  const auto fullBytes = static_cast<std::size_t>(page.width / 8);
  const std::int32_t spareBits = page.width % 8;
  const auto lastByte = static_cast<unsigned>(0xFF00u >> spareBits) & 0xFFu;
  const std::uint8_t* row =
      page.bits.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(page.pitch);
  std::int64_t count = 0;
  for (std::size_t b = 0; b < fullBytes; ++b) count += std::popcount(row[b]);
  if (spareBits != 0) count += std::popcount(static_cast<unsigned>(row[fullBytes] & lastByte));
  return count;
}

}  // namespace

std::int32_t InkPercent(const BilevelImage& page) {
  if (page.empty()) return 0;
  const std::int64_t area = static_cast<std::int64_t>(page.width) * page.height;
  return static_cast<std::int32_t>(InkPixels(page) * 100 / area);
}

bool IsMostlyInk(const BilevelImage& page) {
  if (page.empty()) return false;
  std::int64_t sampled = 0, rows = 0;
  for (std::int32_t y = 0; y < page.height; y += kSampleStep, ++rows) sampled += RowInk(page, y);
  // Well below half on the sample rows: a form, which is mostly paper.
  if (sampled * 5 < rows * page.width * 2) return false;
  const std::int64_t area = static_cast<std::int64_t>(page.width) * page.height;
  return InkPixels(page) * 2 > area;
}

}  // namespace markwise
