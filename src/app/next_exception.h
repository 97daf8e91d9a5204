#pragma once

#include <vector>

#include "engine/analysis/page_answers.h"

namespace markwise {

struct MainWindow;

// The places the open form's flags point at, from its marks as they stand
// now (corrections included) and the fills its result holds: the questions
// in question order, then the lone unsure bubbles. Empty when no form's
// marks are shown.
std::vector<ExceptionPlace> OpenFormExceptions(const MainWindow& window);

// "Next exception" does something: in review, with a form open.
bool NextExceptionUsable(const MainWindow& window);

// "Next exception": the next place of the open form after the one shown last
// (a blank question, several marks where one answer is asked, an unsure
// bubble): its bubbles are selected in the bubble list and framed on the
// page, and "Message" says what is wrong there. With none left in this form,
// the next flagged page in the list opens (after the unsaved-corrections
// prompt), at its first place.
void OnNextExceptionCommand(MainWindow& window);

}  // namespace markwise
