#pragma once

#include <array>
#include <string>
#include <string_view>

#include "engine/analysis/expected.h"

namespace markwise {

// The eight sub-folders of the working directory, in the order they are made.
inline constexpr std::array<std::string_view, 8> kWorkFolderNames = {
    "ProfileImages", "Profiles",      "ProcessIn", "ProcessOut",
    "ProcessFinal",  "ProcessReject", "Temp",      "Log"};

// Full folder paths, each ending in a separator so a file name can be appended.
struct WorkFolders {
  std::string ProfileImages;
  std::string Profiles;
  std::string ProcessIn;
  std::string ProcessOut;
  std::string ProcessFinal;
  std::string ProcessReject;
  std::string Temp;
  std::string Log;
};

// Copies in the Temp folder that the profile view and the review show a page
// through when the view cannot take the file itself.
inline constexpr std::string_view kTiffDisplayCopy = "temp.tif";
inline constexpr std::string_view kOtherDisplayCopy = "temp2.tif";

// workDir + "/" + name + "/" for each folder (a root gives a doubled
// separator, which the file system accepts).
WorkFolders WorkFoldersOf(std::string_view workDir);

// Makes sure the eight folders exist directly under workDir (one level: the
// working directory itself must exist). The first failure stops it and gives
// the system's error text.
Status MakeWorkFolders(std::string_view workDir);

}  // namespace markwise
