#pragma once

#include <string>

#include "engine/analysis/profile.h"
#include "formgen/ground_truth.h"

namespace markwise::formgen {

// The profile document a perfect bubble detection would make from the blank
// form described by `blank`: root Markwise (Profile, Image, DPI_X, DPI_Y,
// Active) with OMRs (Count) and one OMR per bubble (ID from 1, L and T the
// centre, R the radius to the nearest pixel, B 0, Name), in the truth's order.
// For building profiles in tests and benchmarks without the detector.
std::string ProfileXml(const GroundTruth& blank, const std::string& profileName,
                       const std::string& imagePath, bool active);

// Every standard layout's profile, made from its blank at `dpi` and active,
// in layout order: the profiles a run over generated pages would load.
ProfileSet StandardProfiles(int dpi);

}  // namespace markwise::formgen
