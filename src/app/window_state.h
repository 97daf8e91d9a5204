#pragma once

#include <cstdint>
#include <string>

namespace markwise {

// The circle of the mark last reported in select mode, in page pixels: centre
// column L, centre row T (from the top), radius R and B, which is always 0 -
// the geometry a bubble stores.
struct PendingCircle {
  std::int16_t L = 0;
  std::int16_t T = 0;
  std::int16_t R = 0;
  std::int16_t B = 0;
};

// How the page view's mark events act on the open profile.
struct EditorState {
  bool SelectMode = false;        // a reported mark becomes the current bubble's geometry
  bool AddCircleMode = false;     // a circle in the next free group becomes a new bubble
  bool ShowingRunResult = false;  // the view shows a page of a process run, not the profile
  PendingCircle Pending;
};

// The flags and names the main window's operations share. The window starts in
// profile mode with nothing open and nothing changed.
struct WindowState {
  bool ReviewMode = false;    // false: profile mode
  bool ProfileDirty = false;  // the profile shown has unsaved changes
  bool FormDirty = false;     // the form under review has unsaved changes
  // The open profile's Active, which chkActive shows and its save writes.
  bool ProfileActive = false;

  std::string ProfileFilePath;  // full path of the profile file being created or shown
  std::string ProfileName;      // its base name, without folder and extension
  std::string SourceImagePath;  // the blank-form image chosen for a new profile
  std::string ReviewFileName;   // file name of the result file of the form under review

  // Set together with the ProfileSet each time all profiles are loaded.
  std::int16_t ProfileCount = 0;
  std::int16_t ActiveProfileCount = 0;

  EditorState Editor;
  bool RunGoing = false;       // a process run is working through ProcessIn
  bool StopRequested = false;  // "Stop" was clicked during the run
  // The window was closed during a run and the operator chose to stop it: the
  // window closes once the run has ended.
  bool CloseWhenRunEnds = false;
};

}  // namespace markwise
