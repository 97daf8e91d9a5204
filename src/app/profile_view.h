#pragma once

#include "app/keyed_list.h"
#include "app/main_window.h"

namespace markwise {

// Width in twips of the bubble list's one column in profile mode.
inline constexpr int kBubbleNameColumnWidth = 1600;

// Empties the bubble list lvwSettings and gives it back its profile-mode
// shape: the review and the process run add a second column, "Val".
void PrepareBubbleList(KeyedList& list);

// Shows the bubbles of the open profile's document: each becomes bubble k
// of the bubble list (from 1, live), an lvwSettings entry "OMR{ID}" with its
// name (or "Un-named-{ID}" when it has none) and a circle mark in the page
// view group named {ID}, drawn over the square (L-R, T-R, 2R, 2R). The
// coordinates are used as stored, so the view must be at zoom 100. The
// progress bar counts the bubbles and ends at 0; BubbleCount is not changed.
void ShowProfileVerariz(MainWindow& window);

}  // namespace markwise
