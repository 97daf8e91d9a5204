#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/analysis/bilevel_image.h"
#include "inputs/fuzz_work_folder.h"

namespace markwise::fuzz {

// Reads `text` as a profile. When it reads, the text becomes Profiles/fuzz.bsp,
// which is opened and saved untouched as the editor does, read, and opened,
// saved and read once more. Returns what broke the round trip, or nothing
// when it held:
// - the saved file reads;
// - its bubbles are the first reading's, names without the control
//   characters an attribute cannot carry, and its Count is their number;
// - DPI_X and DPI_Y are kept;
// - a second save changes nothing at all.
std::optional<std::string> ProfileRoundTripFault(const FuzzWorkFolder& work, std::string_view text);

// A filled-in page of the form generator's layout 1 at 50 dpi, for profiles
// to be tried on.
BilevelImage ProfileTrialPage();

// Reads `text` as a profile and, when it reads, processes `page` with it as a
// process run does (classified, and read when it wins) and reads the page
// again with it whatever the classification said, as the review's reading
// with another profile does. Returns whether the text read.
bool TryProfileOnPage(std::string_view text, const BilevelImage& page);

}  // namespace markwise::fuzz
