#include "engine/analysis/ring_count.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/analysis/numeric.h"
#include "engine/analysis/popcount_clones.h"

namespace markwise {

namespace {

// A square fully inside the page is measured from its own centre pixel, so the
// rounded distance of an offset (dx, dy) is r exactly when
// r*r - r + 1 <= dx*dx + dy*dy <= r*r + r (r >= 1; for r = 0 only the centre):
// no square root of a sum of squares ever falls on a half. Each row of the
// square then holds at most two runs of counted pixels, found by integer roots
// and counted a word at a time. A square cut by the page edge is measured from
// the middle of what is left, where the half-pixel offsets need the literal
// rounding; that case is rare (centres within r of an edge) and kept literal.

// Up to 8 bytes of a row from byte index `byte`, first byte in the top bits;
// `loaded` tells how many bits are real.
std::uint64_t LoadBits(const BilevelImage& page, std::size_t rowStart, std::size_t byte,
                       std::int32_t& loaded) {
  const std::size_t at = rowStart + byte;
  if (at + 8 <= page.bits.size()) {
    std::uint64_t word = 0;
    std::memcpy(&word, page.bits.data() + at, 8);
    loaded = 64;
    if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(word);
    return word;
  }
  const std::size_t n = page.bits.size() - at;  // the last bytes of the page
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < 8; ++i) word = (word << 8) | (i < n ? page.bits[at + i] : 0u);
  loaded = static_cast<std::int32_t>(n * 8);
  return word;
}

// Ink pixels in columns first .. last of row y (0 <= first, last < gridWidth).
[[gnu::always_inline]] inline std::int32_t CountRun(const BilevelImage& page, std::int32_t y,
                                                    std::int64_t first, std::int64_t last) {
  const std::size_t rowStart = static_cast<std::size_t>(y) * static_cast<std::size_t>(page.pitch);
  std::int32_t count = 0;
  while (first <= last) {
    std::int32_t loaded = 0;
    const std::uint64_t word =
        LoadBits(page, rowStart, static_cast<std::size_t>(first >> 3), loaded);
    const auto skip = static_cast<std::int32_t>(first & 7);
    const std::int64_t take = std::min<std::int64_t>(loaded - skip, last - first + 1);
    const std::uint64_t bits = (word << skip) >> (64 - take);
    count += std::popcount(bits);
    first += take;
  }
  return count;
}

struct OffsetBand {
  std::int64_t inner = 0;  // counted |dx| runs from inner to outer
  std::int64_t outer = -1;
};

// The |dx| band of row offset dy whose rounded distance is r (ring) or at most r (disc).
OffsetBand BandOfRow(std::int64_t r, std::int64_t dy, bool disc) {
  const std::int64_t t = dy * dy;
  const std::int64_t high = r * r + r;
  if (t > high) return {};
  OffsetBand band;
  band.outer = FloorSqrt(high - t);
  const std::int64_t low = (disc || r == 0) ? 0 : r * r - r + 1;
  band.inner = low > t ? CeilSqrt(low - t) : 0;
  return band;
}

// The bands of every row, worked out once for the radii of printed bubbles:
// rows dy = 0 .. r of radius r start at Start(r) (the rows above mirror them).
class RowBands {
 public:
  static constexpr std::int32_t kRadii = 128;

  explicit RowBands(bool disc) {
    bands_.reserve(static_cast<std::size_t>(Start(kRadii)));
    for (std::int64_t r = 0; r < kRadii; ++r) {
      for (std::int64_t dy = 0; dy <= r; ++dy) bands_.push_back(BandOfRow(r, dy, disc));
    }
  }

  static std::int64_t Start(std::int64_t r) { return r * (r + 1) / 2; }
  const OffsetBand* Of(std::int32_t r) const { return bands_.data() + Start(r); }

 private:
  std::vector<OffsetBand> bands_;
};

const OffsetBand* TabulatedBands(std::int32_t r, bool disc) {
  static const RowBands rings(false), discs(true);
  if (r >= RowBands::kRadii) return nullptr;
  return disc ? discs.Of(r) : rings.Of(r);
}

// For a square narrow enough that one 64-bit load holds a whole row of it
// (2r + 1 columns after up to 7 skipped), the counted pixels of each row as a
// mask, the square's left column in the top bit: a row then costs one load.
class RowMasks {
 public:
  static constexpr std::int32_t kRadii = 29;  // 2 * 28 + 1 + 7 = 64 bits

  explicit RowMasks(bool disc) {
    masks_.reserve(static_cast<std::size_t>(RowBands::Start(kRadii)));
    for (std::int64_t r = 0; r < kRadii; ++r) {
      for (std::int64_t dy = 0; dy <= r; ++dy) masks_.push_back(MaskOf(r, BandOfRow(r, dy, disc)));
    }
  }
  const std::uint64_t* Of(std::int32_t r) const { return masks_.data() + RowBands::Start(r); }

 private:
  static std::uint64_t MaskOf(std::int64_t r, OffsetBand band) {
    std::uint64_t mask = 0;
    for (std::int64_t dx = -r; dx <= r; ++dx) {
      const std::int64_t away = dx < 0 ? -dx : dx;
      if (away >= band.inner && away <= band.outer) mask |= std::uint64_t{1} << (63 - (dx + r));
    }
    return mask;
  }

