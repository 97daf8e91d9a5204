#pragma once

#include <optional>
#include <string>
#include <string_view>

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

}  // namespace markwise::fuzz
