#pragma once

#include <pugixml.hpp>

#include <vector>

#include "engine/analysis/page_answers.h"
#include "engine/analysis/profile.h"
#include "engine/formats/form_result.h"

namespace markwise {

// One entry per profile bubble, found by name (ASCII case ignored, the first
// of two equal names counts); a bubble the result lacks is not marked. A Fill
// that does not read as one is left out. A result that lists exactly the
// profile's names in its order (as a run writes them) is taken mark by mark.
std::vector<BubbleMark> BubbleMarksOf(pugi::xml_node root, const Profile& profile);
std::vector<BubbleMark> BubbleMarksOf(const FormResult& result, const Profile& profile);

// Whether the result's registration check failed: a Check attribute on the
// root that names "fit".
bool FitFailed(pugi::xml_node root);

// The Flags of a result as recomputed from its marks.
std::string ResultFlags(const FormResult& result, const Profile& profile, const FlagInputs& inputs);

}  // namespace markwise
