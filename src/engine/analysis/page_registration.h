#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/analysis/affine_transform.h"
#include "engine/analysis/bilevel_image.h"
#include "engine/analysis/form_registration.h"
#include "engine/analysis/grid_steps.h"
#include "engine/analysis/ink_grid.h"
#include "engine/analysis/profile.h"

namespace markwise {

// The page at half the resolution: a pixel is ink when any of the four it
// covers is. Rings stay closed, and the circle search costs a quarter.
BilevelImage HalvePage(const BilevelImage& page);

// The printed circles of one radius on a page, found as profile creation
// finds bubbles (gaps bridged, then the circle search), each radius once.
// Circles of radius 8 or more are looked for on the halved page.
class PageCircles {
 public:
  explicit PageCircles(const BilevelImage& page) : page_(page) {}

  // Centres in grid pixels of the page (rows from the bottom).
  const std::vector<PlanePoint>& Of(std::int32_t radius);

 private:
  InkGrid& Bridged(bool halved);

  const BilevelImage& page_;
  std::unique_ptr<InkGrid> full_, half_;
  std::map<std::int32_t, std::vector<PlanePoint>> found_;
};

// Ink left of the bubbles less the ink right of them, up to `reach` form
// pixels away in the form's own direction (`t` maps form places to the
// page), and the places looked at on each side: forms print question numbers
// and labels before the bubbles, and a form turned half round has them after.
struct LabelInk {
  std::int64_t side = 0;
  std::int64_t samples = 0;
};
LabelInk LabelSide(const BilevelImage& page, const std::vector<PlanePoint>& form,
                   std::int16_t formRadius, double reach, const AffineTransform& t);

// Where a profile's form lies on a page.
struct FormPlacement {
  AffineTransform transform;  // (L, -T) in profile pixels -> grid point of the page
  std::int32_t rotation = 0;  // clockwise quarter turn that shows the form upright
  std::int32_t inliers = 0;   // bubbles whose circle was found at their place
  std::int32_t bubbles = 0;   // bubbles placed
  // Turned alike the form fits as well, and neither its labels nor the
  // place of its sheet tell which way is up.
  bool turnInDoubt = false;
};

// The placement of the profile's form that puts the most bubbles onto
// circles found on the page (RegisterPoints), within a tilt of 6 degrees
// from a quarter turn and 14 % of the scale the resolutions give; nothing
// when the page shows too few of them.
std::optional<FormPlacement> PlaceForm(const BilevelImage& page, const Profile& profile,
                                       PageCircles& circles);

}  // namespace markwise
