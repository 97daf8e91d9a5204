#include "engine/analysis/adaptive_threshold.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace markwise {

namespace {

// One value per block, row 0 at the bottom of the page.
template <typename T>
struct BlockValues {
  std::int32_t columns = 0;
  std::int32_t rows = 0;
  std::vector<T> values;

  BlockValues(std::int32_t c, std::int32_t r, T fill)
      : columns(c),
        rows(r),
        values(static_cast<std::size_t>(c) * static_cast<std::size_t>(r), fill) {}
  T& At(std::int32_t i, std::int32_t j) { return values[Index(i, j)]; }
  T At(std::int32_t i, std::int32_t j) const { return values[Index(i, j)]; }

 private:
  std::size_t Index(std::int32_t i, std::int32_t j) const {
    return static_cast<std::size_t>(j) * static_cast<std::size_t>(columns) +
           static_cast<std::size_t>(i);
  }
};

struct BlockStats {
  BlockValues<std::uint8_t> mean;
  BlockValues<std::uint8_t> min;
};

std::int32_t BlocksAcross(std::int32_t pixels, std::int32_t shift) {
  return (pixels + (1 << shift) - 1) >> shift;
}

// Sums and minima of the pixels of rows y0 .. y1-1 in groups of `group`
// columns, from group `first` on; the last group may be narrower.
void MeasureGroups(const GreyImage& page, std::int32_t group, std::int32_t first, std::int32_t y0,
                   std::int32_t y1, std::uint32_t* sums, std::uint8_t* mins) {
  for (std::int32_t g = first; g * group < page.width; ++g) {
    std::uint32_t sum = 0;
    std::uint8_t darkest = 255;
    const std::int32_t x1 = std::min(page.width, (g + 1) * group);
    for (std::int32_t y = y0; y < y1; ++y) {
      const std::uint8_t* row = page.Row(y);
      for (std::int32_t x = g * group; x < x1; ++x) {
        sum += row[x];
        darkest = std::min(darkest, row[x]);
      }
    }
    sums[g] = sum;
    mins[g] = darkest;
  }
}

#if defined(__SSE2__)
// Groups of eight columns, sixteen columns at a time: the sums of absolute
// differences from zero give each group's sum in a row, and the minima are
// kept bytewise until the rows are done.
void MeasureGroupsOfEight(const GreyImage& page, std::int32_t y0, std::int32_t y1,
                          std::uint32_t* sums, std::uint8_t* mins) {
  const std::int32_t bulk = page.width & ~15;
  const __m128i zero = _mm_setzero_si128();
  for (std::int32_t x = 0; x < bulk; x += 16) {
    __m128i sum = zero;
    __m128i darkest = _mm_set1_epi8(-1);
    for (std::int32_t y = y0; y < y1; ++y) {
      const __m128i levels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(page.Row(y) + x));
      sum = _mm_add_epi64(sum, _mm_sad_epu8(levels, zero));
      darkest = _mm_min_epu8(darkest, levels);
    }
    darkest = _mm_min_epu8(darkest, _mm_srli_epi64(darkest, 32));
    darkest = _mm_min_epu8(darkest, _mm_srli_epi64(darkest, 16));
    darkest = _mm_min_epu8(darkest, _mm_srli_epi64(darkest, 8));
    sums[x / 8] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(sum));
    sums[x / 8 + 1] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(sum, 8)));
    mins[x / 8] = static_cast<std::uint8_t>(_mm_cvtsi128_si32(darkest));
    mins[x / 8 + 1] = static_cast<std::uint8_t>(_mm_cvtsi128_si32(_mm_srli_si128(darkest, 8)));
  }
  MeasureGroups(page, 8, bulk / 8, y0, y1, sums, mins);
}
#else
void MeasureGroupsOfEight(const GreyImage& page, std::int32_t y0, std::int32_t y1,
                          std::uint32_t* sums, std::uint8_t* mins) {
  MeasureGroups(page, 8, 0, y0, y1, sums, mins);
}
#endif

