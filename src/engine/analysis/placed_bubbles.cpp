#include "engine/analysis/placed_bubbles.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>

#include "engine/analysis/form_classification.h"
#include "engine/analysis/numeric.h"

namespace markwise {

namespace {

// Reach beyond both radii within which a neighbour can touch the band
// outside a ring.
constexpr std::int32_t kNearbyReach = kBandReach + 2;
// Places are whole pixels: pairs closer than this many radii tell the size
// too roughly to count.
constexpr double kLeastPairSpan = 4.0;
// Below this the ratio is rounding, and the resolutions' radius stays.
constexpr double kLeastRatioChange = 0.03;

double Median(std::vector<double> values) {
  if (values.empty()) return 1.0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// The median over consecutive bubbles of their distance as placed over
// their distance as the resolutions scale the profile: a few bubbles placed
// wrongly do not move it.
double RatioOf(const std::vector<ExpectedCircle>& placed, const Profile& profile, PageScale scale) {
  std::vector<double> ratios;
  for (std::size_t j = 1; j < placed.size(); ++j) {
    const OmrBubble& a = profile.Verariz[j - 1];
    const OmrBubble& b = profile.Verariz[j];
    const double expected =
        std::hypot(ScaledProduct(b.L - a.L, scale.x), ScaledProduct(b.T - a.T, scale.y));
    if (expected < kLeastPairSpan * std::max(1, placed[j].r)) continue;
    const double found =
        std::hypot(placed[j].cx - placed[j - 1].cx, placed[j].cy - placed[j - 1].cy);
    ratios.push_back(found / expected);
  }
  const double ratio = Median(std::move(ratios));
  return std::abs(ratio - 1.0) < kLeastRatioChange ? 1.0 : ratio;
}

}  // namespace

PlacedBubbles::PlacedBubbles(const BilevelImage& page, const Profile& profile,
                             const std::vector<Shift>& shifts) {
  const PageScale scale = ScaleOf(page, profile);
  const auto usable = static_cast<std::size_t>(UsableBubbleCount(profile));
  circles_.reserve(usable);
  for (std::size_t j = 0; j < usable; ++j) {
    const OmrBubble& bubble = profile.Verariz[j];
    const Shift shift = j < shifts.size() ? shifts[j] : Shift{};
    // The place reading measures, which is not clamped at the page's foot.
    ExpectedCircle circle = ExpectedCircleOf(bubble, scale, page.height);
    circle.cx = PagePosition(ScaledProduct(bubble.L, scale.x) + shift.x);
    circle.cy = PagePosition(page.height - ScaledProduct(bubble.T, scale.y) + shift.y);
    circles_.push_back(circle);
  }
  ratio_ = RatioOf(circles_, profile, scale);
  places_.reserve(usable);
  for (std::size_t j = 0; j < usable; ++j) {
    const OmrBubble& bubble = profile.Verariz[j];
    places_.push_back(
        {ScaledProduct(bubble.L, scale.x) * ratio_, -ScaledProduct(bubble.T, scale.y) * ratio_});
  }
  if (ratio_ != 1.0) {
    const auto printScale = static_cast<float>(static_cast<double>(scale.x) * ratio_);
    for (std::size_t j = 0; j < usable; ++j) {
      circles_[j] = AtPrintScale(circles_[j], profile.Verariz[j], printScale);
    }
  }
  byColumn_.resize(usable);
  for (std::size_t j = 0; j < usable; ++j) byColumn_[j] = j;
  std::sort(byColumn_.begin(), byColumn_.end(),
            [this](std::size_t a, std::size_t b) { return circles_[a].cx < circles_[b].cx; });
  for (const ExpectedCircle& circle : circles_) {
    largestRadius_ = std::max(largestRadius_, circle.r);
  }
}

std::vector<NearbyDisc> PlacedBubbles::NearbyOf(std::size_t index) const {
  const ExpectedCircle& self = circles_[index];
  const std::int64_t window = std::int64_t{self.r} + largestRadius_ + kNearbyReach;
  const auto first = std::partition_point(byColumn_.begin(), byColumn_.end(), [&](std::size_t j) {
    return circles_[j].cx < self.cx - window;
  });
  std::vector<NearbyDisc> nearby;
  for (auto at = first; at != byColumn_.end() && circles_[*at].cx <= self.cx + window; ++at) {
    if (*at == index) continue;
    const ExpectedCircle& other = circles_[*at];
    NearbyDisc disc{other.cx - self.cx, other.cy - self.cy, other.r};
    const std::int64_t reach = std::int64_t{self.r} + disc.r + kNearbyReach;
    const std::int64_t dx = disc.dx, dy = disc.dy;
    if (dx * dx + dy * dy > reach * reach) continue;
    // Where the two lie as the profile has them, give or take the pixel
    // that refining each on its own adds, that place is taken: bubbles of a
    // grid then share their neighbours, and the bands outside their rings.
    const std::int32_t fx = RoundToInt32(places_[*at].x - places_[index].x);
    const std::int32_t fy = RoundToInt32(places_[*at].y - places_[index].y);
    if (std::abs(fx - disc.dx) <= 1 && std::abs(fy - disc.dy) <= 1) disc = {fx, fy, disc.r};
    nearby.push_back(disc);
  }
  std::sort(nearby.begin(), nearby.end(), [](const NearbyDisc& a, const NearbyDisc& b) {
    return std::tie(a.dx, a.dy, a.r) < std::tie(b.dx, b.dy, b.r);
  });
  return nearby;
}

}  // namespace markwise
