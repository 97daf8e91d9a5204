#include "app/process_run.h"

#include <chrono>
#include <cstdio>

#include "app/ask_to_save.h"
#include "app/bubble_details.h"
#include "app/form_save.h"
#include "app/mark_display.h"
#include "app/profile_store.h"
#include "app/work_folder_hold.h"

namespace markwise {

namespace {

constexpr std::string_view kNoProfiles = "No Profiles to match images against!";
constexpr std::string_view kNoActiveProfile =
    "None of your Profiles are active! Activate a Profile by checking the PROFILE ACTIVE "
    "checkbox and clicking the SAVE button.";
constexpr int kBubbleNameWidth = 1200;  // twips
constexpr int kValWidth = 400;
constexpr std::string_view kNoPages = "No pages in ProcessIn";

// A page name is a bare name or a path; a backslash is part of a name.
std::string_view FileNamePart(std::string_view path) {
  const std::size_t separator = path.find_last_of('/');
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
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

void PrepareWindow(MainWindow& window) {
  Screen& screen = window.screen;
  EditorState& editor = window.state.Editor;
  editor.ShowingRunResult = true;
  editor.AddCircleMode = false;
  editor.SelectMode = window.settings.DisplayDuringProcess;
  screen.lvwSettings.SetLabelEditing(LabelEditing::Manual);
  screen.StatusBar1.SetPanelText("ElapsedTime", "");
  screen.ImgEdit1.ClearView();
  screen.lvwSettings.Clear();
  window.toolBars.DisableProfileCommands();
  window.toolBars.DisableEditTools();
  if (screen.ImgThumbnail1.ThumbCount() > 0) screen.ImgThumbnail1.ClearThumbSelection();
  screen.lvwSettings.SetColumnWidth(1, kBubbleNameWidth);
  ShapeBubbleColumns(screen.lvwSettings, {{"Val", kValWidth}});
}

// The window as a run's observer: it draws, it does not log (the run does).
class WindowRun final : public RunObserver {
 public:
  WindowRun(MainWindow& window, const ProcessRunHooks& hooks) : window_(window), hooks_(hooks) {}

  void RunStarted(int total) override {
    started_ = std::chrono::steady_clock::now();
    screen().ProgressBar1.SetValue(0);
    if (total > 0) screen().ProgressBar1.SetMaximum(maximum_ = total);
  }

  void PageStarted(const std::string& page, int, int) override {
    window_.page.currentPageName = page;
    screen().StatusBar1.SetPanelText("Message", FileNamePart(page));
    if (!display()) return;
    window_.toolBars.DisableViewCommands();
    // A page that is not classified shows no marks, so it must not show the
    // marks listed for the page before it either.
    screen().lvwSettings.Clear();
  }

  void PageLoaded(const Page& page) override {
    window_.page.image = page.image;
    if (!display()) return;
    // Fitted before its marks are drawn, and painted once with them when the
    // window's events run after the page: the view does not jump.
    screen().ImgEdit1.ShowPage(page.image);
    screen().ImgEdit1.FitTo(FitMode::PageWidth);
  }

  // A refused page must not halt the batch behind a message box: it is named
  // in the status bar (the run logs it) and counted for one message at the end.
  void PageRefused(const std::string& page, const PageError& why) override {
    if (why.TellsOperator()) {
      ++refused_;
      screen().StatusBar1.SetPanelText(
          "Message",
          "Could not read " + std::string(FileNamePart(page)) + ": " + std::string(why.Message()));
    }
    FitPage();
  }

  void PageRead(const Page& page, const PageReading& reading, const Profile* profile) override {
    window_.matches = reading.matches;
    // A page found turned was read upright: it is shown so, under its marks.
    const BilevelImage& read = reading.ReadOn(page.image);
    if (reading.rotation != 0) {
      window_.page.image = read;
      if (display()) {
        screen().ImgEdit1.ShowPage(read);
        screen().ImgEdit1.Render();
      }
    }
    if (profile != nullptr) {
      if (display() || window_.state.ReviewMode) screen().lvwSettings.Clear();
      if (display()) {
        ShowReadMarks(screen().ImgEdit1, screen().lvwSettings, reading.marks, read.height);
      }
    }
    FitPage();
  }

  void ResultWritten(const std::string& path, const FormResult& result) override {
    if (hooks_.resultWritten) hooks_.resultWritten(path, result);
  }

  void Progress(int done, int total) override {
    // Pages dropped in during the run are taken too; the bar keeps up.
    if (total > maximum_) screen().ProgressBar1.SetMaximum(maximum_ = total);
    screen().ProgressBar1.SetValue(done);
    screen().StatusBar1.SetPanelText("Progress", ProgressText(done, total));
    screen().Events.ProcessPendingEvents();
  }

  bool StopRequested() override { return window_.state.StopRequested; }

  void RunEnded(const RunSummary& summary) override {
    screen().ProgressBar1.SetValue(0);
    screen().StatusBar1.SetPanelText("Progress", "");
    // Closing the window stopped the run: the operator has said enough.
    const bool closing = window_.state.CloseWhenRunEnds;
    if (summary.outcome == RunOutcome::Interrupted && !closing) {
      screen().MsgBox.Ask("Process interrupted by user", "Stop Markwise Process",
                          PromptButtons::Ok);
    }
    screen().lvwSettings.SetLabelEditing(LabelEditing::Automatic);
    screen().StatusBar1.SetPanelText("ElapsedTime",
                                     ElapsedText(summary.filesDone, summary.seconds));
    if (summary.outcome == RunOutcome::Finished && summary.filesDone == 0) {
      screen().StatusBar1.SetPanelText("Message", kNoPages);
    }
    if (refused_ > 0 && !closing) {
      screen().MsgBox.Ask(RefusedSummary(refused_), "", PromptButtons::Ok);
    }
  }

 private:
  Screen& screen() { return window_.screen; }
  bool display() const { return window_.settings.DisplayDuringProcess; }
  // With the page shown, the view commands are off while the page is drawn.
  void FitPage() {
    if (!display()) return;
    screen().ImgEdit1.FitTo(FitMode::PageWidth);
    window_.toolBars.EnableViewCommands();
  }

  // "n / total" and the pages per second since the run started.
  std::string ProgressText(int done, int total) const {
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started_;
    std::string text = std::to_string(done) + " / " + std::to_string(total);
    if (elapsed.count() <= 0 || done <= 0) return text;
    char rate[32];
    std::snprintf(rate, sizeof rate, ", %.1f/s", done / elapsed.count());
    return text + rate;
  }

  MainWindow& window_;
  const ProcessRunHooks& hooks_;
  int maximum_ = 0;
  int refused_ = 0;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

}  // namespace

std::string RefusedSummary(int count) {
  return std::to_string(count) + (count == 1 ? " page" : " pages") +
         " could not be read; see the process log";
}

ProcessRunHooks WindowRunHooks(MainWindow& window) {
  ProcessRunHooks hooks;
  hooks.saveProfile = [&window] { return SaveProfile(window); };
  hooks.saveReviewedForm = [&window] { return SaveReviewedForm(window); };
  hooks.resultWritten = [&window](const std::string& path, const FormResult& result) {
    TakeRunResult(window, path, result);
  };
  return hooks;
}

void RequestStop(MainWindow& window) {
  window.state.StopRequested = true;
}

bool AskToStopForClose(MainWindow& window) {
  if (!window.state.RunGoing) return true;
  const PromptAnswer answer =
      window.screen.MsgBox.Ask("A run is going. Stop it after the current page and close Markwise?",
                               "Stop Markwise Process", PromptButtons::YesNo);
  if (answer == PromptAnswer::Yes) {
    RequestStop(window);
    window.state.CloseWhenRunEnds = true;
  }
  return false;
}

RunSummary RunProcess(MainWindow& window, const ProcessRunHooks& hooks) {
  // "Process" stays clickable during a run, and its click is handled while the
  // window's events run between pages: a second run inside the first would
  // take the same folder from under it.
  if (window.state.RunGoing) return {};
  if (!ReadyToRun(window, hooks)) return {};
  const WorkFolderHold held(window);
  if (!held) return {};
  window.state.RunGoing = true;
  window.state.StopRequested = false;
  PrepareWindow(window);
  RunOptions options;
  options.fillThreshold = window.settings.FillThreshold;
  options.unsureBand = window.settings.UnsureBand;
  options.threshold = window.settings.Threshold;
  options.single = window.settings.ProcessSingle;
  options.seconds = hooks.seconds;
  WindowRun observer(window, hooks);
  RunSummary summary =
      ProcessRun(window.folders, window.profiles, options, window.processLog, observer);
  window.state.RunGoing = false;
  return summary;
}

}  // namespace markwise
