#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/page_view.h"
#include "app/review_entries.h"
#include "app/review_mark_square.h"
#include "app/review_session.h"
#include "engine/analysis/bilevel_image.h"
#include "engine/analysis/mark_reading.h"
#include "engine/analysis/profile.h"
#include "engine/formats/form_result.h"

namespace markwise {

struct MainWindow;

// The one form open in review, and the review list's count of reviewed forms.
struct FormReview {
  // formDirty: the window's flag of the form's unsaved corrections.
  explicit FormReview(bool& formDirty) : session(formDirty) {}

  ReviewSession session;         // the open form's result, which the list and the view show
  std::string viewFile;          // what the page view shows: the image or a TIFF copy of it
  std::int32_t imageHeight = 0;  // H, of the image the view shows
  PageResolution resolution;     // of the page image file
  std::int32_t ProfileIndex = -1;
  bool ProfileComboGuard = false;  // the review itself is selecting in cboProfiles

  // The session's marks are drawn and listed, so a toggle acts on this form;
  // off while a form is opening and after it is finished.
  bool MarksShown = false;
  // The opening completed: the form can be saved, accepted and rejected.
  bool Opened = false;

  // How a form opens: fitted to the width until the operator zooms, then at
  // the operator's zoom (or fit) for the rest of the session.
  std::optional<FitMode> fit = FitMode::PageWidth;
  double zoom = 100;

  std::int32_t ReviewedCount = 0;  // ticked items of lvwReview
  bool SystemTicking = false;      // the review itself is setting a tick in lvwReview

  ReviewListState list;  // the pages lvwReview shows, its order and filter
  // The page open without a result (a not-read item): its file name in
  // ProcessOut until its reading is saved; empty otherwise.
  std::string unreadPage;
  // The exception place "Next exception" showed last in this form, as its
  // position in the form's order of places (questions first); -1 for none.
  std::int64_t exceptionAt = -1;
};

// No form is open any more and nothing is unsaved; the review list and its
// count stay.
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
// result over as the session's. Corrections not saved are dropped with the old
// result. False when the page could not be read or the file not written; the
// operator has been told, and the session is as it was.
bool ReadFormAgain(MainWindow& window);

// A result file the process run wrote: when it is the open form's, it
// replaces the session's content. The run has used the view and the bubble
// list, so the form shows no marks and must be opened again to be finished.
void TakeRunResult(MainWindow& window, const std::string& resultPath, const FormResult& result);

// The page at imagePath loaded as a run loads it, turned upright when the
// open form was read turned; none, with the reason logged (and told where the
// operator must act), when it cannot be loaded.
std::optional<BilevelImage> LoadUprightPage(MainWindow& window, const std::string& imagePath);

// A reading of the open page shown: the bubble list made ready for review
// and filled, every mark drawn whatever DisplayDuringProcess says.
void ShowFormReading(MainWindow& window, const Profile& profile,
                     const std::vector<ReadMark>& marks);

// The form's marks are shown: its first bubble selected, its commands
// enabled, its counts in the status bar.
void FinishFormOpening(MainWindow& window, const Profile& profile);

// The profile the form is shown with, or null when there is none.
const Profile* ReviewedProfile(const MainWindow& window);

// Index of the first profile named exactly `name`; -1 when there is none.
std::int32_t ProfileIndexOf(const ProfileSet& profiles, std::string_view name);

// Sends the open form's page back to ProcessIn for the next process run,
// replacing a file of that name there, deletes its result file, and reloads
// the review list. Nothing is deleted unless the page has moved.
bool ReturnFormToInput(MainWindow& window);

// The double click on a bubble-list entry in review: the mark of the selected
// entry's bubble flips in the session, then its "Val" and its circle show it.
void ToggleMark(MainWindow& window);

// A mark dragged in review goes back to its bubble's square.
void RestoreMovedMark(MainWindow& window, std::string_view group);

// A click on a bubble's mark on the page in review: its entry is selected and
// its mark toggles, as a double click on the entry does.
void ToggleMarkOfGroup(MainWindow& window, std::string_view group);

// The operator zoomed or fitted the page in review: the forms opened next
// keep that zoom or fit.
void RememberReviewZoom(MainWindow& window, std::optional<FitMode> fit);

}  // namespace markwise
