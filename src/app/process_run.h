#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "engine/form_result.h"

namespace markwise {

// What a process run needs from the parts of the window that own other work.
// An empty save counts as a save that failed, so a "Yes" without one keeps the
// changes and does not start the run.
struct ProcessRunHooks {
  // "Yes" at "Save changes to Profile <...>?": saves the open profile; true
  // once the changes are in its file.
  std::function<bool()> saveProfile;
  // "Yes" at "Save changes to Form <...>?": saves the form under review.
  std::function<bool()> saveReviewedForm;
  // Called after every result file the run writes, with its path and content:
  // the review reloads it as the document of its open form (MarkStates).
  std::function<void(const std::string& resultPath, const FormResult& result)> resultWritten;
  // Whole seconds of a steady clock, for the elapsed time; the system's steady
  // clock when empty.
  std::function<std::int64_t()> seconds;
};

// The hooks of the main window as far as it has them: the profile save of the
// profile store. The reviewed-form save and the review's reload come with the
// review; until then a "Yes" at the form prompt keeps the form and no run starts.
ProcessRunHooks WindowRunHooks(MainWindow& window);

enum class RunOutcome {
  NotStarted,   // cancelled at a save prompt, a save failed, or no (active) profiles
  Finished,     // the folder worked through, or one page with ProcessSingle
  Interrupted,  // "Stop" between two pages
};

struct RunSummary {
  RunOutcome outcome = RunOutcome::NotStarted;
  std::int32_t filesDone = 0;
  std::int64_t seconds = 0;
  // Pages that could not be moved to ProcessOut, or whose result could not be
  // written: logged, left in ProcessIn and not taken again in this run.
  std::vector<std::string> notMoved;
};

// The "Process" command's run: every normal file of ProcessIn is loaded,
// classified against the active profiles, read and given a result file in
// ProcessOut when classified, and moved to ProcessOut whatever the outcome
// (except a classified page whose result could not be written, which stays),
// one at a time in listing order, until the folder is worked through, one
// page is done with ProcessSingle, or "Stop" was clicked (tested between
// pages; the window's events run once after each page). Progress goes to the
// progress bar, every step to the process log and the status bar.
RunSummary RunProcess(MainWindow& window, const ProcessRunHooks& hooks);

// The "Stop" command: the run ends after the page it is working on.
void RequestStop();

// "{n} Files, {s} Sec.", the elapsed-time panel's text after a run.
std::string ElapsedText(std::int32_t files, std::int64_t seconds);

}  // namespace markwise
