#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/analysis/affine_transform.h"
#include "engine/analysis/bilevel_image.h"
#include "engine/analysis/bubble_search.h"
#include "engine/analysis/bubble_shift.h"
#include "engine/analysis/profile.h"
#include "engine/analysis/ring_contrast.h"

namespace markwise {

// A profile's usable bubbles where reading places them on a page: the scaled
// place plus each bubble's shift, at the size the form came out printed.
// The size is worked out from the places themselves (see PrintRatio), so a
// form placed turned, tilted or printed smaller is checked as it lies,
// whoever placed it.
class PlacedBubbles {
 public:
  PlacedBubbles(const BilevelImage& page, const Profile& profile, const std::vector<Shift>& shifts);

  const std::vector<ExpectedCircle>& Circles() const { return circles_; }
  // Printed size over the size the resolutions give; 1 when the two differ
  // by less than a rounding of the places can tell.
  double PrintRatio() const { return ratio_; }
  // The other bubbles whose discs could reach the band outside bubble
  // `index`, relative to its centre, as they lie on the page, in a fixed
  // order.
  std::vector<NearbyDisc> NearbyOf(std::size_t index) const;

 private:
  std::vector<ExpectedCircle> circles_;
  std::vector<PlanePoint> places_;     // as the profile has them, at the printed size
  std::vector<std::size_t> byColumn_;  // indices ordered by centre column
  std::int32_t largestRadius_ = 0;
  double ratio_ = 1.0;
};

}  // namespace markwise
