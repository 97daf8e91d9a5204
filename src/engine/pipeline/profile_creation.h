#pragma once

#include <cstdint>
#include <string>

#include "engine/analysis/bubble_detection.h"
#include "engine/analysis/expected.h"
#include "engine/analysis/ink_threshold.h"
#include "engine/formats/current_profile.h"
#include "engine/pipeline/blank_form_detection.h"
#include "engine/pipeline/operator_feedback.h"
#include "engine/storage/work_folders.h"

namespace markwise {

struct ProfileCreationContext {
  const WorkFolders& folders;
  std::int16_t verariZize;      // nominal bubble radius to search for
  DetectionFeedback& feedback;  // status, progress, message boxes and the profile log
  PageDisplay& view;
  // How a grey or colour blank form is told into ink and paper: as its pages
  // will be, so that its bubbles are found where the run looks for them.
  InkThreshold threshold = InkThreshold::Auto();
};

// Makes a profile from the blank form `current.SourceImagePath` and writes it
// to `current.ProfilePath`: the form is loaded by its extension (PNG, JPG,
// anything else as TIFF), the page to show and search is made ("temp.tif" in
// Temp for a JPEG or PNG form, a grey or colour TIFF reduced by the context's
// threshold, and a one-bit TIFF whose bits are not ink-as-set; "temp2.tif" is
// the copy a TIFF's type is read from), the bubbles are found,
// and the document - Active, with the form's resolution - is written whole.
// On success `current` holds the new document and the log has "Created
// Profile: {name}". A form that cannot be loaded or is refused by detection
// writes no file; neither does a failed write, which is reported.
Status CreateProfileFromBlankForm(CurrentProfile& current, const ProfileCreationContext& context);

}  // namespace markwise
