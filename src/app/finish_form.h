#pragma once

#include <string>

#include "engine/analysis/expected.h"

namespace markwise {

struct MainWindow;

// Moves the open form's page image and result file from ProcessOut into
// `destination` (ProcessFinal to accept, ProcessReject to reject) under their
// own names, takes the form off the review list and closes it; unsaved
// corrections are dropped. Both files move or neither: nothing moves when the
// image has gone from ProcessOut or the destination already holds a file of
// either name - the operator is told which, and the form stays open and listed.
// A page that was not read, read by hand and not saved, has no result: its
// page moves alone.
bool FinishForm(MainWindow& window, const std::string& destination);

// Moves `image`, then `result`, from the folder `from` into the folder `to`,
// never replacing a file there. When the result file cannot follow, the image
// is brought back, so both files end up in one folder.
Status MoveFormFiles(const std::string& from, const std::string& to, const std::string& image,
                     const std::string& result);

}  // namespace markwise
