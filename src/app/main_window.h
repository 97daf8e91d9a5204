#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/form_review.h"
#include "app/screen.h"
#include "app/tool_bars.h"
#include "app/window_state.h"
#include "engine/analysis/form_classification.h"
#include "engine/analysis/profile.h"
#include "engine/formats/current_profile.h"
#include "engine/pipeline/page_loading.h"
#include "engine/storage/activity_log.h"
#include "engine/storage/clock.h"
#include "engine/storage/folder_lock.h"
#include "engine/storage/settings.h"
#include "engine/storage/work_folders.h"

namespace markwise {

// The page the main window holds: replaced by every successful load.
struct LoadedPage {
  // A bare file name in ProcessIn (process run) or a full path (other callers).
  std::string currentPageName;
  BilevelImage image;
};

// The main window frmMarkwise as the app layer sees it: it owns every piece of
// state the operations work on, and reaches the screen only through `screen`.
// The operations are free functions taking the window (profile store, process
// run, review, editor), so each can be read and tested on its own.
struct MainWindow {
  // The folder paths and the two logs follow the working folder: the one the
  // program started with, then one taken from the settings dialog
  // (ChangeWorkFolder).
  MainWindow(Screen& screenControls, AppSettings& appSettings, const Clock& clock);

  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  Screen& screen;
  AppSettings& settings;  // process-wide; the settings dialog changes it
  WorkFolders folders;
  ActivityLog profileLog;
  ActivityLog processLog;
  ToolBars toolBars;
  WindowState state;

  LoadedPage page;                    // the one loaded page and the current page name
  ProfileSet profiles;                // all profiles, for processing and review
  std::vector<ProfileMatch> matches;  // parallel to profiles; from the last classification
  CurrentProfile current;             // the profile open for viewing and editing
  int SelectedProfileNumber = 0;      // thumbnail number of the open profile, from 1
  FormReview review;                  // the form open in review and the review list's count
  // The working folder's lock while an operation that writes holds it, and
  // how many operations (one inside another) do.
  std::optional<FolderLock> folderLock;
  int folderHolds = 0;
};

}  // namespace markwise
