#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/analysis/ink_grid.h"

namespace markwise {

// Whether a circle found by the sweep stands clear of other ink, judged by
// ring counts (the ink pixels at one rounded distance, over the square around
// the centre clipped to the page) with c0 the count at the circle's radius r:
// inside, at least one of c(r-2) <= 0.2 c0, c(r-3) <= 0.1 c0, c(r-4) <= 0.05 c0;
// outside, at least one of c(r+2) <= 0.55 c0, c(r+3) <= 0.44 c0, c(r+4) <= 0.33 c0.
//
// Where the square of radius |r|+4 lies inside the page every ring is measured
// from the centre itself: the square is read once as rows of bits, and a
// ring's count is the ink of each row under that ring's mask. One square read
// at the largest radius searched serves every radius of the same centre.
// Squares cut by the page edge are measured from the middle of what is left,
// pixel by pixel.
class RingProfile {
 public:
  static constexpr std::int32_t kMaxReach = 31;  // a row of the square within 64 bits

  // The square around a centre, row by row from the bottom, each row's
  // leftmost pixel in the top bit.
  using Square = std::array<std::uint64_t, 2 * kMaxReach + 1>;

  // Set up for radii up to |largestRadius|.
  explicit RingProfile(std::int32_t largestRadius);

  // The square of every radius up to the largest around (x, y), when it lies
  // inside the page.
  std::optional<Square> SquareAround(const InkGrid& grid, std::int32_t x, std::int32_t y) const;

  // square: what SquareAround gave for the same centre, if it was asked.
  bool Fits(const InkGrid& grid, std::int32_t x, std::int32_t y, std::int32_t r,
            const std::optional<Square>& square = std::nullopt) const;

 private:
  bool Readable(const InkGrid& grid, std::int32_t x, std::int32_t y, std::int32_t reach) const;
  // The rows within `reach` of the centre, on the square's layout.
  Square Read(const InkGrid& grid, std::int32_t x, std::int32_t y, std::int32_t reach) const;
  // Ink pixels of the square at rounded distance d, 0 <= d <= the reach read.
  std::int32_t RingInk(const Square& square, std::int32_t d) const {
    // Pixels at rounded distance d lie within d rows of the centre.
    const std::size_t side = 2 * static_cast<std::size_t>(reach_) + 1;
    const std::uint64_t* mask = masks_.data() + static_cast<std::size_t>(d) * side;
    std::int32_t ink = 0;
    for (std::int32_t row = reach_ - d; row <= reach_ + d; ++row) {
      const auto k = static_cast<std::size_t>(row);
      ink += std::popcount(square[k] & mask[k]);
    }
    return ink;
  }

  std::int32_t reach_;
  // Per distance d and row dy: the pixels of that row at distance d, laid out
  // as the square's rows; (reach_ + 1) * (2 * reach_ + 1) masks.
  std::vector<std::uint64_t> masks_;
};

}  // namespace markwise
