#pragma once

namespace markwise {

struct MainWindow;

// Writes the operator's corrections and the reviewed flag into the open
// form's result file, replacing it whole; the first save ticks the form's
// review-list item. A form now read with another profile gets a new OMRs
// element from the bubble list. True when the file was written; a failed
// write is reported, and the form stays as it was and unsaved.
bool SaveReviewedForm(MainWindow& window);

}  // namespace markwise
