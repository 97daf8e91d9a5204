#include "app/main_commands.h"

#include <algorithm>

#include "app/ask_to_save.h"
#include "app/form_commands.h"
#include "app/form_save.h"
#include "app/main_window.h"
#include "app/process_run.h"
#include "app/profile_store.h"
#include "app/review_mode.h"
#include "engine/analysis/numeric.h"
#include "engine/storage/folder_listing.h"

namespace markwise {

namespace {

constexpr double kLeastZoom = 2;
constexpr double kMostZoom = 6500;

void SetZoom(MainWindow& window, double zoom) {
  window.screen.ImgEdit1.SetZoom(zoom);
}

void OnProcessCommand(MainWindow& window) {
  window.toolBars.HideFormCommands();
  RunProcess(window, WindowRunHooks(window));
}

}  // namespace

double ZoomInStep(double zoom) {
  const double next = std::min(kMostZoom, RoundHalfEven(zoom + zoom / 4));
  if (next == zoom && zoom < kMostZoom) return zoom + 1;
  return next;
}

double ZoomOutStep(double zoom) {
  return std::max(kLeastZoom, RoundHalfEven(zoom - zoom / 5));
}

void OnNewCommand(MainWindow& window) {
  if (!AskToSave(UnsavedWork::Profile, window.state, window.screen.MsgBox,
                 [&window] { return SaveProfile(window); })) {
    return;
  }
  FileDialogs& dialogs = window.screen.CommonDialog1;
  const auto profileFile = dialogs.SaveFile(
      {window.folders.Profiles, "New.Bsp", "Markwise Profiles (*.Bsp)|*.Bsp", false});
  if (!profileFile) return;
  window.state.ProfileFilePath = *profileFile;
  window.state.ProfileName = BaseNameOf(*profileFile);
  const auto image =
      dialogs.OpenFile({window.folders.ProfileImages, "",
                        "Image Files (*.Tif;*.Jpg;*.Png;*.Pdf)|*.Tif;*.Jpg;*.Png;*.Pdf", true});
  if (!image) {
    window.screen.ImgEdit1.ClearView();
    return;
  }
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
    view.FitTo(FitMode::WholePage);
  } else if (key == "FitWidth") {
    view.FitTo(FitMode::PageWidth);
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
  }
}

bool QueryClose(MainWindow& window) {
  return AskToSave(UnsavedWork::Form, window.state, window.screen.MsgBox,
                   [&window] { return SaveReviewedForm(window); }) &&
         AskToSave(UnsavedWork::Profile, window.state, window.screen.MsgBox,
                   [&window] { return SaveProfile(window); });
}

}  // namespace markwise
