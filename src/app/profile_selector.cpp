#include "app/profile_selector.h"

#include <string>

#include "app/form_review.h"
#include "app/main_window.h"
#include "app/unread_page.h"
#include "engine/storage/folder_listing.h"

namespace markwise {

void OnProfileDropDown(MainWindow& window) {
  window.screen.cboProfiles.SetWidth(2 * window.screen.lvwReview.Width());
}

void OnProfileFocusLost(MainWindow& window) {
  window.screen.cboProfiles.SetWidth(window.screen.lvwReview.Width());
}

namespace {

// A page without a result is read against the profile chosen, as often as
// the operator chooses one; nothing is written until the save.
void ChooseUnreadProfile(MainWindow& window) {
  ComboBox& combo = window.screen.cboProfiles;
  combo.SetWidth(window.screen.lvwReview.Width());
  const std::string chosen = combo.SelectedText();
  const std::int32_t index = ProfileIndexOf(window.profiles, chosen);
  if (index < 0) return;
  window.review.ProfileIndex = index;
  if (!ReadUnreadPage(window)) return;
  window.screen.StatusBar1.SetPanelText("Message", window.review.unreadPage + " [" + chosen + "]");
}

}  // namespace

void OnProfileChosen(MainWindow& window) {
  FormReview& review = window.review;
  if (review.ProfileComboGuard || !window.state.ReviewMode) return;
  if (!review.unreadPage.empty()) {
    ChooseUnreadProfile(window);
    return;
  }
  // Without a form whose result is loaded there is no page to read again.
  if (!review.session.Loaded()) return;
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
