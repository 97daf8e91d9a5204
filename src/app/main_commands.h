#pragma once

#include <string_view>

namespace markwise {

struct MainWindow;

// The main tool bar's click handler: hands each key to the operation that
// owns it. Unknown keys do nothing.
void OnMainToolbarButton(MainWindow& window, std::string_view key);

// "New": the profile prompt, the save dialog for the profile file, the open
// dialog for the blank form, then the profile is created from it.
void OnNewCommand(MainWindow& window);

// The zoom steps: in by a quarter (at least one per cent, at most 6500), out by
// a fifth (at least 2), each taken half to even to whole per cent.
double ZoomInStep(double zoom);
double ZoomOutStep(double zoom);

// Closing the window: the form prompt first, then the profile prompt. False
// keeps the window open (Cancel, or a save that failed).
bool QueryClose(MainWindow& window);

}  // namespace markwise
