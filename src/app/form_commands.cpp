#include "app/form_commands.h"

#include <algorithm>
#include <string>

#include "app/ask_to_save.h"
#include "app/finish_form.h"
#include "app/form_review.h"
#include "app/form_save.h"
#include "app/main_window.h"
#include "engine/storage/folder_listing.h"

namespace markwise {

void OnOkayCommand(MainWindow& window) {
  if (window.review.Opened) SaveReviewedForm(window);
}

namespace {

// A finished form leaves the list; the form that took its place (or the last
// one) opens, so the operator goes through the list without a click per form.
// The finished form's "Checked" count goes with it.
void FinishAndOpenNext(MainWindow& window, const std::string& destination) {
  KeyedList& list = window.screen.lvwReview;
  const int position = list.FindItem(BaseNameOf(window.state.ReviewFileName));
  if (!FinishForm(window, destination)) return;
  window.screen.StatusBar1.SetPanelText("ElapsedTime", "");
  const int count = list.ItemCount();
  if (count == 0) return;
  const std::string next = list.ItemKey(std::clamp(position, 1, count));
  list.SelectItem(next);
  list.EnsureVisible(next);
  OpenFormForReview(window, next);
}

}  // namespace

void OnAcceptFormCommand(MainWindow& window) {
  if (!window.review.Opened) return;
  if (!AskToSave(UnsavedWork::Form, window.state, window.screen.MsgBox,
                 [&window] { return SaveReviewedForm(window); })) {
    return;
  }
  FinishAndOpenNext(window, window.folders.ProcessFinal);
}

void OnRejectFormCommand(MainWindow& window) {
  FinishAndOpenNext(window, window.folders.ProcessReject);
}

void OnNextFormCommand(MainWindow& window) {
  if (!window.state.ReviewMode) return;
  KeyedList& list = window.screen.lvwReview;
  const int count = list.ItemCount();
  if (count == 0) return;
  const int open =
      window.review.session.Loaded() ? list.FindItem(BaseNameOf(window.state.ReviewFileName)) : 0;
  if (open >= count) return;
  const std::string next = list.ItemKey(open + 1);
  list.SelectItem(next);
  list.EnsureVisible(next);
  OpenFormForReview(window, next);
}

}  // namespace markwise
