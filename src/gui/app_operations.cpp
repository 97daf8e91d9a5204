#include "gui/app_operations.h"

#include "gui/about_box.h"
#include "gui/settings_dialog_widget.h"

namespace markwise {

AppOperations ConnectAppOperations(MarkwiseWindow& window, [[maybe_unused]] MainWindow& app,
                                   AppSettings& settings, SettingsStore& store) {
  WindowEvents& events = window.events;
  // The dialog's changes reach `settings` at once; the window's folders keep
  // their start-up values until the next start.
  events.settingsMenu = [&window, &settings, &store] {
    SettingsDialogWidget dialog(settings, store, &window);
    dialog.exec();
  };
  events.aboutMenu = [&window] {
    AboutBox about(window.MsgBox(), &window);
    about.exec();
  };

  // The app's operations join here, each on its hook, for example:
  //   events.mainToolbarButton = [&app](const std::string& key) { OnMainToolbarButton(app, key); };
  // Hooks and the operations they are meant for:
  //   mainToolbarButton     OnMainToolbarButton (command dispatch, Review, Process, Stop ...)
  //   editToolButton        OnEditToolButton
  //   thumbnailClick/Hover  OnThumbnailClick, OnThumbnailHover
  //   activeClicked         the profile's Active flag
  //   profilesDropDown, profilesFocusLost, profileChosen   the profile selector of the review
  //   reviewItemClick       OpenFormForReview; reviewItemCheck undoes the operator's tick;
  //   reviewMouseOver       the review list's tool tip
  //   bubbleItemClick       SelectGroup of the entry; bubbleItemDoubleClick ToggleMark;
  //   bubbleRenamed         the bubble's new name
  //   markReported          OnMarkReported; markMoved OnMarkMoved
  //   queryClose            the unsaved form and profile prompts (false keeps the window)
  // and AppOperations::buildProfileStrip for BuildProfileStrip.
  return AppOperations{};
}

}  // namespace markwise
