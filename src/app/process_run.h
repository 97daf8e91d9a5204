#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/main_window.h"
#include "engine/formats/form_result.h"
#include "engine/pipeline/process_run.h"

namespace markwise {

// What a process run needs from the parts of the window that own other work.
// An empty save counts as a save that failed, so a "Yes" without one keeps the
// changes and does not start the run.
struct ProcessRunHooks {
  // "Yes" at "Save changes to Profile "..."?": saves the open profile; true
  // once the changes are in its file.
  std::function<bool()> saveProfile;
  // "Yes" at "Save changes to Form "..."?": saves the form under review.
  std::function<bool()> saveReviewedForm;
  // Called after every result file the run writes, with its path and content:
  // the review reloads it as the document of its open form.
  std::function<void(const std::string& resultPath, const FormResult& result)> resultWritten;
  // Whole seconds of a steady clock, for the elapsed time; the system's steady
  // clock when empty.
  std::function<std::int64_t()> seconds;
};

// The hooks of the main window: the profile store's save and the review's.
ProcessRunHooks WindowRunHooks(MainWindow& window);

// The "Process" command: after the unsaved-work prompts and the profile
// checks, the process run over the working folder, watched by the window: the
// page and its marks are drawn (with DisplayDuringProcess), the progress bar
// and status bar follow, and the window's events run once after each page, so
// "Stop" is seen between pages.
RunSummary RunProcess(MainWindow& window, const ProcessRunHooks& hooks);

// The "Stop" command: the run ends after the page it is working on.
void RequestStop(MainWindow& window);

// Closing the window: true when no run is going. During a run the operator is
// asked whether to stop it; Yes stops it after the current page and marks the
// window to be closed once the run has ended. False keeps the window open for now.
bool AskToStopForClose(MainWindow& window);

// The one message at the end of a run that refused pages: "3 pages could not
// be read; see the process log".
std::string RefusedSummary(int count);

}  // namespace markwise
