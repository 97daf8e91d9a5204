#pragma once

#include <functional>
#include <string_view>

#include "app/main_window.h"

namespace markwise {

inline constexpr std::string_view kImageLibraryMissing = "FreeImage is not available";

// The main window's set-up once its folders are known. Without the image
// library nothing can be shown: the operator is told in the profile log, the
// status bar and a message box, and the window stays bare (no profile strip,
// no tool-bar buttons); false then. Otherwise the library is initialised, the
// profile strip built (buildProfileStrip, which may be empty), the tool-bar
// buttons created and the add-bubble mode switched off.
bool LoadMainWindow(MainWindow& window, bool imageLibraryAvailable,
                    const std::function<void()>& buildProfileStrip);

}  // namespace markwise
