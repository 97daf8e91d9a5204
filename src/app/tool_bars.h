#pragma once

#include "app/tool_bar.h"

namespace markwise {

// The main window's two tool bars, MainToolbar and the bubble-edit bar
// CfgToolBar, and the routines that switch groups of their buttons. Each
// routine repaints the bar it changed. Buttons are switched by key, so a
// routine does not depend on where a button sits.
class ToolBars {
 public:
  ToolBars(ToolBar& mainToolbar, ToolBar& cfgToolBar) : main_(mainToolbar), cfg_(cfgToolBar) {}

  // Adds the buttons of both bars once, when the window is set up, and gives
  // them their start states: only "New", "Process", "Stop" and "Review" usable.
  void CreateToolbarButtons();

  // "Select", "AddCircle" and "Delete" of CfgToolBar, and the bar as a whole.
  void EnableEditTools();
  void DisableEditTools();
  // "Save" and "Delete", then the view commands.
  void EnableProfileCommands();
  void DisableProfileCommands();
  // "ZoomToOrig", "ZoomIn", "ZoomOut", "FitWidth" and "FitPage".
  void EnableViewCommands();
  void DisableViewCommands();
  // "Process" and "Stop"; they stay usable for the life of the window.
  void EnableRunCommands();

  // "Okay", "AcceptForm" and "RejectForm", which finish the form under review,
  // are shown or hidden rather than only switched.
  void ShowFormCommands(bool enabled);
  void HideFormCommands();

  // The buttons after each window event that changes them.
  void ProfileOpened();  // a profile created, or chosen for editing
  void RunStarted();
  void ReviewEntered();
  void FormOpened();  // a form opened in review, ready to be finished
  void ReviewLeft();

 private:
  ToolBar& main_;
  ToolBar& cfg_;
};

}  // namespace markwise