// Row j of blocks from the sums and minima of its groups of `group` columns.
void BlocksFromGroups(const GreyImage& page, std::int32_t j, std::int32_t shift, std::int32_t group,
                      const std::uint32_t* sums, const std::uint8_t* mins, BlockStats& stats) {
  const std::int32_t block = 1 << shift;
  const std::int32_t groups = (page.width + group - 1) / group;
  const std::int32_t rows = std::min(page.height, (j + 1) * block) - j * block;
  for (std::int32_t i = 0; i < stats.mean.columns; ++i) {
    const std::int32_t g0 = i * (block / group);
    const std::int32_t g1 = std::min(groups, g0 + block / group);
    std::uint32_t sum = 0;
    std::uint8_t darkest = 255;
    for (std::int32_t g = g0; g < g1; ++g) {
      sum += sums[g];
      darkest = std::min(darkest, mins[g]);
    }
    const std::int32_t columns = std::min(page.width, (i + 1) * block) - i * block;
    stats.mean.At(i, j) =
        static_cast<std::uint8_t>(sum / static_cast<std::uint32_t>(columns * rows));
    stats.min.At(i, j) = darkest;
  }
}

// A row of blocks in groups of up to eight columns, then each block from its
// groups.
void MeasureBlockRow(const GreyImage& page, std::int32_t j, std::int32_t shift,
                     std::vector<std::uint32_t>& sums, std::vector<std::uint8_t>& mins,
                     BlockStats& stats) {
  const std::int32_t group = std::min(1 << shift, 8);
  const std::int32_t y0 = j << shift;
  const std::int32_t y1 = std::min(page.height, y0 + (1 << shift));
  if (group == 8) {
    MeasureGroupsOfEight(page, y0, y1, sums.data(), mins.data());
  } else {
    MeasureGroups(page, group, 0, y0, y1, sums.data(), mins.data());
  }
  BlocksFromGroups(page, j, shift, group, sums.data(), mins.data(), stats);
}

BlockStats MeasureBlocks(const GreyImage& page, std::int32_t shift) {
  const std::int32_t columns = BlocksAcross(page.width, shift);
  const std::int32_t rows = BlocksAcross(page.height, shift);
  BlockStats stats{{columns, rows, 0}, {columns, rows, 0}};
  const auto groups = static_cast<std::size_t>(page.width);  // enough for groups of any width
  std::vector<std::uint32_t> sums(groups);
  std::vector<std::uint8_t> mins(groups);
  for (std::int32_t j = 0; j < rows; ++j) MeasureBlockRow(page, j, shift, sums, mins, stats);
  return stats;
}

