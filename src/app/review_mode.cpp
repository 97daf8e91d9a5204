/*
 * Handles the "Review" button: unsaved work of the profile, then of the form, is asked about, and
 * only when neither prompt cancels does the window flip between profile and review mode. The flip
 * swaps controls, sets the tool bar and status panels, and reads the mode flag after flipping it.
 */
#include "app/review_mode.h"

#include <string>

#include "app/ask_to_save.h"
#include "app/form_review.h"
#include "app/form_save.h"
#include "app/main_window.h"
#include "app/profile_store.h"
#include "app/review_list.h"

namespace markwise {

namespace {

constexpr std::string_view kReviewButton = "Review";

// Each visibility is inverted rather than set, so two calls give back the layout they started
// from.
void SwapControls(Screen& screen) {
  screen.lvwReview.SetVisible(!screen.lvwReview.Visible());
  screen.ImgThumbnail1.SetVisible(!screen.ImgThumbnail1.Visible());
  screen.chkActive.SetVisible(!screen.chkActive.Visible());
  screen.cboProfiles.SetVisible(!screen.cboProfiles.Visible());
}

void ShowProfileCounts(MainWindow& window) {
  window.screen.StatusBar1.SetPanelText(
      "File", "Profiles:" + std::to_string(window.state.ProfileCount) +
                  ", Active:" + std::to_string(window.state.ActiveProfileCount));
}

}  // namespace

void SwitchReviewMode(MainWindow& window) {
  Screen& screen = window.screen;
  SwapControls(screen);
  window.toolBars.HideFormCommands();
  // Flipped before the branch and the label-editing choice below, so both act on the mode being
  // entered.
  window.state.ReviewMode = !window.state.ReviewMode;
  // The form under review goes in both directions, entering as well as leaving.
  ReleaseForm(window.review);
  if (window.state.ReviewMode) {
    window.toolBars.ReviewEntered();
    LoadReviewList(window);
  } else {
    window.toolBars.ReviewLeft();
    ShowProfileCounts(window);
  }
  // After the list load, so that a warning it left in "Message" goes too.
  screen.StatusBar1.SetPanelText("Message", "");
  screen.StatusBar1.SetPanelText("ElapsedTime", "");
  screen.ImgEdit1.ClearView();
  screen.lvwSettings.Clear();
  // Bubble names are edited by hand only in review mode.
  screen.lvwSettings.SetLabelEditing(window.state.ReviewMode ? LabelEditing::Manual
                                                             : LabelEditing::Automatic);
  screen.cboProfiles.SetEnabled(false);
}

void OnReviewCommand(MainWindow& window, const std::function<bool()>& saveProfile) {
  ToolBar& bar = window.screen.MainToolbar;
  // The tool bar toggled the button before this runs, so its state before the click is the inverse
  // of the present one.
  const bool pressedBefore = !bar.ButtonPressed(kReviewButton);
  // The && stops at a cancelled profile prompt, so the form is not asked about then.
  const bool goOn =
      AskToSave(UnsavedWork::Profile, window.state, window.screen.MsgBox, saveProfile) &&
      AskToSave(UnsavedWork::Form, window.state, window.screen.MsgBox,
                [&window] { return SaveReviewedForm(window); });
  if (!goOn) {
    bar.SetButtonPressed(kReviewButton, pressedBefore);
    return;
  }
  SwitchReviewMode(window);
}

void OnReviewCommand(MainWindow& window) {
  OnReviewCommand(window, [&window] { return SaveProfile(window); });
}

}  // namespace markwise
