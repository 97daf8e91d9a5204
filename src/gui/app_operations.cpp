/*
 * Wires each hook in the window's events to one app operation, so the window only raises events
 * and the app functions do the work on `app`. Every lambda keeps references to window, app,
 * settings or store, so these must outlive the window's hooks. Dialogs are built on the stack
 * inside their hooks and live for one use only; the one state carried between calls is the shared
 * last export choice. After wiring, the command menus are attached and the working folder is
 * shown, and then the profile-strip builder is handed back.
 */
#include "gui/app_operations.h"

#include "app/bubble_details.h"
#include "app/bubble_editor.h"
#include "app/bubble_list_events.h"
#include "app/export_command.h"
#include "app/form_review.h"
#include "app/main_commands.h"
#include "app/profile_selector.h"
#include "app/profile_store.h"
#include "app/profile_strip.h"
#include "app/question_grouping.h"
#include "app/review_list.h"
#include "app/work_folder_change.h"
#include "gui/about_box.h"
#include "gui/export_dialog_widget.h"
#include "gui/question_dialog_widget.h"
#include "gui/settings_dialog_widget.h"
#include "gui/window_layout.h"

#include <QTimer>
#include <memory>

namespace markwise {

AppOperations ConnectAppOperations(MarkwiseWindow& window, MainWindow& app, AppSettings& settings,
                                   SettingsStore& store) {
  WindowEvents& events = window.events;
  // The dialog's changes reach `settings` at once; another working folder is
  // taken by the window once the dialog has closed.
  events.settingsMenu = [&window, &app, &settings, &store] {
    SettingsDialogWidget dialog(settings, store, &window, FolderTaking::ByWindow);
    // A cancelled dialog, or one accepted with no folder to take, leaves the working folder
    // unchanged; the callback shows the new folder in the window.
    if (dialog.exec() != QDialog::Accepted || !dialog.FolderToTake()) return;
    ChangeWorkFolder(app, store, *dialog.FolderToTake(),
                     [&window](const std::string& folder) { window.ShowWorkFolder(folder); });
  };
  events.aboutMenu = [&window] {
    // The about box reports through the window's message box, which serves as its prompt.
    AboutBox about(window.MsgBox(), &window);
    about.exec();
  };
  // The choices of the last export, proposed by the next.
  auto lastExport = std::make_shared<std::optional<ExportDialogChoices>>();
  events.exportMenu = [&window, &app, lastExport] {
    QtExportDialog dialog(&window);
    OnExportCommand(app, dialog, *lastExport);
  };
  events.exportAvailable = [&app] { return !app.state.RunGoing; };
  events.questionCommand = [&window, &app](const std::string& command) {
    // Any other command name is ignored.
    if (command == "GroupQuestion") {
      QtQuestionDialog dialog(&window);
      OnGroupAsQuestion(app, dialog);
    } else if (command == "Ungroup") {
      OnUngroup(app);
    } else if (command == "RenameQuestion") {
      OnRenameQuestion(app);
    } else if (command == "ProposeQuestions") {
      OnProposeQuestions(app);
    }
  };
  events.questionsAvailable = [&app] { return ProfileEditable(app) && !app.state.RunGoing; };
  events.marksChosen = [&app](const std::vector<std::string>& groups) {
    OnMarksChosen(app, groups);
  };
  events.markToolTip = [&app](const std::string& group) { return BubbleToolTip(app, group); };

  events.mainToolbarButton = [&window, &app](const std::string& key) {
    OnMainToolbarButton(app, key);
    // The window was closed during the run and the operator chose to stop it.
    if (app.state.CloseWhenRunEnds && !app.state.RunGoing) {
      app.state.CloseWhenRunEnds = false;
      // Closing waits for the next event-loop turn so it does not happen inside the button
      // handler; with &window as context, the call is dropped if the window is gone first.
      QTimer::singleShot(0, &window, [&window] { window.close(); });
    }
  };
  events.thumbnailClick = [&app](int number) { OnThumbnailClick(app, number); };
  events.thumbnailHover = [&app](int number) { OnThumbnailHover(app, number); };
  events.activeClicked = [&app](bool checked) { OnActiveClicked(app, checked); };
  events.profilesDropDown = [&app] { OnProfileDropDown(app); };
  events.profilesFocusLost = [&app] { OnProfileFocusLost(app); };
  events.profileChosen = [&app](const std::string&) { OnProfileChosen(app); };
  events.reviewItemClick = [&app](const std::string& key) { OnReviewItemSelected(app, key); };
  events.reviewItemCheck = [&app](const std::string& key, bool checked) {
    OnReviewItemCheckClicked(app, key, checked);
  };
  events.reviewMouseOver = [&app](const std::string& key) {
    // An empty key, meaning the mouse is over no item, is passed as item 0; otherwise the key's
    // item is looked up.
    OnReviewListMouseMove(app, key.empty() ? 0 : app.screen.lvwReview.FindItem(key));
  };
  events.reviewHeaderClick = [&app](int column) { OnReviewHeaderClicked(app, column); };
  events.reviewFilterChanged = [&app](const std::string& text) {
    OnReviewFilterChanged(app, text);
  };
  events.editToolButton = [&app](const std::string& key) { OnEditToolButton(app, key); };
  events.bubbleItemClick = [&app](const std::string& key) { OnBubbleEntrySelected(app, key); };
  events.bubbleItemDoubleClick = [&app](const std::string& key) {
    // The toggle acts on the selected entry, which the double click is on.
    app.screen.lvwSettings.SelectItem(key);
    OnBubbleDoubleClick(app);
  };
  events.bubbleRenamed = [&app](const std::string& key, const std::string& text) {
    OnBubbleRenamed(app, key, text);
  };
  events.markReported = [&app](const MarkEvent& mark) {
    // Shift becomes 1 or 0 in the report; the other fields are copied in the order MarkReport
    // takes them.
    OnMarkReported(app, MarkReport{mark.button, mark.shift ? 1 : 0, mark.left, mark.top, mark.width,
                                   mark.height, mark.markType, mark.group});
  };
  events.markMoved = [&app](const MarkMovedEvent& moved) {
    OnMarkMoved(app, moved.markType, moved.group);
  };
  events.markClicked = [&app](const std::string& group) { ToggleMarkOfGroup(app, group); };
  events.toggleKey = [&app] { ToggleMark(app); };
  events.queryClose = [&app] { return QueryClose(app); };
  // Closing only saves the window layout to the store.
  events.closing = [&window, &store] { SaveWindowLayout(window, store); };
  window.AttachCommandMenus();
  window.ShowWorkFolder(settings.WorkDir);
  // Whoever calls this builds the profile strip later, through the returned function.
  return AppOperations{[&app] { BuildProfileStrip(app); }};
}

}  // namespace markwise
