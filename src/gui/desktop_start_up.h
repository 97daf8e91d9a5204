#pragma once

class QApplication;

namespace markwise {

// The desktop program from start to end: a second copy ends at once and
// silently; the settings are read (the settings dialog asks for a working
// folder on a first start, and once more when its sub-folders cannot be
// made); then the main window is set up, shown and run until it closes.
// Returns the program's exit code.
int RunDesktop(QApplication& application);

}  // namespace markwise