// The element-wise maximum over `reach` items either way along a sequence
// of `count` items of `width` bytes each, items beyond either end counting as
// 0: van Herk and Gil-Werman's method, which takes three comparisons an item
// whatever the window. The sequence is padded with `reach` zero items at each
// end and cut into segments of one window; a window then spans the end of
// one segment (its suffix maximum) and the start of the next (its prefix
// maximum), or is one segment.
void SlidingMaximum(const std::uint8_t* in, std::uint8_t* out, std::int32_t count,
                    std::int32_t width, std::int32_t reach) {
  const std::int32_t window = 2 * reach + 1;
  const std::int32_t segments = (count + 2 * reach + window - 1) / window;
  const auto size = static_cast<std::size_t>(width);
  const std::vector<std::uint8_t> zeros(size, 0);
  std::vector<std::uint8_t> prefix(static_cast<std::size_t>(segments * window) * size);
  std::vector<std::uint8_t> suffix(prefix.size());
  const auto item = [&](std::int32_t k) {
    k -= reach;
    return k >= 0 && k < count ? in + static_cast<std::size_t>(k) * size : zeros.data();
  };
  const auto at = [&](std::vector<std::uint8_t>& v, std::int32_t k) {
    return v.data() + static_cast<std::size_t>(k) * size;
  };
  for (std::int32_t start = 0; start < segments * window; start += window) {
    std::copy_n(item(start), size, at(prefix, start));
    for (std::int32_t k = start + 1; k < start + window; ++k) {
      const std::uint8_t* previous = at(prefix, k - 1);
      const std::uint8_t* value = item(k);
      std::uint8_t* target = at(prefix, k);
      for (std::size_t e = 0; e < size; ++e) target[e] = std::max(previous[e], value[e]);
    }
    const std::int32_t last = start + window - 1;
    std::copy_n(item(last), size, at(suffix, last));
    for (std::int32_t k = last - 1; k >= start; --k) {
      const std::uint8_t* next = at(suffix, k + 1);
      const std::uint8_t* value = item(k);
      std::uint8_t* target = at(suffix, k);
      for (std::size_t e = 0; e < size; ++e) target[e] = std::max(next[e], value[e]);
    }
  }
  for (std::int32_t k = 0; k < count; ++k) {
    const std::uint8_t* left = at(suffix, k);
    const std::uint8_t* right = at(prefix, k + 2 * reach);
    std::uint8_t* target = out + static_cast<std::size_t>(k) * size;
    for (std::size_t e = 0; e < size; ++e) target[e] = std::max(left[e], right[e]);
  }
}

// The highest value within `reach` blocks either way, along rows and then
// down columns: the square window's maximum.
BlockValues<std::uint8_t> WindowMaximum(const BlockValues<std::uint8_t>& in, std::int32_t reach) {
  BlockValues<std::uint8_t> across(in.columns, in.rows, 0);
  const auto columns = static_cast<std::size_t>(in.columns);
  for (std::int32_t j = 0; j < in.rows; ++j) {
    const std::size_t row = static_cast<std::size_t>(j) * columns;
    SlidingMaximum(in.values.data() + row, across.values.data() + row, in.columns, 1, reach);
  }
  BlockValues<std::uint8_t> out(in.columns, in.rows, 0);
  SlidingMaximum(across.values.data(), out.values.data(), in.rows, in.columns, reach);
  return out;
}

using Histogram = std::array<std::int64_t, 256>;

// The value at index `rank` of the counted values in ascending order.
std::int32_t ValueAtRank(const Histogram& counts, std::int64_t rank) {
  std::int64_t seen = 0;
  for (std::size_t level = 0; level < counts.size(); ++level) {
    seen += counts[level];
    if (seen > rank) return static_cast<std::int32_t>(level);
  }
  return 255;
}

// Each block's paper, raised to half the page's median paper. A window
// wider than the page is the whole page: the reach a file's stated
// resolution asks for is cut to that.
BlockValues<std::uint8_t> PaperOf(const BlockStats& stats, std::int32_t reach) {
  reach = std::min(reach, std::max(stats.mean.columns, stats.mean.rows));
  BlockValues<std::uint8_t> paper = WindowMaximum(stats.mean, reach);
  Histogram counts{};
  for (const std::uint8_t level : paper.values) ++counts[level];
  const auto median = ValueAtRank(counts, static_cast<std::int64_t>(paper.values.size()) / 2);
  const auto floor = static_cast<std::uint8_t>(std::max(median / 2, 1));
  for (std::uint8_t& level : paper.values) level = std::max(level, floor);
  return paper;
}

// The print's level as a share of its paper, in 256ths; -1 when no block
// holds print.
std::int32_t PrintRatio(const BlockStats& stats, const BlockValues<std::uint8_t>& paper) {
  Histogram counts{};
  std::int64_t dark = 0;
  for (std::size_t k = 0; k < paper.values.size(); ++k) {
    const std::int32_t ratio = std::min(256 * stats.min.values[k] / paper.values[k], 255);
    if (ratio >= kDarkRatio) continue;
    ++counts[static_cast<std::size_t>(ratio)];
    ++dark;
  }
  return dark == 0 ? -1 : ValueAtRank(counts, dark / 10);
}

