/*
 * Dispatches the main toolbar's buttons by key to the profile, zoom, process and review commands,
 * and decides whether the window may close. Each zoom or fit is applied to the page view and then
 * remembered, so the forms reviewed next open the same way.
 */
#include "app/main_commands.h"

#include <algorithm>

#include "app/ask_to_save.h"
#include "app/form_commands.h"
#include "app/form_review.h"
#include "app/form_save.h"
#include "app/main_window.h"
#include "app/next_exception.h"
#include "app/process_run.h"
#include "app/profile_store.h"
#include "app/review_mode.h"
#include "engine/analysis/numeric.h"
#include "engine/storage/file_moves.h"
#include "engine/storage/folder_listing.h"

namespace markwise {

namespace {

constexpr double kLeastZoom = 2;
constexpr double kMostZoom = 6500;

// A profile name becomes a file name under the profiles folder, so it cannot be empty, "." or
// "..", or hold a slash or a NUL.
bool IsProfileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

void SetZoom(MainWindow& window, double zoom) {
  window.screen.ImgEdit1.SetZoom(zoom);
  // std::nullopt drops any fit, so later forms open at this zoom.
  RememberReviewZoom(window, std::nullopt);
}

void FitTo(MainWindow& window, FitMode mode) {
  window.screen.ImgEdit1.FitTo(mode);
  RememberReviewZoom(window, mode);
}

void OnProcessCommand(MainWindow& window) {
  // Form commands are hidden first because the run uses the view and the bubble list.
  window.toolBars.HideFormCommands();
  RunProcess(window, WindowRunHooks(window));
}

}  // namespace

double ZoomInStep(double zoom) {
  // Adds a quarter, rounded half to even and capped at 6500, so 100 becomes 125. At small zooms
  // the quarter can round away (2 + 0.5 = 2.5 rounds to 2), and the step then adds one.
  const double next = std::min(kMostZoom, RoundHalfEven(zoom + zoom / 4));
  if (next == zoom && zoom < kMostZoom) return zoom + 1;
  return next;
}

double ZoomOutStep(double zoom) {
  // Takes off a fifth, rounded half to even and never below 2: 125 becomes 100, and 3 becomes 2 (3
  // - 0.6 = 2.4).
  return std::max(kLeastZoom, RoundHalfEven(zoom - zoom / 5));
}

void OnNewCommand(MainWindow& window) {
  if (!AskToSave(UnsavedWork::Profile, window.state, window.screen.MsgBox,
                 [&window] { return SaveProfile(window); })) {
    return;
  }
  // The blank form first, then the profile's name, which it proposes.
  FileDialogs& dialogs = window.screen.CommonDialog1;
  const auto image =
      dialogs.OpenFile({window.folders.ProfileImages, "",
                        "Image Files (*.Tif;*.Jpg;*.Png;*.Pdf)|*.Tif;*.Jpg;*.Png;*.Pdf", true,
                        "Choose the scan of a blank form"});
  if (!image) return;
  const auto name = dialogs.AskText("New profile", "Profile name:", BaseNameOf(*image));
  // A cancelled prompt returns silently; only a rejected name gets the message.
  if (!name || !IsProfileName(*name)) {
    if (name) {
      window.screen.MsgBox.Ask("A profile name is a file name: not empty, without \"/\".", "",
                               PromptButtons::Ok);
    }
    return;
  }
  const std::string path = window.folders.Profiles + *name + ".bsp";
  // An existing profile file is replaced only after a Yes.
  if (RegularFileExists(path) &&
      window.screen.MsgBox.Ask("A profile named \"" + *name + "\" exists. Replace it?", "",
                               PromptButtons::YesNo) != PromptAnswer::Yes) {
    return;
  }
  window.state.ProfileFilePath = path;
  window.state.ProfileName = *name;
  window.state.SourceImagePath = *image;
  CreateProfile(window);
}

void OnMainToolbarButton(MainWindow& window, std::string_view key) {
  PageView& view = window.screen.ImgEdit1;
  if (key == "New") {
    OnNewCommand(window);
  } else if (key == "Save") {
    SaveProfile(window);
  } else if (key == "Delete") {
    DeleteProfile(window);
  } else if (key == "ZoomToOrig") {
    SetZoom(window, 100);
  } else if (key == "ZoomIn") {
    SetZoom(window, ZoomInStep(view.Zoom()));
  } else if (key == "ZoomOut") {
    SetZoom(window, ZoomOutStep(view.Zoom()));
  } else if (key == "FitPage") {
    FitTo(window, FitMode::WholePage);
  } else if (key == "FitWidth") {
    FitTo(window, FitMode::PageWidth);
  } else if (key == "Process") {
    OnProcessCommand(window);
  } else if (key == "Stop") {
    RequestStop(window);
  } else if (key == "Review") {
    OnReviewCommand(window);
  } else if (key == "Okay") {
    OnOkayCommand(window);
  } else if (key == "AcceptForm") {
    OnAcceptFormCommand(window);
  } else if (key == "RejectForm") {
    OnRejectFormCommand(window);
  } else if (key == "NextForm") {
    OnNextFormCommand(window);
  } else if (key == "NextException") {
    OnNextExceptionCommand(window);
  }
}

bool QueryClose(MainWindow& window) {
  // Closing is refused when a running process is not stopped, or when the operator cancels saving
  // the form (asked first) or the profile.
  if (!AskToStopForClose(window)) return false;
  return AskToSave(UnsavedWork::Form, window.state, window.screen.MsgBox,
                   [&window] { return SaveReviewedForm(window); }) &&
         AskToSave(UnsavedWork::Profile, window.state, window.screen.MsgBox,
                   [&window] { return SaveProfile(window); });
}

}  // namespace markwise
