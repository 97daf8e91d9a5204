#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <string>

#include "engine/analysis/expected.h"
#include "engine/analysis/page_answers.h"
#include "engine/analysis/profile.h"

namespace markwise {

// A profile standing in for a result whose profile cannot be read: one bubble
// per mark, named as the marks, in no question.
Profile ProfileOfMarks(pugi::xml_node root);

// The page's flags recomputed from a result document's marks, its Reviewed
// state and its registration check.
std::string DocumentFlags(pugi::xml_node root, const Profile& profile, std::int16_t fillThreshold,
                          std::int16_t unsureBand);

struct Rethresholded {
  bool reviewed = false;  // left as it was
  bool written = false;   // the file changed
  int marksChanged = 0;
};

// Decides every mark with a Fill of an unreviewed result file again against
// `fillThreshold` (a mark without one keeps its Checked) and sets its Flags;
// writes the file only when something changed, whole or not at all. Reviewed
// results are never touched. The reason when the file cannot be read or
// written.
Expected<Rethresholded> RethresholdResultFile(const std::string& path, const Profile* profile,
                                              std::int16_t fillThreshold, std::int16_t unsureBand);

}  // namespace markwise
