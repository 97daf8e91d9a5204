#pragma once

#include <vector>

#include "engine/analysis/affine_transform.h"
#include "engine/analysis/profile.h"

namespace markwise {

// The profile's usable bubbles, as (L, -T), the points placements map.
std::vector<PlanePoint> FormPoints(const Profile& profile);

// A form's row and column spacing, in form pixels: the commonest step from
// a bubble to its nearest neighbour, and the commonest that runs another way
// (one, or none, for odd forms). Each step is given once, pointing right (or
// up where it is vertical).
std::vector<PlanePoint> GridSteps(const std::vector<PlanePoint>& form);

}  // namespace markwise
