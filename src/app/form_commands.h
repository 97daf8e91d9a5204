#pragma once

namespace markwise {

struct MainWindow;

// The three main-tool-bar commands that finish the form under review.
// "Okay": save the corrections and mark the form reviewed.
void OnOkayCommand(MainWindow& window);
// "AcceptForm": unsaved corrections are asked about first (Cancel ends the
// command); then the page and its result file go to ProcessFinal.
void OnAcceptFormCommand(MainWindow& window);
// "RejectForm": the page and its result file go to ProcessReject at once;
// unsaved corrections are dropped.
void OnRejectFormCommand(MainWindow& window);
// Accept and Reject open the form that took the finished one's place in the
// review list (or the last one), and clear the finished form's "Checked" count.

// "Next form": the form below the open one in the review list (the first when
// none is open) opens, after the unsaved-corrections prompt.
void OnNextFormCommand(MainWindow& window);

}  // namespace markwise
