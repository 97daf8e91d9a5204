#include "app/process_run.h"

#include "app/form_save.h"

#include <chrono>
#include <optional>

#include "app/ask_to_save.h"
#include "app/mark_display.h"
#include "app/profile_store.h"
#include "engine/file_moves.h"
#include "engine/folder_listing.h"
#include "engine/form_classification.h"
#include "engine/leftover_files.h"
#include "engine/mark_reading.h"
#include "engine/page_loader.h"
#include "engine/pending_files.h"
#include "engine/shift_refinement.h"

namespace markwise {

namespace {

constexpr std::string_view kNoProfiles = "No Profiles to match images against!";
constexpr std::string_view kNoActiveProfile =
    "None of your Profiles are active! Activate a Profile by checking the PROFILE ACTIVE "
    "checkbox and clicking the SAVE button.";
constexpr int kBubbleNameWidth = 1200;  // twips
constexpr int kValWidth = 400;

std::int64_t SteadySeconds() {
  using std::chrono::duration_cast;
  return duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void Log(MainWindow& window, std::string_view message) {
  window.processLog.Write(message, true);
}

std::string ImageTag(const std::string& page) {
  return "Image [" + page + "] ";
}

// Unsaved work first, then whether there is anything to match pages against.
bool ReadyToRun(MainWindow& window, const ProcessRunHooks& hooks) {
  Prompt& prompt = window.screen.MsgBox;
  const auto saveProfile = [&] { return hooks.saveProfile && hooks.saveProfile(); };
  const auto saveForm = [&] { return hooks.saveReviewedForm && hooks.saveReviewedForm(); };
  if (!AskToSave(UnsavedWork::Profile, window.state, prompt, saveProfile)) return false;
  if (!AskToSave(UnsavedWork::Form, window.state, prompt, saveForm)) return false;
  if (window.profiles.profiles.empty()) {
    prompt.Ask(kNoProfiles, "", PromptButtons::Ok);
    return false;
  }
  if (window.profiles.ActiveProfileCount <= 0) {
    prompt.Ask(kNoActiveProfile, "", PromptButtons::Ok);
    return false;
  }
  return true;
}

// A run killed while it wrote a result leaves its unfinished copy behind.
// No listing takes it for a page or a result, but each kill would add one.
void RemoveLeftovers(MainWindow& window) {
  const int removed = RemoveLeftoverTempFiles(window.folders.ProcessOut);
  if (removed > 0) {
    Log(window, "Removed " + std::to_string(removed) +
                    " unfinished temporary files left in ProcessOut by an interrupted run");
  }
}

void PrepareWindow(MainWindow& window) {
  Screen& screen = window.screen;
  EditorState& editor = window.state.Editor;
  editor.ShowingRunResult = true;
  editor.AddCircleMode = false;
  editor.SelectMode = window.settings.DisplayDuringProcess;
  screen.lvwSettings.SetLabelEditing(LabelEditing::Manual);
}

void ClearWindow(MainWindow& window) {
  Screen& screen = window.screen;
  screen.ImgEdit1.ClearView();
  screen.lvwSettings.Clear();
  window.toolBars.DisableProfileCommands();
  window.toolBars.DisableEditTools();
  if (screen.ImgThumbnail1.ThumbCount() > 0) screen.ImgThumbnail1.ClearThumbSelection();
  screen.lvwSettings.SetColumnWidth(1, kBubbleNameWidth);
  if (screen.lvwSettings.ColumnCount() < 2) screen.lvwSettings.AddColumn("Val", kValWidth);
}

// Refinement, reading, the marks on screen and the result file, for the
// profile the page was classified as. False, with the reason in the log, when
// the result could not be written.
bool ReadAndRecord(MainWindow& window, std::int16_t winner, const ProcessRunHooks& hooks) {
  const auto index = static_cast<std::size_t>(winner);
  const Profile& profile = window.profiles.profiles[index];
  ProfileMatch& match = window.matches[index];
  const BilevelImage& image = window.page.image;
  RefineShifts(image, profile, match);
  const std::vector<ReadMark> marks =
      ReadMarks(image, profile, match, window.settings.FillThreshold);

  const bool display = window.settings.DisplayDuringProcess;
  Screen& screen = window.screen;
  if (display || window.state.ReviewMode) screen.lvwSettings.Clear();
  if (display) ShowReadMarks(screen.ImgEdit1, screen.lvwSettings, marks, image.height);

  const std::string& pageName = window.page.currentPageName;
  const FormResult result = FormResultOf(profile, pageName, match, marks);
  const std::string path = window.folders.ProcessOut + ResultFileName(pageName);
  if (const Status written = WriteFormResult(path, result); !written) {
    Log(window, ImageTag(pageName) + "result not written: " + written.error());
    return false;
  }
  if (hooks.resultWritten) hooks.resultWritten(path, result);
  return true;
}

// Loads, classifies and reads the page; the next page, when there is one, is
// decoded meanwhile. False when the page was read but its result could not
// be written: moved on, it would lie in ProcessOut without a result, and no
// later run would read it again.
bool RecognisePage(MainWindow& window, const std::optional<std::string>& next,
                   const ProcessRunHooks& hooks) {
  Screen& screen = window.screen;
  const PageLoadContext context{window.folders,    window.settings.DisplayDuringProcess,
                                window.processLog, screen.StatusBar1,
                                screen.MsgBox,     screen.ImgEdit1};
  const std::string nextFile = next ? window.folders.ProcessIn + *next : std::string();
  if (!LoadScannedPage(window.page, "", context, nextFile)) return true;
  const std::int16_t winner = ClassifyPage(window.page.image, window.page.currentPageName,
                                           window.profiles, window.matches, window.processLog);
  return winner < 0 || ReadAndRecord(window, winner, hooks);
}

// Replaces a page of the same name in ProcessOut. False, with the reason in
// the log, when the page had to stay in ProcessIn.
bool MovePageOut(MainWindow& window, const std::string& name) {
  const Status moved =
      MoveFileReplacing(window.folders.ProcessIn + name, window.folders.ProcessOut + name);
  if (moved) return true;
  Log(window, ImageTag(name) + "not moved to ProcessOut, left in ProcessIn: " + moved.error());
  return false;
}

// One page, from loading to its move to ProcessOut. With the page shown, the
// view commands are off while the page is drawn.
void ProcessPage(MainWindow& window, const std::string& name,
                 const std::optional<std::string>& next, const ProcessRunHooks& hooks,
                 RunSummary& summary) {
  Screen& screen = window.screen;
  const bool display = window.settings.DisplayDuringProcess;
  window.page.currentPageName = name;
  if (display) {
    window.toolBars.DisableViewCommands();
    screen.ImgEdit1.SetZoom(100);
    // A page that is not classified shows no marks, so it must not show the
    // marks listed for the page before it either.
    screen.lvwSettings.Clear();
  }
  const bool recorded = RecognisePage(window, next, hooks);
  if (display) {
    screen.ImgEdit1.FitTo(FitMode::PageWidth);
    window.toolBars.EnableViewCommands();
  }
  if (!recorded) {
    Log(window, ImageTag(name) + "left in ProcessIn to be read again");
    summary.notMoved.push_back(name);
    return;
  }
  if (!MovePageOut(window, name)) summary.notMoved.push_back(name);
}

// The pages of ProcessIn one by one until none is left, one is done with
// ProcessSingle or a stop is asked for. Returns the page ProcessSingle ended
// the run after, else nothing.
std::string WorkThroughProcessIn(MainWindow& window, const ProcessRunHooks& hooks,
                                 RunSummary& summary) {
  Screen& screen = window.screen;
  int maximum = CountFiles(window.folders.ProcessIn);
  screen.ProgressBar1.SetValue(0);
  if (maximum > 0) screen.ProgressBar1.SetMaximum(maximum);

  PendingFiles pending(window.folders.ProcessIn);
  while (!StopRequested) {
    const std::optional<std::string> name = pending.Next();
    if (!name) break;
    const bool single = window.settings.ProcessSingle;
    ProcessPage(window, *name, single ? std::nullopt : pending.Peek(), hooks, summary);
    ++summary.filesDone;
    // Pages dropped in during the run are taken too; the bar keeps up.
    if (summary.filesDone > maximum) screen.ProgressBar1.SetMaximum(maximum = summary.filesDone);
    screen.ProgressBar1.SetValue(summary.filesDone);
    screen.Events.ProcessPendingEvents();
    if (window.settings.ProcessSingle) return *name;
    Log(window, *name + ": Processing complete");
  }
  return {};
}

void FinishRun(MainWindow& window, const std::string& lastName, std::int64_t start,
               const std::function<std::int64_t()>& seconds, RunSummary& summary) {
  Screen& screen = window.screen;
  screen.ProgressBar1.SetValue(0);
  summary.seconds = seconds() - start;
  if (StopRequested) {
    summary.outcome = RunOutcome::Interrupted;
    Log(window, "Processing interrupted by user");
    screen.MsgBox.Ask("Process interrupted by user", "Stop Markwise Process", PromptButtons::Ok);
  } else {
    summary.outcome = RunOutcome::Finished;
    Log(window, lastName + ": Processing complete");
  }
  screen.lvwSettings.SetLabelEditing(LabelEditing::Automatic);
  const std::string elapsed = ElapsedText(summary.filesDone, summary.seconds);
  screen.StatusBar1.SetPanelText("ElapsedTime", elapsed);
  Log(window, "Processed " + elapsed);
}

}  // namespace

std::string ElapsedText(std::int32_t files, std::int64_t seconds) {
  return std::to_string(files) + " Files, " + std::to_string(seconds) + " Sec.";
}

ProcessRunHooks WindowRunHooks(MainWindow& window) {
  ProcessRunHooks hooks;
  hooks.saveProfile = [&window] { return SaveProfile(window); };
  hooks.saveReviewedForm = [&window] { return SaveReviewedForm(window); };
  return hooks;
}

void RequestStop() {
  StopRequested = true;
}

RunSummary RunProcess(MainWindow& window, const ProcessRunHooks& hooks) {
  RunSummary summary;
  // "Process" stays clickable during a run, and its click is handled while the
  // window's events run between pages: a second run inside the first would
  // take the same folder from under it.
  static bool running = false;
  if (running) return summary;
  if (!ReadyToRun(window, hooks)) return summary;
  running = true;
  const std::function<std::int64_t()> seconds = hooks.seconds ? hooks.seconds : SteadySeconds;

  StopRequested = false;
  PrepareWindow(window);
  const std::int64_t start = seconds();
  window.screen.StatusBar1.SetPanelText("ElapsedTime", "");
  Log(window, "Processing started");
  RemoveLeftovers(window);
  ClearWindow(window);
  const std::string lastName = WorkThroughProcessIn(window, hooks, summary);
  FinishRun(window, lastName, start, seconds, summary);
  running = false;
  return summary;
}

}  // namespace markwise
