#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/analysis/question.h"

namespace markwise {

// One printed bubble of a form, in pixels of the profile's own image:
// for a circle L and T are the centre's column and row (from the top),
// R the radius and B zero.
struct OmrBubble {
  std::string Name;
  std::int16_t L = 0;
  std::int16_t T = 0;
  std::int16_t R = 0;
  std::int16_t B = 0;
  bool InUse = true;
  std::int16_t RingLength = 0;  // expected outline pixels; filled in for processing
  std::int16_t Group = 0;       // -1 for a bubble added by hand; never stored
};

// Expected number of outline pixels of a bubble: 2*pi*R rounded half to even
// for a circle, otherwise 2*(R - L + T - B) - 4 in 16-bit arithmetic.
std::int16_t RingLengthOf(const OmrBubble& bubble);

// A profile as loaded for processing and review.
struct Profile {
  std::string Name;  // the file name without folder and extension
  bool Active = false;
  std::vector<OmrBubble> Verariz;  // bubbles in file order, from index 0
  std::int16_t Count = 0;          // the stored Count attribute
  std::int32_t DPI_X = 0;
  std::int32_t DPI_Y = 0;
  std::vector<Question> questions;  // in stored order; none for a profile without them
  // What was ignored while reading the questions, one profile-log line each.
  std::vector<std::string> questionNotes;
};

struct ProfileSet {
  std::vector<Profile> profiles;  // in the order of the folder listing
  std::int16_t ProfileCount = 0;
  std::int16_t ActiveProfileCount = 0;
};

}  // namespace markwise