// Thresholds at the blocks' corners, in 256ths of a level.
BlockValues<std::int32_t> CornerThresholds(const BlockValues<std::uint8_t>& paper,
                                           std::int32_t rho) {
  const std::int32_t scale = 256 * 64 - kInkShare * (256 - rho);
  BlockValues<std::int32_t> corners(paper.columns + 1, paper.rows + 1, 0);
  for (std::int32_t j = 0; j <= paper.rows; ++j) {
    for (std::int32_t i = 0; i <= paper.columns; ++i) {
      std::int32_t sum = 0;
      std::int32_t count = 0;
      for (std::int32_t bj = std::max(j - 1, 0); bj <= std::min(j, paper.rows - 1); ++bj) {
        for (std::int32_t bi = std::max(i - 1, 0); bi <= std::min(i, paper.columns - 1); ++bi) {
          sum += paper.At(bi, bj) * scale / 64;
          ++count;
        }
      }
      corners.At(i, j) = sum / count;
    }
  }
  return corners;
}

// The byte with its bits in the opposite order, for each byte.
constexpr std::array<std::uint8_t, 256> ReversedBytes() {
  std::array<std::uint8_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    unsigned reversed = 0;
    for (unsigned bit = 0; bit < 8; ++bit) reversed |= ((byte >> bit) & 1u) << (7 - bit);
    table[byte] = static_cast<std::uint8_t>(reversed);
  }
  return table;
}
constexpr std::array<std::uint8_t, 256> kReversed = ReversedBytes();

// The interpolation along a row of blocks: for each column x, the numerator
// at the block row's bottom pixel row (num) and its change from one pixel
// row to the next (step).
struct RowRamp {
  std::vector<std::int32_t> num;
  std::vector<std::int32_t> step;
};

void StartRamp(const BlockValues<std::int32_t>& corners, std::int32_t j, std::int32_t shift,
               std::int32_t width, RowRamp& ramp) {
  const std::int32_t b = 1 << shift;
  for (std::int32_t i = 0; i << shift < width; ++i) {
    // (b - u) left + u right, from u = 0 on, for the block's bottom and top corners.
    std::int32_t bottom = b * corners.At(i, j);
    std::int32_t top = b * corners.At(i, j + 1);
    const std::int32_t bottomStep = corners.At(i + 1, j) - corners.At(i, j);
    const std::int32_t topStep = corners.At(i + 1, j + 1) - corners.At(i, j + 1);
    const std::int32_t end = std::min(width, (i + 1) << shift);
    for (std::int32_t x = i << shift; x < end; ++x) {
      ramp.num[static_cast<std::size_t>(x)] = b * bottom;
      ramp.step[static_cast<std::size_t>(x)] = top - bottom;
      bottom += bottomStep;
      top += topStep;
    }
  }
}

// Pixels x0 .. width-1 of one row: ink where the level is below the
// interpolated threshold rounded up to a whole level; the ramp moves on to
// the next row. The row's bits start clear.
void ThresholdPixels(const std::uint8_t* levels, std::int32_t x0, std::int32_t width,
                     std::int32_t shift, RowRamp& ramp, std::uint8_t* bits) {
  const std::int32_t down = 8 + 2 * shift;
  const std::int32_t up = (1 << down) - 1;
  for (std::int32_t x = x0; x < width; ++x) {
    const auto at = static_cast<std::size_t>(x);
    if (levels[x] < ((ramp.num[at] + up) >> down)) {
      bits[x >> 3] = static_cast<std::uint8_t>(bits[x >> 3] | (0x80u >> (x & 7)));
    }
    ramp.num[at] += ramp.step[at];
  }
}

