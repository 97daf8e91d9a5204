#pragma once

#include <array>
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
// from the centre itself, so one pass over that square's ink sorts it by
// distance and gives all the counts; one pass at the largest radius searched
// serves every radius of the same centre. Squares cut by the page edge are
// measured from the middle of what is left, pixel by pixel.
class RingProfile {
 public:
  using Rings = std::array<std::int32_t, 64>;  // ink pixels by rounded distance

  // Set up for radii up to |largestRadius|.
  explicit RingProfile(std::int32_t largestRadius);

  // The rings of every radius up to the largest around (x, y), when its
  // square lies inside the page.
  std::optional<Rings> SortedRings(const InkGrid& grid, std::int32_t x, std::int32_t y) const;

  // sorted: what SortedRings gave for the same centre, if it was asked.
  bool Fits(const InkGrid& grid, std::int32_t x, std::int32_t y, std::int32_t r,
            const std::optional<Rings>& sorted = std::nullopt) const;

 private:
  static constexpr std::int32_t kMaxReach = 31;  // a row of the square within 64 bits

  bool Sortable(const InkGrid& grid, std::int32_t x, std::int32_t y, std::int32_t reach) const;
  Rings SortByDistance(const InkGrid& grid, std::int32_t x, std::int32_t y,
                       std::int32_t reach) const;
  std::size_t Index(std::int32_t dx, std::int32_t dy) const {
    return static_cast<std::size_t>(dy + reach_) * static_cast<std::size_t>(side_) +
           static_cast<std::size_t>(dx + reach_);
  }

  std::int32_t reach_;
  std::int32_t side_ = 0;
  std::vector<std::uint8_t> distance_;  // rounded distance of each offset in the square
};

}  // namespace markwise
