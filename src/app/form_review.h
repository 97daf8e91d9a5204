#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <string_view>

#include "app/review_mark_square.h"
#include "engine/formats/form_result.h"
#include "engine/analysis/profile.h"

namespace markwise {

struct MainWindow;

// The one form open in review, and the review list's count of reviewed forms.
struct FormReview {
  pugi::xml_document document;   // the result file's tree; saving edits and writes it
  pugi::xml_node root;           // the document's first node
  std::string imagePath;         // ProcessOut + the root's Image
  std::string viewFile;          // what the page view shows: the image or a TIFF copy of it
  std::int32_t imageHeight = 0;  // H, of the image the view shows
  PageResolution resolution;     // of the page image file
  MarkStateTable MarkStates;     // Checked text by bubble name
  MarkShiftTable MarkShifts;     // Shift by bubble name
  std::int32_t ProfileIndex = -1;
  std::int16_t MarkedCount = 0;
  std::int16_t SkippedCount = 0;
  bool ProfileComboGuard = false;  // the review itself is selecting in cboProfiles

  // The document's marks are drawn and listed, so a toggle and a save act on
  // this form; off while a form is opening and after it is finished.
  bool MarksShown = false;
  // The opening completed: the form can be saved, accepted and rejected.
  bool Opened = false;

  std::int32_t ReviewedCount = 0;  // ticked items of lvwReview
  bool SystemTicking = false;      // the review itself is setting a tick in lvwReview
};

// No form is open any more; the review list and its count stay.
void ReleaseForm(FormReview& review);

// A problem the operator must know of: the process log (echoed in the status
// bar) and a message box, in that order.
void ReportReviewProblem(MainWindow& window, std::string_view text);

// Opens the lvwReview item with this key: asks about unsaved corrections of
// the form open before (Cancel ends here), reads the result file, shows the
// page, selects its profile and draws and lists every bubble's mark. A profile
// that no longer exists offers to send the page back to ProcessIn; a profile
// changed since the page was read offers to read the page again.
void OpenFormForReview(MainWindow& window, std::string_view itemKey);

// Reads the open form's page again with the profile at ProfileIndex and
// writes its result file anew; the form's commands stay disabled until it is
// opened again. False when the page could not be read or the file written.
bool ReevaluateForm(MainWindow& window);

// Reads the open form's page again against the profile at ProfileIndex with
// DisplayDuringProcess on for the reading only, draws and lists the marks,
// writes the form's result file anew (not reviewed) and takes the written
// result over as the form's. Corrections not saved are dropped with the old
// result. False when the page could not be read or the file not written; the
// operator has been told.
bool ReadFormAgain(MainWindow& window);

// The profile the form is shown with, or null when there is none.
const Profile* ReviewedProfile(const MainWindow& window);

// Index of the first profile named exactly `name`; -1 when there is none.
std::int32_t ProfileIndexOf(const ProfileSet& profiles, std::string_view name);

// Sends the open form's page back to ProcessIn for the next process run,
// replacing a file of that name there, deletes its result file, and reloads
// the review list. Nothing is deleted unless the page has moved.
bool ReturnFormToInput(MainWindow& window);

// The double click on a bubble-list entry in review: the bubble's mark flips.
void ToggleMark(MainWindow& window);

// A mark dragged in review goes back to its bubble's square.
void RestoreMovedMark(MainWindow& window, std::string_view group);

// Draws bubble k's mark over its square at the view's present zoom and scroll,
// in the marked or unmarked style, as the only mark of group k.
void RedrawBubbleMark(MainWindow& window, std::int32_t k, bool marked);

}  // namespace markwise
