#include "app/review_list.h"

#include <pugixml.hpp>

#include "app/form_review.h"
#include "app/main_window.h"
#include "app/review_document.h"
#include "engine/storage/file_moves.h"
#include "engine/storage/folder_listing.h"

namespace markwise {

namespace {

// Sets `flag` for the life of the guard.
class FlagGuard {
 public:
  explicit FlagGuard(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
  FlagGuard(const FlagGuard&) = delete;
  FlagGuard& operator=(const FlagGuard&) = delete;
  ~FlagGuard() { flag_ = was_; }

 private:
  bool& flag_;
  bool was_;
};

void FillProfileNames(const ReviewListContext& context) {
  context.cboProfiles.Clear();
  for (const Profile& profile : context.profiles.profiles) {
    context.cboProfiles.AddItem(profile.Name);
  }
}

// One result file: listed, left out for a missing image, or left out as unusable.
void ListResultFile(const ReviewListContext& context, const std::string& fileName,
                    ReviewListCounts& counts) {
  pugi::xml_document document;
  const Expected<pugi::xml_node> root = LoadResultDocument(context.processOut + fileName, document);
  if (!root) {
    ++counts.unreadable;
    context.processLog.Write("Review: [" + fileName + "] not listed. " + root.error(), false);
    return;
  }
  const std::string imagePath = context.processOut + root->attribute("Image").value();
  if (!RegularFileExists(imagePath)) {
    ++counts.missing;
    context.processLog.Write("Review: Image <" + imagePath + "> does not exist.", false);
    return;
  }
  const std::string key = BaseNameOf(fileName);
  if (!context.lvwReview.AddItem(counts.listed + 1, key, fileName)) {
    // a.xml and a.XML side by side share the key a.
    ++counts.unreadable;
    context.processLog.Write("Review: [" + fileName +
                                 "] not listed. Another result file of the "
                                 "same name in other letter case is listed already.",
                             false);
    return;
  }
  ++counts.listed;
  const bool reviewed = std::string_view(root->attribute("Reviewed").value()) == "1";
  {
    FlagGuard own(context.systemTicking);
    context.lvwReview.SetItemChecked(key, reviewed);
  }
  context.lvwReview.SetSubItemText(key, 2, root->attribute("Confidence").value());
  if (reviewed) ++counts.ReviewedCount;
}

}  // namespace

ReviewListCounts FillReviewList(const ReviewListContext& context) {
  FillProfileNames(context);
  ReviewListCounts counts;
  context.lvwReview.Clear();
  for (const std::string& fileName :
       ListFilesWithExtension(context.processOut, "xml", Links::Leave)) {
    ListResultFile(context, fileName, counts);
  }
  if (counts.missing > 0) {
    context.status.SetPanelText("Message", "Warning: Images referred in <" +
                                               std::to_string(counts.missing) +
                                               "> Forms were missing and hence not loaded. "
                                               "Please refer process log.");
  }
  context.status.SetPanelText("File", ReviewedText(counts.ReviewedCount, counts.listed));
  return counts;
}

void LoadReviewList(MainWindow& window) {
  const ReviewListContext context{window.folders.ProcessOut,  window.profiles,
                                  window.screen.cboProfiles,  window.screen.lvwReview,
                                  window.screen.StatusBar1,   window.processLog,
                                  window.review.SystemTicking};
  window.review.ReviewedCount = FillReviewList(context).ReviewedCount;
}

std::string ReviewedText(std::int32_t reviewedCount, std::int32_t items) {
  return "Reviewed: " + std::to_string(reviewedCount) + " of " + std::to_string(items);
}

void ShowReviewedCount(MainWindow& window) {
  window.screen.StatusBar1.SetPanelText(
      "File", ReviewedText(window.review.ReviewedCount, window.screen.lvwReview.ItemCount()));
}

void TickReviewItem(MainWindow& window, std::string_view key) {
  KeyedList& list = window.screen.lvwReview;
  if (list.FindItem(key) == 0 || list.ItemChecked(key)) return;
  FlagGuard own(window.review.SystemTicking);
  list.SetItemChecked(key, true);
  ++window.review.ReviewedCount;
}

void OnReviewItemCheckClicked(MainWindow& window, std::string_view key, bool checkedNow) {
  if (window.review.SystemTicking) return;
  FlagGuard own(window.review.SystemTicking);
  window.screen.lvwReview.SetItemChecked(key, !checkedNow);
}

void OnReviewListMouseMove(MainWindow& window, int position) {
  KeyedList& list = window.screen.lvwReview;
  list.SetToolTip(position >= 1 && position <= list.ItemCount() ? list.ItemText(position) : "");
}

void OnReviewItemSelected(MainWindow& window, std::string_view key) {
  OpenFormForReview(window, key);
}

}  // namespace markwise
