#include "app/unread_page.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/form_review.h"
#include "app/main_window.h"
#include "engine/formats/form_result.h"
#include "engine/formats/result_marks.h"
#include "engine/pipeline/page_reading.h"
#include "engine/storage/folder_listing.h"

namespace markwise {

namespace {

void ShowPageFitted(MainWindow& window) {
  PageView& view = window.screen.ImgEdit1;
  view.ShowPage(window.page.image);
  if (window.review.fit) {
    view.FitTo(*window.review.fit);
  } else {
    view.SetZoom(window.review.zoom);
  }
  view.Render();
}

}  // namespace

void OpenUnreadPage(MainWindow& window, const std::string& page) {
  FormReview& review = window.review;
  ReleaseForm(review);
  window.toolBars.ShowFormCommands(false);
  window.screen.lvwSettings.Clear();
  window.screen.StatusBar1.SetPanelText("ElapsedTime", "");
  const std::string path = window.folders.ProcessOut + page;
  std::optional<BilevelImage> image = LoadUprightPage(window, path);
  if (!image) {
    window.screen.ImgEdit1.ClearView();
    return;
  }
  review.unreadPage = page;
  window.state.ReviewFileName = ResultFileName(page);
  window.page.image = std::move(*image);
  window.page.currentPageName = path;
  ShowPageFitted(window);
  review.viewFile = path;
  review.imageHeight = window.screen.ImgEdit1.ImageHeight();
  review.resolution = PageResolutionOf(path);
  window.toolBars.EnableViewCommands();
  review.ProfileIndex = -1;
  review.ProfileComboGuard = true;
  window.screen.cboProfiles.SelectNone();
  window.screen.cboProfiles.SetEnabled(true);
  review.ProfileComboGuard = false;
  window.screen.StatusBar1.SetPanelText(
      "Message", "Image [" + page + "] not read: choose its profile to read it");
}

bool ReadUnreadPage(MainWindow& window) {
  FormReview& review = window.review;
  const Profile* profile = ReviewedProfile(window);
  if (profile == nullptr || review.unreadPage.empty()) return false;
  const std::string page = review.unreadPage;
  const std::string path = window.folders.ProcessOut + page;
  // A reading before this one is dropped: nothing of it was written.
  review.session.Close();
  review.MarksShown = false;
  review.Opened = false;
  window.toolBars.ShowFormCommands(false);
  std::optional<BilevelImage> image = LoadUprightPage(window, path);
  if (!image) return false;
  window.page.image = std::move(*image);
  ProfileReading read = ReadPageAgainst(window.page.image, page, *profile,
                                        ReadOptions{window.settings.FillThreshold});
  if (read.rotation != 0) window.page.image = std::move(read.upright);
  ShowPageFitted(window);
  review.imageHeight = window.screen.ImgEdit1.ImageHeight();
  ShowFormReading(window, *profile, read.marks);

  FormResult result = FormResultOf(*profile, page, read.match, read.marks);
  result.rotation = read.rotation;
  result.check = read.check;
  result.flags = ResultFlags(
      result, *profile,
      {window.settings.FillThreshold, window.settings.UnsureBand, false, !read.check.empty()});
  review.session.Take(result, window.folders.ProcessOut + window.state.ReviewFileName);
  review.session.ShowInOrder();
  // Only the save writes the result; until then the reading is unsaved work.
  window.state.FormDirty = true;
  review.MarksShown = true;
  review.exceptionAt = -1;
  window.processLog.Write("Review: Image [" + page + "] read against [" + profile->Name + "]",
                          false);
  FinishFormOpening(window, *profile);
  return true;
}

}  // namespace markwise
