#pragma once

#include <cstdint>
#include <vector>

#include "engine/analysis/bilevel_image.h"
#include "engine/analysis/bubble_shift.h"
#include "engine/analysis/profile.h"

namespace markwise {

// How well a profile's bubbles, placed on a page, meet printed rings there.
struct FitCheck {
  std::int32_t bubbles = 0;      // bubbles checked: every usable bubble
  std::int32_t found = 0;        // rings found within the tolerance, or filled discs
  double tolerance = 2.0;        // page pixels: 2 at 300 dpi, scaled
  double medianResidual = 0.0;   // over the rings found, page pixels
  double residualLimit = 1.0;    // page pixels: 1 at 300 dpi, scaled, never below 1
  std::int32_t cut = 0;          // bubbles whose disc the page's edge cuts off
  bool betterAStepOver = false;  // a row or a column over, more bubbles are found
  bool turnInDoubt = false;      // the form fits as well turned (set by whoever placed it)
  bool passed = true;

  // found / bubbles, 1 for a profile without bubbles.
  double FoundShare() const;
};

// Where every bubble of the profile is expected on the page: its scaled place
// plus shifts[j] ((0, 0) past the end of the list), as reading places it.
// Each bubble's ring is looked for at that place and at the offsets within
// the tolerance, nearest first; its residual is the distance to the first
// offset whose ring reaches the ratio (where none does at r, r - 1 and r + 1
// are tried too: a form printed a little larger or smaller than its profile), and
// only a ring that stands out from the paper around it counts. A bubble whose ring
// is not there but whose disc is filled (half its area in ink, the paper around it clear) counts
// as found without a residual.
// The fit passes when at least 90 % of the bubbles are found, the median residual is within the
// limit and no bubble lies partly off the page: what was cut off cannot be read, however well the
// rest fits. Nor does it pass where the form moved by one of its row or column steps finds more
// bubbles: a form of even rows placed a row off finds all but one row.
//
// A well-placed bubble costs one ring count, so the check over all bubbles
// costs about what reading them does.
FitCheck CheckFit(const BilevelImage& page, const Profile& profile,
                  const std::vector<Shift>& shifts);

// The fit of one placement is better than another's: more of the bubbles
// found, then a smaller median residual.
bool BetterFit(const FitCheck& a, const FitCheck& b);
// Neither fit is better than the other.
bool EqualFit(const FitCheck& a, const FitCheck& b);

}  // namespace markwise