  std::vector<std::uint64_t> masks_;
};

const std::uint64_t* TabulatedMasks(std::int32_t r, bool disc) {
  static const RowMasks rings(false), discs(true);
  if (r >= RowMasks::kRadii) return nullptr;
  return disc ? discs.Of(r) : rings.Of(r);
}

// Ink of row y under `mask`, whose top bit stands for column `left`: one
// load, whatever the mask holds within its 64 columns.
[[gnu::always_inline]] inline std::int32_t InkUnderMask(const BilevelImage& page, std::int64_t y,
                                                        std::int64_t left, std::uint64_t mask) {
  const std::size_t rowStart = static_cast<std::size_t>(y) * static_cast<std::size_t>(page.pitch);
  std::int32_t loaded = 0;
  const std::uint64_t word = LoadBits(page, rowStart, static_cast<std::size_t>(left >> 3), loaded)
                             << (left & 7);
  return std::popcount(word & mask);
}

// One load per row of the square (see RowMasks); the square lies inside the
// page, so every column it reads is loaded.
[[gnu::always_inline]] inline std::int32_t CountMaskedSquare(std::int32_t cx, std::int32_t cy,
                                                             std::int32_t r,
                                                             const BilevelImage& page,
                                                             const std::uint64_t* masks) {
  std::int32_t count = 0;
  for (std::int64_t dy = -r; dy <= r; ++dy) {
    const std::uint64_t mask = masks[dy < 0 ? -dy : dy];
    if (mask != 0) count += InkUnderMask(page, cy + dy, std::int64_t{cx} - r, mask);
  }
  return count;
}

MARKWISE_POPCOUNT_CLONES std::int32_t CountCentredSquare(std::int32_t cx, std::int32_t cy,
                                                         std::int32_t r, const BilevelImage& page,
                                                         bool disc) {
  if (const std::uint64_t* masks = TabulatedMasks(r, disc)) {
    return CountMaskedSquare(cx, cy, r, page, masks);
  }
  std::int32_t count = 0;
  const OffsetBand* table = TabulatedBands(r, disc);
  for (std::int64_t dy = -r; dy <= r; ++dy) {
    const OffsetBand band = table != nullptr ? table[dy < 0 ? -dy : dy] : BandOfRow(r, dy, disc);
    if (band.inner > band.outer) continue;
    const auto y = static_cast<std::int32_t>(cy + dy);
    if (band.inner == 0) {
      count += CountRun(page, y, cx - band.outer, cx + band.outer);
    } else {
      count += CountRun(page, y, cx - band.outer, cx - band.inner);
      count += CountRun(page, y, cx + band.inner, cx + band.outer);
    }
  }
  return count;
}

bool SquareInsidePage(std::int32_t cx, std::int32_t cy, std::int32_t r, const BilevelImage& page) {
  const std::int64_t x = cx, y = cy, radius = r;
  return x - radius >= 0 && x + radius <= page.width - 1 && y - radius >= 0 &&
         y + radius <= page.height - 1;
}

struct ClippedSquare {
  std::int32_t x0, x1, y0, y1;
};

ClippedSquare Clip(std::int32_t cx, std::int32_t cy, std::int32_t r, const BilevelImage& page) {
  // In 64 bits so that a centre far off the page cannot overflow; the clipped
  // bounds themselves always fit.
  const std::int64_t x = cx, y = cy, radius = r;
  const auto bound = [](std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
  };
  return {bound(std::max<std::int64_t>(0, x - radius)),
          bound(std::min<std::int64_t>(page.width - 1, x + radius)),
          bound(std::max<std::int64_t>(0, y - radius)),
          bound(std::min<std::int64_t>(page.height - 1, y + radius))};
}

template <typename Accept>
std::int32_t CountClippedSquare(const ClippedSquare& sq, const BilevelImage& page, Accept accept) {
  std::int32_t count = 0;
  const double midX = static_cast<double>(sq.x1 - sq.x0) / 2.0;
  const double midY = static_cast<double>(sq.y1 - sq.y0) / 2.0;
  for (std::int32_t py = sq.y0; py <= sq.y1; ++py) {
    const double dy = RoundHalfEven(static_cast<double>(py - sq.y0) - midY);
    for (std::int32_t px = sq.x0; px <= sq.x1; ++px) {
      if (!page.Ink(px, py)) continue;
      const double dx = RoundHalfEven(static_cast<double>(px - sq.x0) - midX);
      const double d = RoundHalfEven(std::sqrt(dx * dx + dy * dy));
      if (accept(d)) ++count;
    }
  }
  return count;
}

}  // namespace

MARKWISE_POPCOUNT_CLONES std::int32_t RowInk(const BilevelImage& page, std::int32_t y,
                                             std::int64_t first, std::int64_t last) {
  return first <= last ? CountRun(page, y, first, last) : 0;
}

MARKWISE_POPCOUNT_CLONES std::int32_t MaskedRowInk(const BilevelImage& page, std::int32_t y,
                                                   std::int64_t left, std::uint64_t mask) {
  return InkUnderMask(page, y, left, mask);
}

std::int32_t RingCount(std::int32_t cx, std::int32_t cy, std::int32_t r, const BilevelImage& page) {
  if (r < 0) return 0;
  if (SquareInsidePage(cx, cy, r, page)) return CountCentredSquare(cx, cy, r, page, false);
  const double radius = r;
  return CountClippedSquare(Clip(cx, cy, r, page), page,
                            [radius](double d) { return d == radius; });
}

std::int32_t DiscCount(std::int32_t cx, std::int32_t cy, std::int32_t r, const BilevelImage& page) {
  if (r < 0) return 0;
  if (SquareInsidePage(cx, cy, r, page)) return CountCentredSquare(cx, cy, r, page, true);
  const double radius = r;
  return CountClippedSquare(Clip(cx, cy, r, page), page,
                            [radius](double d) { return d <= radius; });
}

}  // namespace markwise
