#pragma once

#include "engine/analysis/bilevel_image.h"
#include "engine/analysis/form_classification.h"
#include "engine/analysis/profile.h"

namespace markwise {

// Turns the sampled shifts into a shift for every bubble by a straight line
// along each axis: x shift from the sampled bubbles with the least and the
// greatest L, y shift from those with the least and the greatest T (the first
// wins a tie; not-found samples count as (0, 0)). A bubble left of the least
// L (or above the least T) gets the reference shift plus its distance times
// the slope. When all samples share one L (or one T) that slope is 0.
void RefineShiftsLinear(const Profile& profile, ProfileMatch& match);

// Refinement for the profile a page was classified as. Besides the samples,
// the four corner bubbles (least and greatest L + T and L - T) are searched
// on the page; every found circle then enters a least-squares fit
//   x shift = a + b L + c T,   y shift = d + e L + f T
// (L, T in profile pixels), which follows a page that is rotated, skewed or
// stretched. With fewer than three found circles, or found circles lying on
// one line (spread across it below a bubble's diameter), the plane is not
// determined and RefineShiftsLinear decides instead.
void RefineShifts(const BilevelImage& page, const Profile& profile, ProfileMatch& match);

}  // namespace markwise
