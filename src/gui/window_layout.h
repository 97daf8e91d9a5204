#pragma once

#include "engine/storage/settings.h"

namespace markwise {

class MarkwiseWindow;

// The window's size, place and pane widths live in the settings file, section
// "Window", so that each settings file (MARKWISE_SETTINGS) keeps its own.
inline constexpr const char* kWindowSection = "Window";

// Puts the window where it was left; a first start takes a size that suits
// the screen. Unreadable values are passed over.
void RestoreWindowLayout(MarkwiseWindow& window, SettingsStore& store);

// Writes the window's geometry and the splitter's positions.
void SaveWindowLayout(MarkwiseWindow& window, SettingsStore& store);

}  // namespace markwise
