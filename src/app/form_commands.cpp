#include "app/form_commands.h"

#include "app/ask_to_save.h"
#include "app/finish_form.h"
#include "app/form_save.h"
#include "app/main_window.h"

namespace markwise {

void OnOkayCommand(MainWindow& window) {
  if (window.review.Opened) SaveReviewedForm(window);
}

void OnAcceptFormCommand(MainWindow& window) {
  if (!window.review.Opened) return;
  if (!AskToSave(UnsavedWork::Form, window.state, window.screen.MsgBox,
                 [&window] { return SaveReviewedForm(window); })) {
    return;
  }
  FinishForm(window, window.folders.ProcessFinal);
}

void OnRejectFormCommand(MainWindow& window) {
  FinishForm(window, window.folders.ProcessReject);
}

}  // namespace markwise
