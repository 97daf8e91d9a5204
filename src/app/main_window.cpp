/*
 * Builds the window's state over the screen controls and the process-wide settings.
 */
#include "app/main_window.h"

namespace markwise {

// Members are built in declaration order, so folders.Log and state.FormDirty exist before the logs
// and review use them.
MainWindow::MainWindow(Screen& screenControls, AppSettings& appSettings, const Clock& clock)
    : screen(screenControls),
      settings(appSettings),
      folders(WorkFoldersOf(appSettings.WorkDir)),
      profileLog(LogKind::Profile, folders.Log, clock, MessagePanel(&screenControls.StatusBar1)),
      processLog(LogKind::Process, folders.Log, clock, MessagePanel(&screenControls.StatusBar1)),
      toolBars(screenControls.MainToolbar, screenControls.CfgToolBar),
      review(state.FormDirty) {}

}  // namespace markwise
