#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/keyed_list.h"
#include "engine/analysis/profile.h"

namespace markwise {

struct MainWindow;

// The bubble list's columns after the names, each a header and a width in
// twips. Columns already there under the same headers keep their place and
// width; the others go and the missing ones are added, so the list ends with
// exactly these.
void ShapeBubbleColumns(KeyedList& list, const std::vector<std::pair<std::string, int>>& after);

// Profile mode: "Question" and "Label" beside each grouped bubble's name when
// the open profile groups any bubble; the names alone otherwise.
void ShowProfileBubbleDetails(MainWindow& window);

// Review, after "Val": "Fill" when the result gives fill values, then
// "Question" and "Label" when `profile` groups any bubble.
void ShowReviewBubbleDetails(MainWindow& window, const Profile& profile);

// What the page view says when the mouse rests on the mark of `group`: the
// bubble's question and label (or name) and, in review, its fill, as
// "Q3 B — fill 63.5 %". Empty for a group that is no bubble.
std::string BubbleToolTip(const MainWindow& window, std::string_view group);

}  // namespace markwise
