#include "app/form_commands.h"

#include <string>

#include "app/ask_to_save.h"
#include "app/finish_form.h"
#include "app/form_review.h"
#include "app/form_save.h"
#include "app/main_window.h"
#include "app/review_list.h"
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
  const int position = OpenItemPosition(window);
  if (!FinishForm(window, destination)) return;
  window.screen.StatusBar1.SetPanelText("ElapsedTime", "");
  // The item that took the finished one's place, else the last shown.
  int shown = NextShownItem(list, position - 1);
  for (int above = position - 1; shown == 0 && above >= 1; --above) {
    if (!list.ItemHidden(list.ItemKey(above))) shown = above;
  }
  if (shown == 0) return;
  const std::string next = list.ItemKey(shown);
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
  const int open = OpenItemPosition(window);
  const int shown = NextShownItem(list, open);
  if (shown == 0) return;
  const std::string next = list.ItemKey(shown);
  list.SelectItem(next);
  list.EnsureVisible(next);
  OpenFormForReview(window, next);
}

}  // namespace markwise
