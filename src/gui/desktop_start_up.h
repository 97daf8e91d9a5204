#pragma once

class QApplication;

namespace markwise {

// The desktop program from start to end: a second copy with the same settings
// file brings the running copy's window to the front and ends (saying that
// Markwise is already running only when the running copy does not answer);
// the settings are read (the settings dialog asks for a working folder on a
// first start, and once more when its sub-folders cannot be made); then the
// main window is set up, shown and run until it closes. Returns the program's
// exit code.
int RunDesktop(QApplication& application);

}  // namespace markwise
