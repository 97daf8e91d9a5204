#pragma once

namespace markwise {

struct MainWindow;

// Writes the open form's result file from its review session - the marks as
// corrected and the reviewed flag, everything else the file held kept - and
// the first save ticks the form's review-list item. A form now read with
// another profile gets a new OMRs element from the marks its bubbles show.
// True when the file was written; a failed write is reported, and the form
// stays as it was and unsaved.
bool SaveReviewedForm(MainWindow& window);

}  // namespace markwise
