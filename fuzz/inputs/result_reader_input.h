#pragma once

#include <string_view>

#include "app/review_list.h"
#include "inputs/fuzz_work_folder.h"

namespace markwise::fuzz {

// The name the input's result file is given in ProcessOut.
inline constexpr std::string_view kResultFileName = "form.xml";

// Writes `text` to ProcessOut as a result file and reads it as the engine and
// the review do: parsed, loaded and checked, its mark states and shifts taken,
// and the review list filled from ProcessOut with stand-in controls. When the
// file names a plain Image, an empty file of that name is put beside it so
// that the listing goes past the missing-image check. ProcessOut is emptied
// first.
struct ResultRun {
  ReviewListCounts counts;
  // The fill gave the list a position outside it, which the real list would
  // not survive.
  bool listMisused = false;
};
ResultRun RunResultReaderInput(const FuzzWorkFolder& work, std::string_view text);

}  // namespace markwise::fuzz
