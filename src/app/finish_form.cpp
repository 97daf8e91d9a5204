/*
 * Moves a reviewed form out of ProcessOut into the accept or reject folder. On success it removes
 * the form from the review list, logs the move and clears the view and form commands. FinishForm
 * holds the work folder and checks for obstacles, then calls MoveFormFiles, which moves the image
 * first and the result second, moving the image back if the result cannot follow. Any obstacle or
 * move error is reported, and the form stays open.
 */
#include "app/finish_form.h"

#include <string>

#include "app/form_review.h"
#include "app/main_window.h"
#include "app/review_list.h"
#include "app/work_folder_hold.h"
#include "engine/storage/file_moves.h"
#include "engine/storage/folder_listing.h"

namespace markwise {

namespace {

std::string FolderName(const std::string& folder) {
  // A trailing slash is dropped before taking the name, so "/work/ProcessOut/" is treated as
  // "/work/ProcessOut".
  return FileNameOf(folder.ends_with('/') ? folder.substr(0, folder.size() - 1) : folder);
}

// Why the form cannot move now; empty when both files can.
std::string ObstacleToMove(const MainWindow& window, const std::string& image,
                           const std::string& destination) {
  const std::string& result = window.state.ReviewFileName;
  const std::string& out = window.folders.ProcessOut;
  if (!RegularFileExists(out + image)) {
    return "the image <" + image + "> is no longer in the folder <" + out + ">.";
  }
  if (!RegularFileExists(out + result)) {
    return "the result file <" + result + "> is no longer in the folder <" + out + ">.";
  }
  // Either name already present in the destination blocks the move, since MoveFormFiles never
  // replaces a file.
  for (const std::string& name : {image, result}) {
    if (PathTaken(destination + name)) {
      std::string reason = "the folder <";
      reason += destination;
      reason += "> already holds a file named <";
      reason += name;
      reason += ">.";
      return reason;
    }
  }
  return {};
}

}  // namespace

bool FinishForm(MainWindow& window, const std::string& destination) {
  FormReview& review = window.review;
  if (!review.Opened || !review.session.Loaded()) return false;
  const WorkFolderHold held(window);
  // Without the hold on the work folder, nothing moves and false is returned.
  if (!held) return false;
  const std::string image = review.session.Image();
  // Any destination other than ProcessFinal counts as a reject in the messages.
  const bool accept = destination == window.folders.ProcessFinal;
  const std::string verb = accept ? "accepted" : "rejected";
  // A page read by hand but never saved has no result yet: it moves alone.
  const bool unsaved = !review.unreadPage.empty();
  // An unsaved page skips these checks and relies on the move alone.
  std::string obstacle = unsaved ? "" : ObstacleToMove(window, image, destination);
  if (obstacle.empty()) {
    const Status moved = unsaved ? MoveFile(window.folders.ProcessOut + image, destination + image,
                                            ExistingTarget::Keep)
                                 : MoveFormFiles(window.folders.ProcessOut, destination, image,
                                                 window.state.ReviewFileName);
    if (!moved) obstacle = moved.error();
  }
  if (!obstacle.empty()) {
    ReportReviewProblem(window, "Form [" + image + "] was not " + verb + " and stays in " +
                                    FolderName(window.folders.ProcessOut) + ": " + obstacle);
    return false;
  }
  // The list item's key is the unread key for an unsaved page, and otherwise the result file's
  // base name.
  RemoveReviewItem(window, unsaved ? NotReadKey(image) : BaseNameOf(window.state.ReviewFileName));
  window.processLog.Write("Form [" + image + "] " + verb + ".", true);
  ShowReviewedCount(window);
  window.screen.ImgEdit1.ClearView();
  window.screen.lvwSettings.Clear();
  ReleaseForm(review);
  window.toolBars.HideFormCommands();
  return true;
}

Status MoveFormFiles(const std::string& from, const std::string& to, const std::string& image,
                     const std::string& result) {
  if (Status moved = MoveFile(from + image, to + image, ExistingTarget::Keep); !moved) return moved;
  if (Status moved = MoveFile(from + result, to + result, ExistingTarget::Keep); !moved) {
    // The image is moved back with Keep as well. If that fails too, both errors are joined, and
    // the two files stay in different folders.
    if (const Status back = MoveFile(to + image, from + image, ExistingTarget::Keep); !back) {
      return Status::Failure(moved.error() +
                             " The image could not be brought back: " + back.error());
    }
    return moved;
  }
  return Status::Ok();
}

}  // namespace markwise
