#include "app/profile_selector.h"

#include <string>

#include "app/form_review.h"
#include "app/main_window.h"
#include "engine/storage/folder_listing.h"

namespace markwise {

void OnProfileDropDown(MainWindow& window) {
  window.screen.cboProfiles.SetWidth(2 * window.screen.lvwReview.Width());
}

void OnProfileFocusLost(MainWindow& window) {
  window.screen.cboProfiles.SetWidth(window.screen.lvwReview.Width());
}

void OnProfileChosen(MainWindow& window) {
  FormReview& review = window.review;
  // Without a form whose result is loaded there is no page to read again.
  if (review.ProfileComboGuard || !window.state.ReviewMode || !review.session.Loaded()) {
    return;
  }
  ComboBox& combo = window.screen.cboProfiles;
  combo.SetWidth(window.screen.lvwReview.Width());
  const std::string chosen = combo.SelectedText();
  const std::int32_t before = review.ProfileIndex;
  const std::int32_t index = ProfileIndexOf(window.profiles, chosen);
  if (index == before) return;
  if (index >= 0) review.ProfileIndex = index;
  if (!ReadFormAgain(window)) {
    review.ProfileIndex = before;
    if (const Profile* profile = ReviewedProfile(window)) {
      review.ProfileComboGuard = true;
      combo.SelectText(profile->Name);
      review.ProfileComboGuard = false;
    }
    if (!review.MarksShown) {
      // The page was read but its result could not be written: the form must
      // be opened again before it can be finished.
      review.Opened = false;
      window.toolBars.ShowFormCommands(false);
    }
    return;
  }
  window.screen.StatusBar1.SetPanelText(
      "Message", FileNameOf(review.session.ImagePath()) + " [" + chosen + "]");
}

}  // namespace markwise
