#pragma once

#include <string_view>

#include "app/main_window.h"

namespace markwise {

// What the operator does in the bubble list lvwSettings. Its entries are keyed
// "OMR" followed by the name of their bubble's mark group (see bubble_keys.h).

// An entry was selected: its bubble's mark shows selected on the page view.
// A key that names no group does nothing.
void OnBubbleEntrySelected(MainWindow& window, std::string_view key);

// The operator typed a new text for an entry: the open profile's bubble of that
// index takes it as its name, as typed (the empty text included), and the
// profile has unsaved changes. A key naming no bubble of the open profile, or a
// list that does not show the profile, changes nothing.
void OnBubbleRenamed(MainWindow& window, std::string_view key, std::string_view text);

// A double click on an entry flips the bubble's mark in review mode; nothing
// happens in the other modes.
void OnBubbleDoubleClick(MainWindow& window);

}  // namespace markwise
