#pragma once

#include <vector>

#include "engine/mark_reading.h"
#include "engine/profile.h"

namespace markwise {

struct MainWindow;

// Shows the marks just read from the loaded page. The bubble list is emptied
// when it is to be filled (DisplayDuringProcess set, or in review mode); with
// DisplayDuringProcess set every bubble j gets the entry "OMR" + j with its name
// and "Val" 1 or 0, and its mark, filled or empty, as the only mark of group j
// over the square it was read in. The selection tool is set back at the end.
void ShowReadMarks(MainWindow& window, const Profile& profile, const std::vector<ReadMark>& marks);

}  // namespace markwise
