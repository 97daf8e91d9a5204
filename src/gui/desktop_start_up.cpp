#include "gui/desktop_start_up.h"

#include <QApplication>

#include "app/ini_settings_store.h"
#include "app/main_window.h"
#include "app/start_up.h"
#include "app/window_load.h"
#include "decode/freeimage_bitmap.h"
#include "engine/storage/clock.h"
#include "gui/about_box.h"
#include "gui/app_operations.h"
#include "gui/markwise_window.h"
#include "gui/message_box_prompt.h"
#include "gui/settings_dialog_widget.h"
#include "gui/single_instance.h"
#include "gui/window_layout.h"

namespace markwise {

int RunDesktop(QApplication& application) {
  IniSettingsStore store;
  SingleInstance instance(
      SingleInstance::DefaultLockPath(QString::fromStdString(store.FilePath())));
  if (!instance.Acquired()) {
    // The running copy comes to the front; only when it does not answer is
    // the operator told why no window opens.
    if (instance.AskRunningToRaise()) return 0;
    MessageBoxPrompt busy;
    busy.Ask("Markwise is already running.", "", PromptButtons::Ok);
    return 0;
  }
  // Before the window exists (the first start's settings dialog) the dialog
  // is what comes to the front.
  QWidget* shown = nullptr;
  instance.onRaise = [&shown] {
    if (shown != nullptr) {
      RaiseWindow(*shown);
    } else if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr) {
      RaiseWindow(*modal);
    }
  };
  application.setWindowIcon(QIcon(ProgramPicture(64)));

  AppSettings settings;
  MessageBoxPrompt startPrompt;
  const bool ready = StartUpSettings(settings, store, startPrompt, [&settings, &store] {
    SettingsDialogWidget dialog(settings, store);
    dialog.exec();
  });
  if (!ready) return 0;

  MarkwiseWindow window;
  shown = &window;
  const SystemClock clock;
  MainWindow app(window.screen(), settings, clock);
  const AppOperations operations = ConnectAppOperations(window, app, settings, store);
  LoadMainWindow(app, ImageLibraryAvailable(), operations.buildProfileStrip);
  window.AttachCommandMenus();
  RestoreWindowLayout(window, store);
  window.show();
  return QApplication::exec();
}

}  // namespace markwise
