#include "engine/analysis/ring_contrast.h"

#include <cmath>
#include <cstdint>

#include "engine/analysis/numeric.h"
#include "engine/analysis/ring_count.h"

namespace markwise {

namespace {

constexpr std::int32_t kBandFrom = 2;
constexpr std::int32_t kBandTo = 4;
// Reach beyond both radii within which a neighbour can touch the band.
constexpr std::int32_t kNearbyReach = kBandTo + 2;

// Rounded distances follow the ring count's rule for a whole square: an
// offset lies at distance k when k*k - k + 1 <= dx*dx + dy*dy <= k*k + k.
// Whole numbers up to the square root of n (n >= 0).
std::int64_t FloorRoot(std::int64_t n) {
  auto s = static_cast<std::int64_t>(std::sqrt(static_cast<double>(n)));
  while (s > 0 && s * s > n) --s;
  while ((s + 1) * (s + 1) <= n) ++s;
  return s;
}

// Offsets per row: those with dx*dx at most `high` minus those below `low`.
std::int32_t CountPixelsAtDistance(std::int64_t k) {
  std::int64_t pixels = 0;
  const std::int64_t high = k * k + k, low = k * k - k + 1;
  for (std::int64_t dy = -k; dy <= k; ++dy) {
    const std::int64_t t = dy * dy;
    if (t > high) continue;
    const std::int64_t within = 2 * FloorRoot(high - t) + 1;
    const std::int64_t inside = low - 1 - t >= 0 ? 2 * FloorRoot(low - 1 - t) + 1 : 0;
    pixels += within - inside;
  }
  return static_cast<std::int32_t>(pixels);
}

// Tabulated for the radii of printed bubbles, which every found ring asks for.
constexpr std::int32_t kTabulated = 256;
std::int32_t PixelsAtDistance(std::int32_t k) {
  static const std::vector<std::int32_t> table = [] {
    std::vector<std::int32_t> pixels(static_cast<std::size_t>(kTabulated));
    for (std::int32_t r = 0; r < kTabulated; ++r) {
      pixels[static_cast<std::size_t>(r)] = CountPixelsAtDistance(r);
    }
    return pixels;
  }();
  if (k >= 0 && k < kTabulated) return table[static_cast<std::size_t>(k)];
  return CountPixelsAtDistance(k);
}

bool InsidePage(std::int32_t cx, std::int32_t cy, std::int32_t reach, const BilevelImage& page) {
  const std::int64_t x = cx, y = cy;
  return x - reach >= 0 && x + reach < page.width && y - reach >= 0 && y + reach < page.height;
}

bool CoveredByNearby(std::int64_t dx, std::int64_t dy, const std::vector<NearbyDisc>& nearby) {
  for (const NearbyDisc& n : nearby) {
    const std::int64_t ox = dx - n.dx, oy = dy - n.dy, reach = n.r + 1;
    if (ox * ox + oy * oy <= reach * reach + reach) return true;
  }
  return false;
}

}  // namespace

std::vector<NearbyDisc> NearbyDiscs(const Profile& profile, std::size_t index, PageScale scale) {
  std::vector<NearbyDisc> nearby;
  const OmrBubble& self = profile.Verariz[index];
  const std::int32_t r = RoundToInt32(ScaledProduct(self.R, scale.x));
  for (std::size_t j = 0; j < profile.Verariz.size(); ++j) {
    if (j == index) continue;
    const OmrBubble& other = profile.Verariz[j];
    // Most bubbles lie far off; they are passed over before any rounding.
    const double far =
        (std::abs(self.R) + std::abs(other.R)) * static_cast<double>(scale.x) + kNearbyReach + 2.0;
    if (std::abs((other.L - self.L) * static_cast<double>(scale.x)) > far ||
        std::abs((other.T - self.T) * static_cast<double>(scale.y)) > far) {
      continue;
    }
    const NearbyDisc disc{RoundToInt32(ScaledProduct(other.L - self.L, scale.x)),
                          -RoundToInt32(ScaledProduct(other.T - self.T, scale.y)),
                          RoundToInt32(ScaledProduct(other.R, scale.x))};
    const std::int64_t reach = static_cast<std::int64_t>(r) + disc.r + kNearbyReach;
    const std::int64_t dx = disc.dx, dy = disc.dy;
    if (dx * dx + dy * dy <= reach * reach) nearby.push_back(disc);
  }
  return nearby;
}

BandInk OuterBandInk(const BilevelImage& page, std::int32_t cx, std::int32_t cy, std::int32_t r,
                     const std::vector<NearbyDisc>& nearby) {
  BandInk band;
  if (r < 0) return band;
  const std::int32_t reach = r + kBandTo;
  if (nearby.empty() && InsidePage(cx, cy, reach, page)) {
    // The usual case, a bubble standing alone: three ring counts.
    for (std::int32_t k = r + kBandFrom; k <= reach; ++k) {
      band.ink += RingCount(cx, cy, k, page);
      band.pixels += PixelsAtDistance(k);
    }
    return band;
  }
  const std::int64_t low = r + kBandFrom;
  for (std::int64_t dy = -reach; dy <= reach; ++dy) {
    const std::int64_t y = cy + dy;
    if (y < 0 || y >= page.height) continue;
    for (std::int64_t dx = -reach; dx <= reach; ++dx) {
      const std::int64_t x = cx + dx;
      if (x < 0 || x >= page.width) continue;
      const std::int64_t squared = dx * dx + dy * dy;
      if (squared < low * low - low + 1 || squared > std::int64_t{reach} * reach + reach) continue;
      if (CoveredByNearby(dx, dy, nearby)) continue;
      ++band.pixels;
      if (page.Ink(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y))) ++band.ink;
    }
  }
  return band;
}

bool RingStandsOut(const BilevelImage& page, std::int32_t cx, std::int32_t cy, std::int32_t r,
                   const std::vector<NearbyDisc>& nearby) {
  const BandInk band = OuterBandInk(page, cx, cy, r, nearby);
  return static_cast<std::int64_t>(band.ink) * 10 <= static_cast<std::int64_t>(band.pixels) * 3;
}

}  // namespace markwise
