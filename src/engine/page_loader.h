#pragma once

#include <FreeImage.h>

#include <optional>
#include <string>
#include <string_view>

#include "engine/bilevel_image.h"
#include "engine/log_sink.h"
#include "engine/operator_feedback.h"
#include "engine/work_folders.h"

namespace markwise {

// The page the main window holds: replaced by every successful load.
struct LoadedPage {
  // A bare file name in ProcessIn (process run) or a full path (other callers).
  std::string currentPageName;
  BilevelImage image;
};

// What a page load needs from the window.
struct PageLoadContext {
  const WorkFolders& folders;  // ProcessIn for bare page names, Temp for display copies
  bool displayDuringProcess;   // render the page as soon as it is loaded
  LogSink& processLog;
  StatusBar& status;
  Prompt& prompt;
  PageDisplay& view;
};

// Display copies in the Temp folder, rewritten by every load that needs them.
inline constexpr std::string_view kTiffDisplayCopy = "temp.tif";
inline constexpr std::string_view kOtherDisplayCopy = "temp2.tif";

// The library format for a page name's extension (TIF, PNG, JPG, GIF, PCX or
// BMP in any case); none for any other extension or none at all.
std::optional<FREE_IMAGE_FORMAT> PageFormatOf(std::string_view pageName);

// Loads a scanned page into page.image with ink as the set bit, and hands the
// page (or its display copy in Temp) to the view. A non-empty path becomes the
// current page name and is the file read; an empty one reads ProcessIn + the
// current page name. False, with the reason in the process log and, where the
// operator must act, a message box, when the page cannot be used; page.image
// then still holds the previous page and must not be used for this one.
// When nextFile names the page file to be loaded after this one, the decoder
// starts on it as soon as this page is decoded, so it works while this page
// is prepared, classified and read.
bool LoadScannedPage(LoadedPage& page, std::string_view path, const PageLoadContext& context,
                     const std::string& nextFile = {});

}  // namespace markwise
