/*
 * Judges whether a found circle stands clear of other ink by comparing ink counts on rings at
 * rounded distances r-4 .. r+4 from its centre. The constructor builds one bit mask per distance
 * and row. SquareAround reads a centre's square once as rows of 64 bits so that Fits can reuse it
 * for every radius. Fits reads its own square when none was given or the given one is too small.
 * It counts pixel by pixel with ClippedRingCount when no square can be read.
 */
#include "engine/analysis/ring_profile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

#include "engine/analysis/numeric.h"
#include "engine/analysis/popcount_clones.h"

namespace markwise {

namespace {

// The ring count exactly as defined, pixel by pixel, for squares the page
// edge cuts and radii too large for a row of 64 bits.
std::int32_t ClippedRingCount(const InkGrid& grid, std::int32_t cx, std::int32_t cy,
                              std::int32_t r) {
  if (r < 0) return 0;
  const std::int32_t x0 = std::max(0, cx - r), x1 = std::min(grid.W() - 1, cx + r);
  const std::int32_t y0 = std::max(0, cy - r), y1 = std::min(grid.H() - 1, cy + r);
  // Offsets are taken from the clipped square's middle: with cx = 2, r = 5 and a wide page, x0 = 0
  // and x1 = 7, so midX = 3.5 and column offsets run from -3.5 to 3.5 before rounding.
  const double midX = (x1 - x0) / 2.0, midY = (y1 - y0) / 2.0;
  std::int32_t count = 0;
  for (std::int32_t py = y0; py <= y1; ++py) {
    const double dy = RoundHalfEven((py - y0) - midY);
    for (std::int32_t px = x0; px <= x1; ++px) {
      if (!grid.Ink(px, py)) continue;
      const double dx = RoundHalfEven((px - x0) - midX);
      if (RoundHalfEven(std::sqrt(dx * dx + dy * dy)) == r) ++count;
    }
  }
  return count;
}

}  // namespace

RingProfile::RingProfile(std::int32_t largestRadius)
    : reach_(std::min(std::abs(largestRadius), kMaxReach) + 4) {
  // With |largestRadius| above 27, reach_ exceeds 31 and no masks are built, so Readable is always
  // false and every count goes through ClippedRingCount.
  if (reach_ > kMaxReach) return;
  const std::size_t side = 2 * static_cast<std::size_t>(reach_) + 1;
  masks_.assign((static_cast<std::size_t>(reach_) + 1) * side, 0);
  constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;
  for (std::int32_t dy = -reach_; dy <= reach_; ++dy) {
    for (std::int32_t dx = -reach_; dx <= reach_; ++dx) {
      const auto d = static_cast<std::int32_t>(
          RoundHalfEven(std::sqrt(static_cast<double>(dx * dx + dy * dy))));
      if (d > reach_) continue;
      // Bit dx + reach_ from the top lies at most 62 places down, so every row of the mask fits
      // one 64-bit word.
      masks_[static_cast<std::size_t>(d) * side + static_cast<std::size_t>(dy + reach_)] |=
          kTopBit >> (dx + reach_);
    }
  }
}

std::optional<RingProfile::Square> RingProfile::SquareAround(const InkGrid& grid, std::int32_t x,
                                                             std::int32_t y) const {
  if (!Readable(grid, x, y, reach_)) return std::nullopt;
  return Read(grid, x, y, reach_);
}

MARKWISE_POPCOUNT_CLONES bool RingProfile::Fits(const InkGrid& grid, std::int32_t x, std::int32_t y,
                                                std::int32_t r,
                                                const std::optional<Square>& square) const {
  const std::int32_t reach = std::abs(r) + 4;
  std::optional<Square> own;
  // A given square is reused only when it was read out to at least |r| + 4.
  if ((!square || reach > reach_) && Readable(grid, x, y, reach)) own = Read(grid, x, y, reach);
  const Square* rows = own ? &*own : (square && reach <= reach_) ? &*square : nullptr;
  const auto count = [&](std::int32_t s) {
    if (s < 0) return 0.0;
    return static_cast<double>(rows != nullptr ? RingInk(*rows, s)
                                               : ClippedRingCount(grid, x, y, s));
  };
  const double c0 = count(r);
  // Taking c0 = 40, the inside is clear once the ring at r-2 holds 8 or fewer ink pixels.
  const bool insideClear =
      count(r - 2) <= 0.2 * c0 || count(r - 3) <= 0.1 * c0 || count(r - 4) <= 0.05 * c0;
  if (!insideClear) return false;
  return count(r + 2) <= 0.55 * c0 || count(r + 3) <= 0.44 * c0 || count(r + 4) <= 0.33 * c0;
}

bool RingProfile::Readable(const InkGrid& grid, std::int32_t x, std::int32_t y,
                           std::int32_t reach) const {
  return reach <= reach_ && reach_ <= kMaxReach && x - reach >= 0 && x + reach <= grid.W() - 1 &&
         y - reach >= 0 && y + reach <= grid.H() - 1;
}

RingProfile::Square RingProfile::Read(const InkGrid& grid, std::int32_t x, std::int32_t y,
                                      std::int32_t reach) const {
  // Rows beyond `reach` stay white, and so do its columns under every mask
  // of a ring within it.
  Square square{};
  for (std::int32_t dy = -reach; dy <= reach; ++dy) {
    const std::int32_t row = dy + reach_;
    // The word starts at x - reach_, not x - reach, so each row lines up with masks built for
    // reach_.
    square[static_cast<std::size_t>(row)] = grid.ink.Bits64Near(x - reach_, y + dy);
  }
  return square;
}

}  // namespace markwise