#if defined(__SSE2__)
// Sixteen pixels at a time; the thresholds, at most 255, are packed to bytes
// and compared with the levels as unsigned bytes.
void ThresholdRow(const std::uint8_t* levels, std::int32_t width, std::int32_t shift, RowRamp& ramp,
                  std::uint8_t* bits) {
  const std::int32_t bulk = width & ~15;
  const __m128i up = _mm_set1_epi32((1 << (8 + 2 * shift)) - 1);
  const __m128i down = _mm_cvtsi32_si128(8 + 2 * shift);
  const __m128i zero = _mm_setzero_si128();
  for (std::int32_t x = 0; x < bulk; x += 16) {
    __m128i* num = reinterpret_cast<__m128i*>(ramp.num.data() + x);
    const __m128i* step = reinterpret_cast<const __m128i*>(ramp.step.data() + x);
    __m128i whole[4];
    for (int k = 0; k < 4; ++k) {
      const __m128i n = _mm_loadu_si128(num + k);
      whole[k] = _mm_srl_epi32(_mm_add_epi32(n, up), down);
      _mm_storeu_si128(num + k, _mm_add_epi32(n, _mm_loadu_si128(step + k)));
    }
    const __m128i threshold =
        _mm_packus_epi16(_mm_packs_epi32(whole[0], whole[1]), _mm_packs_epi32(whole[2], whole[3]));
    const __m128i level = _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + x));
    // threshold - level saturates to 0 exactly where the level is no ink.
    const __m128i paper = _mm_cmpeq_epi8(_mm_subs_epu8(threshold, level), zero);
    const auto ink = static_cast<unsigned>(~_mm_movemask_epi8(paper)) & 0xFFFFu;
    bits[x >> 3] = kReversed[ink & 0xFFu];
    bits[(x >> 3) + 1] = kReversed[ink >> 8];
  }
  ThresholdPixels(levels, bulk, width, shift, ramp, bits);
}
#else
void ThresholdRow(const std::uint8_t* levels, std::int32_t width, std::int32_t shift, RowRamp& ramp,
                  std::uint8_t* bits) {
  ThresholdPixels(levels, 0, width, shift, ramp, bits);
}
#endif

}  // namespace

ThresholdGrid ThresholdGridFor(std::int32_t dpi) {
  const double inch = dpi > 0 ? dpi : kAssumedDpi;
  ThresholdGrid grid;
  const double shift = std::round(std::log2(8.0 * inch / 300.0));
  grid.blockShift = static_cast<std::int32_t>(std::clamp(shift, 1.0, 6.0));
  const double reach = std::round(inch / 6.0 / grid.Block());
  grid.reach = static_cast<std::int32_t>(std::max(reach, 1.0));
  return grid;
}

BilevelImage AdaptiveThreshold(const GreyImage& page) {
  BilevelImage out = BilevelImage::Blank(page.width, page.height, page.dpiX, page.dpiY);
  if (page.empty()) return out;
  const ThresholdGrid grid = ThresholdGridFor(page.dpiX);
  const BlockStats stats = MeasureBlocks(page, grid.blockShift);
  const BlockValues<std::uint8_t> paper = PaperOf(stats, grid.reach);
  const std::int32_t rho = PrintRatio(stats, paper);
  if (rho < 0) return out;
  const BlockValues<std::int32_t> corners = CornerThresholds(paper, rho);

  const auto width = static_cast<std::size_t>(page.width);
  RowRamp ramp{std::vector<std::int32_t>(width), std::vector<std::int32_t>(width)};
  for (std::int32_t y = 0; y < page.height; ++y) {
    if ((y & (grid.Block() - 1)) == 0) {
      StartRamp(corners, y >> grid.blockShift, grid.blockShift, page.width, ramp);
    }
    std::uint8_t* bits =
        out.bits.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(out.pitch);
    ThresholdRow(page.Row(y), page.width, grid.blockShift, ramp, bits);
  }
  return out;
}

}  // namespace markwise
