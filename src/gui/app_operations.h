#pragma once

#include <functional>

#include "app/main_window.h"
#include "engine/storage/settings.h"
#include "gui/markwise_window.h"

namespace markwise {

// What the window's set-up calls besides the window's own steps.
struct AppOperations {
  std::function<void()> buildProfileStrip;  // BuildProfileStrip
};

// Puts the program together: connects the window's event hooks to the app's
// operations on `app`, and returns the operations the window's set-up calls.
// The menus open the settings dialog and the about box.
AppOperations ConnectAppOperations(MarkwiseWindow& window, MainWindow& app, AppSettings& settings,
                                   SettingsStore& store);

}  // namespace markwise
