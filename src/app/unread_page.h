#pragma once

#include <string>

namespace markwise {

struct MainWindow;

// A page in ProcessOut without a result (unclassified, or refused by a run),
// listed in the review as not read. It is read by hand: the operator picks
// its profile in cboProfiles, the page is read against it, and the save
// writes its result as any review save does. Until then nothing is written
// and the page stays where it is.

// Shows the page `page` of ProcessOut (the caller has asked about unsaved
// work) with no profile chosen in cboProfiles, which is enabled for the
// choice. The form's commands stay disabled until the page is read.
void OpenUnreadPage(MainWindow& window, const std::string& page);

// Reads the open not-read page against the profile at ProfileIndex: found
// on the page as a run finds a form, else read at the places the profile
// gives. Its marks are drawn and listed and held as an unsaved correction of
// the result the page would get; the form can then be saved, accepted and
// rejected. False when the page could not be loaded.
bool ReadUnreadPage(MainWindow& window);

}  // namespace markwise
