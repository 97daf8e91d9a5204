#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/storage/settings.h"

namespace markwise {

struct MainWindow;

enum class FolderChange {
  Taken,      // the window works in the new folder now
  Same,       // the folder chosen is the one in use: nothing to do
  RunGoing,   // refused: a run (or another operation) holds the folder
  Cancelled,  // the operator cancelled an unsaved-changes prompt
  Failed,     // the new folder's sub-folders could not be made
};

// The working folder chosen in the settings dialog, taken by the open window at
// once. Never while a run goes (the operator is told to choose it again after
// the run); unsaved changes of the form under review, then of the open
// profile, are asked about first, and Cancel keeps the old folder. A folder
// whose sub-folders cannot be made is not taken: the operator is told why, and
// the window goes on in the old one. Taken, the store names it, the window's
// folders and logs move to it and the window starts afresh there: profile
// mode, nothing open, the profiles and strip loaded from the new folder, and
// showFolder (the title) told of it. In every other outcome the settings and
// the store keep the old folder.
FolderChange ChangeWorkFolder(MainWindow& window, SettingsStore& store, const std::string& folder,
                              const std::function<void(const std::string&)>& showFolder);

// The last name of a folder's path, for message boxes.
std::string ShortFolderName(std::string_view folder);

}  // namespace markwise
