#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/analysis/profile.h"
#include "inputs/fuzz_work_folder.h"

namespace markwise::fuzz {

// The page extensions the process run accepts, in the order the first input
// byte picks them.
inline constexpr std::array<std::string_view, 6> kPageExtensions = {"tif", "png", "jpg",
                                                                    "gif", "pcx", "bmp"};

// The page file name an input's first byte stands for: "page." + extension.
std::string PageNameFor(std::uint8_t first);

// The profiles pages are classified against: the blank forms of the form
// generator's layouts 0 and 1 at 75 dpi, the resolution of the seed pages,
// both active.
ProfileSet FuzzProfiles();

// What one input went through.
struct PageRun {
  bool loaded = false;
  std::int16_t winner = -1;
};

// Writes data[1..] to ProcessIn under the name data[0] picks and loads and
// reads it as the process run does: a loaded page is classified and, for the
// winner, its shifts refined, its marks read and its result file written to
// ProcessOut. Every other profile is refined and read at its own match too,
// as reading a form again with another profile does. ProcessIn, ProcessOut
// and Temp are emptied first.
PageRun RunPageLoadingInput(const FuzzWorkFolder& work, const ProfileSet& profiles,
                            std::span<const std::uint8_t> data);

}  // namespace markwise::fuzz
