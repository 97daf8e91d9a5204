#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/analysis/bilevel_image.h"
#include "engine/analysis/form_classification.h"
#include "engine/analysis/profile.h"

namespace markwise {

// A page classified by where each active profile's form lies on it.
struct RegisteredClassification {
  Classification classification;  // winner and verdict, as ClassifyPage gives them
  std::int32_t rotation = 0;      // clockwise quarter turn that shows the page upright
  BilevelImage upright;           // the page so turned (empty when not turned)
  std::string placement;          // process-log line telling where the form was found
  bool turnInDoubt = false;       // the form fits as well turned another way (FormPlacement)
};

// For pages the plain search cannot read: shifted far, tilted, scaled or
// turned. Each active profile's form is placed on the page (PlaceForm); the
// page is turned upright when the placement says so, every bubble gets the
// shift the placement predicts, and the sampled bubbles are searched from
// there as ClassifyPage searches them from (0, 0). Of the profiles whose
// samples score above 50, the one whose placement puts the largest share of
// its bubbles on circles wins, the higher score breaking a tie; of two that
// both put 90 % there, the one placing more bubbles (so a form with fewer
// bubbles than one that fits places is not looked for). `matches` is
// rebuilt; the winner's holds the shifts in the upright page, the predicted
// ones for bubbles not sampled.
RegisteredClassification ClassifyRegistered(const BilevelImage& page, std::string_view pageName,
                                            const ProfileSet& profiles,
                                            std::vector<ProfileMatch>& matches);

}  // namespace markwise
