/*
 * Saves the form open in review. The session writes its result file with the shown profile and the
 * settings' fill threshold and unsure band, while a hold on the work folder is held. After a good
 * write, the review list item gets its result, its tick on a first save, and its confidence and
 * flags. The log and the reviewed count follow.
 */
#include "app/form_save.h"

#include <string>

#include "app/form_review.h"
#include "app/main_window.h"
#include "app/review_list.h"
#include "app/work_folder_hold.h"
#include "engine/storage/folder_listing.h"

namespace markwise {

bool SaveReviewedForm(MainWindow& window) {
  FormReview& review = window.review;
  ReviewSession& session = review.session;
  const Profile* profile = ReviewedProfile(window);
  if (!session.Loaded() || profile == nullptr) return false;
  const WorkFolderHold held(window);
  // Nothing is written when the hold on the work folder cannot be had.
  if (!held) return false;
  // Read before Save, so the tick below depends on whether the form had been reviewed before this
  // save.
  const bool firstSave = !session.Reviewed();
  if (const Status saved =
          session.Save(*profile, window.settings.FillThreshold, window.settings.UnsureBand);
      !saved) {
    ReportReviewProblem(window, "Review: [" + window.state.ReviewFileName +
                                    "] could not be saved; the changes are still open. " +
                                    saved.error());
    return false;
  }
  // A page saved for the first time after it was read by hand is a result now.
  if (!review.unreadPage.empty()) {
    ReviewEntryBecameResult(window, review.unreadPage, window.state.ReviewFileName);
    review.unreadPage.clear();
  }
  const std::string key = BaseNameOf(window.state.ReviewFileName);
  if (firstSave) TickReviewItem(window, key);
  ShowReviewOutcome(window, key, std::to_string(session.Confidence()),
                    EntryFlagsOf(session.Root()));
  window.processLog.Write("Reviewed & Saved [" + BaseNameOf(review.viewFile) + "]", true);
  ShowReviewedCount(window);
  return true;
}

}  // namespace markwise
