#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/keyed_list.h"
#include "app/page_view.h"
#include "engine/analysis/mark_reading.h"
#include "engine/analysis/profile.h"

namespace markwise {

struct MainWindow;

// The bubble-list key of bubble j of a read page: "OMR" + j, which is also the
// name of its mark group on the page view.
std::string MarkKey(std::size_t j);

// Shows the marks read from a page: for each bubble j in order, a row at the
// end of the bubble list (key MarkKey(j), text the bubble's name, "1" or "0" in
// the "Val" column 2) and its circle drawn on the page view as the only mark
// of group j (a mark left there by an earlier reading goes first), filled or
// empty in style, at the view's zoom and scroll as they are when the call
// starts. The view is left with the selection tool.
void ShowReadMarks(PageView& view, KeyedList& bubbleList, const std::vector<ReadMark>& marks,
                   std::int32_t pageHeight);

// The same for the window after a reading outside the run: the bubble list is
// emptied when it is to be filled (DisplayDuringProcess set, or in review
// mode), and the marks are shown only with DisplayDuringProcess set.
void ShowReadMarks(MainWindow& window, const Profile& profile, const std::vector<ReadMark>& marks);

}  // namespace markwise
