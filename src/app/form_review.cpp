#include "app/form_review.h"

#include <charconv>
#include <filesystem>
#include <optional>
#include <string>

#include "app/ask_to_save.h"
#include "app/bubble_details.h"
#include "app/form_save.h"
#include "app/main_window.h"
#include "app/mark_display.h"
#include "app/review_document.h"
#include "app/review_list.h"
#include "app/review_mode.h"
#include "app/unread_page.h"
#include "app/work_folder_hold.h"
#include "decode/freeimage_bitmap.h"
#include "engine/analysis/form_classification.h"
#include "engine/analysis/mark_reading.h"
#include "engine/analysis/page_turn.h"
#include "engine/formats/result_marks.h"
#include "engine/pipeline/box_text.h"
#include "engine/pipeline/page_loading.h"
#include "engine/pipeline/page_reading.h"
#include "engine/storage/file_moves.h"
#include "engine/storage/folder_listing.h"
#include "engine/storage/settings.h"

namespace markwise {

namespace {

constexpr int kNameColumnWidth = 1200;  // twips
constexpr int kValColumnWidth = 400;
constexpr std::string_view kBubbleKeyPrefix = "OMR";

enum class MarksOutcome { Shown, Cancelled, Reevaluate };

// Holds DisplayDuringProcess on while the review reads a page, so that the
// marks are drawn and listed, and gives the operator's setting back after.
class DisplayForced {
 public:
  explicit DisplayForced(bool& setting) : setting_(setting), was_(setting) { setting_ = true; }
  DisplayForced(const DisplayForced&) = delete;
  DisplayForced& operator=(const DisplayForced&) = delete;
  ~DisplayForced() { setting_ = was_; }

 private:
  bool& setting_;
  bool was_;
};

std::optional<std::int32_t> NumberOf(std::string_view text) {
  std::int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// k of a bubble-list key "OMR" + k.
std::optional<std::int32_t> BubbleIndexOfKey(std::string_view key) {
  if (!key.starts_with(kBubbleKeyPrefix)) return std::nullopt;
  return NumberOf(key.substr(kBubbleKeyPrefix.size()));
}

std::string BubbleKey(std::int32_t k) {
  return std::string(kBubbleKeyPrefix) + std::to_string(k);
}

std::string CheckedText(std::int32_t marked, std::int32_t entries) {
  return "Checked:" + std::to_string(marked) + " of " + std::to_string(entries);
}

// Draws the mark bubble k shows over the bubble's square at the view's present
// zoom and scroll, in the marked or unmarked style, as the only mark of group k.
void DrawShownMark(MainWindow& window, std::int32_t k) {
  const FormReview& review = window.review;
  const Profile* profile = ReviewedProfile(window);
  const ReviewMark* mark = review.session.ShownAt(k);
  if (profile == nullptr || mark == nullptr || k >= UsableBubbleCount(*profile)) return;
  const OmrBubble& bubble = profile->Verariz[static_cast<std::size_t>(k)];
  PageView& view = window.screen.ImgEdit1;
  const MarkSquare square =
      BubbleMarkSquare(bubble, ReviewScaleOf(review.resolution, *profile), mark->shift,
                       review.imageHeight, view.Zoom(), view.ScrollX(), view.ScrollY());
  const std::string group = std::to_string(k);
  view.SelectTool(mark->checked ? MarkTool::MarkedCircle : MarkTool::UnmarkedCircle);
  view.DeleteGroup(group);
  view.StartGroup(group);
  view.UseGroup(group);
  view.DrawMark(square.left, square.top, square.width, square.height);
}

// Bubble k's entry shows its mark's value, and the page its circle.
void ShowBubble(MainWindow& window, std::int32_t k) {
  const ReviewMark* mark = window.review.session.ShownAt(k);
  if (mark == nullptr) return;
  window.screen.lvwSettings.SetSubItemText(BubbleKey(k), 2, mark->checked ? "1" : "0");
  DrawShownMark(window, k);
}

void ShowFormStatus(MainWindow& window, std::string_view profileName) {
  window.screen.StatusBar1.SetPanelText("Message", "Image [" + FileNameOf(window.review.viewFile) +
                                                       "], Profile [" + std::string(profileName) +
                                                       "]");
}

// A PNG is shown through a Group 4 TIFF copy in Temp; other pages as they are.
// The old copy goes first, so a copy that cannot be made never shows the
// previous page under this one's name.
std::string PrepareViewFile(const MainWindow& window, const std::string& imagePath) {
  if (UpperAscii(ExtensionOf(imagePath)) != "PNG") return imagePath;
  std::string copy = window.folders.Temp + std::string(kTiffDisplayCopy);
  std::error_code ignored;
  std::filesystem::remove(copy, ignored);
  InitialiseImageLibrary();
  if (const FiBitmap png = LoadBitmapAs(imagePath, FIF_PNG)) {
    if (const FiBitmap bilevel = ThresholdToBilevel(png.get())) SaveGroup4Tiff(bilevel.get(), copy);
  }
  return copy;
}

}  // namespace

std::optional<BilevelImage> LoadUprightPage(MainWindow& window, const std::string& imagePath) {
  LoadOptions load;
  load.links = FileLinks::Refuse;  // a page in ProcessOut is never read through a link
  load.threshold = window.settings.Threshold;
  Expected<Page, PageError> page = LoadPage(imagePath, load);
  if (!page) {
    window.processLog.Write(page.error().LogLine(imagePath), true);
    if (page.error().TellsOperator()) {
      window.screen.MsgBox.Ask(page.error().Message(), "", PromptButtons::Ok);
    }
    return std::nullopt;
  }
  const std::int32_t rotation = window.review.session.Rotation();
  return rotation != 0 ? TurnPage(page->image, rotation) : std::move(page->image);
}

namespace {

// Steps up to the shown page; false when the form cannot be shown.
bool LoadFormPage(MainWindow& window) {
  FormReview& review = window.review;
  const std::string path = window.folders.ProcessOut + window.state.ReviewFileName;
  pugi::xml_document document;
  const Expected<pugi::xml_node> root = LoadResultDocument(path, document);
  if (!root) {
    review.session.Close();
    ReportReviewProblem(window, "Review: " + root.error());
    return false;
  }
  review.session.Load(std::move(document), path);
  const std::string imagePath = review.session.ImagePath();
  // A page read turned is shown from memory, upright: it needs no copy.
  review.viewFile = review.session.Rotation() == 0 ? PrepareViewFile(window, imagePath) : imagePath;
  PageView& view = window.screen.ImgEdit1;
  if (!RegularFileExists(review.viewFile)) {
    view.ShowFile(review.viewFile);
    window.processLog.Write("File " + review.viewFile + " referred by " +
                                window.state.ReviewFileName + " was not found.",
                            true);
    ReleaseForm(review);
    return false;
  }
  // A page read turned is shown turned, where its shifts and marks are.
  if (review.session.Rotation() == 0) {
    view.ShowFile(review.viewFile);
  } else if (std::optional<BilevelImage> upright = LoadUprightPage(window, imagePath)) {
    window.page.image = std::move(*upright);
    view.ShowPage(window.page.image);
  } else {
    ReleaseForm(review);
    return false;
  }
  review.imageHeight = view.ImageHeight();
  review.resolution = PageResolutionOf(imagePath);
  if (review.fit) {
    view.FitTo(*review.fit);
  } else {
    view.SetZoom(review.zoom);
  }
  view.Render();
  window.toolBars.EnableViewCommands();
  return true;
}

// Selects the form's profile in cboProfiles; false when it no longer exists.
bool SelectFormProfile(MainWindow& window) {
  FormReview& review = window.review;
  review.ProfileComboGuard = true;
  const std::string profile = review.session.ProfileName();
  if (!window.screen.cboProfiles.SelectText(profile)) {
    const PromptAnswer answer = window.screen.MsgBox.Ask(
        "The profile \"" + profile +
            "\" no longer exists. Re-evaluate?\r\nSelecting Yes will move the image to ProcessIn "
            "Dir...",
        "", PromptButtons::YesNo);
    if (answer == PromptAnswer::Yes) ReturnFormToInput(window);
    return false;
  }
  window.screen.cboProfiles.SetEnabled(true);
  review.ProfileComboGuard = false;
  return true;
}

void PrepareBubbleList(KeyedList& list) {
  list.SetColumnWidth(1, kNameColumnWidth);
  ShapeBubbleColumns(list, {{"Val", kValColumnWidth}});
  list.Clear();
}

// Shows every bubble of the profile that the result has a mark for: the
// session first, then its entry and its circle. Asks once what to do about the
// others.
MarksOutcome ShowFormMarks(MainWindow& window, const Profile& profile) {
  ReviewSession& session = window.review.session;
  KeyedList& list = window.screen.lvwSettings;
  std::optional<PromptAnswer> changed;
  const std::int32_t count = UsableBubbleCount(profile);
  for (std::int32_t k = 0; k < count; ++k) {
    const std::string& name = profile.Verariz[static_cast<std::size_t>(k)].Name;
    if (!session.Show(k, name)) {
      if (!changed) {
        changed = window.screen.MsgBox.Ask(
            "The profile has changed. Re-evaluate using the new profile?\r\nSelecting No would "
            "keep the same profile but skip the modified fields.",
            "", PromptButtons::YesNoCancel);
      }
      if (*changed == PromptAnswer::Yes) return MarksOutcome::Reevaluate;
      if (*changed != PromptAnswer::No) return MarksOutcome::Cancelled;
      continue;
    }
    list.AddItem(list.ItemCount() + 1, BubbleKey(k), name);
    ShowBubble(window, k);
  }
  return MarksOutcome::Shown;
}

void FinishOpening(MainWindow& window, const Profile& profile) {
  ShowReviewBubbleDetails(window, profile);
  FormReview& review = window.review;
  KeyedList& list = window.screen.lvwSettings;
  PageView& view = window.screen.ImgEdit1;
  if (list.ItemCount() > 0) {
    const std::string first = list.ItemKey(1);
    const std::string group = std::to_string(BubbleIndexOfKey(first).value_or(0));
    view.SelectGroup(group);
    view.EnsureGroupVisible(group);
    list.SelectItem(first);
    list.EnsureVisible(first);
  }
  window.state.Editor.SelectMode = true;
  view.SelectTool(MarkTool::Select);
  window.toolBars.ShowFormCommands(true);
  review.Opened = true;
  ShowFormStatus(window, profile.Name);
  const std::int32_t shown = review.session.ShownCount();
  std::string counts = CheckedText(review.session.CheckedCount(), shown);
  const std::int32_t skipped = UsableBubbleCount(profile) - shown;
  if (skipped > 0) counts += " Skip:" + std::to_string(skipped);
  window.screen.StatusBar1.SetPanelText("ElapsedTime", counts);
}

// The shifts a re-reading uses: those the last classification left for the
// profile. Before any classification the result's own shifts stand in when it
// was read with this profile, since they were measured on this page.
ProfileMatch MatchForReading(const MainWindow& window, const Profile& profile) {
  const auto index = static_cast<std::size_t>(window.review.ProfileIndex);
  if (index < window.matches.size()) return window.matches[index];
  ProfileMatch match;
  const ReviewSession& session = window.review.session;
  if (profile.Name != session.ProfileName()) return match;
  for (std::int32_t k = 0; k < UsableBubbleCount(profile); ++k) {
    const ReviewMark* mark = session.Named(profile.Verariz[static_cast<std::size_t>(k)].Name);
    match.verariZhifts.push_back(mark == nullptr ? Shift{} : mark->shift);
  }
  match.confidence = session.Confidence();
  return match;
}

// The marks of the form shown so far leave the view before a new reading.
void ClearShownMarks(MainWindow& window) {
  const KeyedList& list = window.screen.lvwSettings;
  for (int position = 1; position <= list.ItemCount(); ++position) {
    if (const auto k = BubbleIndexOfKey(list.ItemKey(position))) {
      window.screen.ImgEdit1.DeleteGroup(std::to_string(*k));
    }
  }
}

}  // namespace

void ReleaseForm(FormReview& review) {
  review.session.Close();
  review.MarksShown = false;
  review.Opened = false;
  review.unreadPage.clear();
  review.exceptionAt = -1;
}

void ReportReviewProblem(MainWindow& window, std::string_view text) {
  window.processLog.Write(text, true);
  window.screen.MsgBox.Ask(BoxText(text, window.settings.WorkDir), "", PromptButtons::Ok);
}

const Profile* ReviewedProfile(const MainWindow& window) {
  const std::int32_t index = window.review.ProfileIndex;
  if (index < 0 || static_cast<std::size_t>(index) >= window.profiles.profiles.size()) {
    return nullptr;
  }
  return &window.profiles.profiles[static_cast<std::size_t>(index)];
}

std::int32_t ProfileIndexOf(const ProfileSet& profiles, std::string_view name) {
  for (std::size_t i = 0; i < profiles.profiles.size(); ++i) {
    if (profiles.profiles[i].Name == name) return static_cast<std::int32_t>(i);
  }
  return -1;
}

void OpenFormForReview(MainWindow& window, std::string_view itemKey) {
  if (!AskToSave(UnsavedWork::Form, window.state, window.screen.MsgBox,
                 [&window] { return SaveReviewedForm(window); })) {
    return;
  }
  FormReview& review = window.review;
  if (const ReviewEntry* entry = review.list.Find(itemKey); entry != nullptr && entry->notRead) {
    OpenUnreadPage(window, entry->text);
    return;
  }
  review.MarksShown = false;
  review.Opened = false;
  review.unreadPage.clear();
  review.exceptionAt = -1;
  window.toolBars.ShowFormCommands(false);
  // The item's text is the result file's own name, whatever the case of its
  // extension; the key alone would name a.XML as a.xml.
  const KeyedList& reviewList = window.screen.lvwReview;
  const int position = reviewList.FindItem(itemKey);
  window.state.ReviewFileName =
      position > 0 ? reviewList.ItemText(position) : std::string(itemKey) + ".xml";
  if (!LoadFormPage(window) || !SelectFormProfile(window)) return;

  review.ProfileIndex = ProfileIndexOf(window.profiles, window.screen.cboProfiles.SelectedText());
  const Profile* profile = ReviewedProfile(window);
  if (profile == nullptr) return;
  PrepareBubbleList(window.screen.lvwSettings);
  switch (ShowFormMarks(window, *profile)) {
    case MarksOutcome::Reevaluate:
      ReevaluateForm(window);
      return;
    case MarksOutcome::Cancelled:
      window.screen.lvwSettings.Clear();
      window.screen.ImgEdit1.ClearView();
      window.screen.StatusBar1.SetPanelText("Message", "");
      return;
    case MarksOutcome::Shown:
      break;
  }
  review.MarksShown = true;
  FinishOpening(window, *profile);
}

bool ReadFormAgain(MainWindow& window) {
  FormReview& review = window.review;
  const Profile* profile = ReviewedProfile(window);
  if (profile == nullptr || !review.session.Loaded()) return false;
  const WorkFolderHold held(window);
  if (!held) return false;
  const ProfileMatch match = MatchForReading(window, *profile);
  const std::string path = review.session.ResultPath();
  const std::string imagePath = review.session.ImagePath();
  window.page.currentPageName = imagePath;
  window.screen.StatusBar1.SetPanelText("Message", FileNameOf(imagePath));
  // A page that cannot be read leaves the form as it was, with the reason
  // told; one read turned is read again turned, where its shifts are.
  std::optional<BilevelImage> upright = LoadUprightPage(window, imagePath);
  if (!upright) return false;
  const std::int32_t rotation = review.session.Rotation();
  window.page.image = std::move(*upright);
  window.screen.ImgEdit1.ShowPage(window.page.image);
  window.screen.ImgEdit1.Render();
  ClearShownMarks(window);
  review.MarksShown = false;
  const std::vector<ReadMark> marks =
      ReadPageAs(window.page.image, *profile, match, ReadOptions{window.settings.FillThreshold});
  DisplayForced display(window.settings.DisplayDuringProcess);
  ShowReadMarks(window, *profile, marks);
  // The result goes back to the file the form was read from, whatever the
  // page's own name would make of it.
  FormResult result = FormResultOf(*profile, window.page.currentPageName, match, marks);
  result.rotation = rotation;
  // Checked as a run checks a page, so that a form read again where its
  // bubbles do not meet the print stays marked for a look.
  result.check = ResultCheckAs(window.page.image, *profile, match);
  result.flags =
      ResultFlags(result, *profile, {window.settings.FillThreshold, window.settings.UnsureBand});
  if (const Status written = WriteFormResult(path, result); !written) {
    ReportReviewProblem(window, "Review: the result file could not be written. " + written.error());
    return false;
  }
  ShowReviewOutcome(window, BaseNameOf(window.state.ReviewFileName),
                    std::to_string(result.confidence), result.flags);
  // The reading listed and drew its mark k as bubble k.
  review.session.Take(result, path);
  review.session.ShowInOrder();
  review.MarksShown = true;
  review.exceptionAt = -1;
  return true;
}

void TakeRunResult(MainWindow& window, const std::string& resultPath, const FormResult& result) {
  FormReview& review = window.review;
  if (!review.session.Loaded() || resultPath != review.session.ResultPath()) return;
  review.session.Take(result, resultPath);
  review.MarksShown = false;
  review.Opened = false;
}

// A form read again with its profile is open as any form is: its commands
// work at once, without another click on it.
bool ReevaluateForm(MainWindow& window) {
  window.toolBars.ShowFormCommands(false);
  window.review.Opened = false;
  if (!ReadFormAgain(window)) return false;
  FinishOpening(window, *ReviewedProfile(window));
  return true;
}

bool ReturnFormToInput(MainWindow& window) {
  const WorkFolderHold held(window);
  if (!held) return false;
  FormReview& review = window.review;
  const std::string imagePath = review.session.ImagePath();
  const std::string image = FileNameOf(imagePath);
  const Status moved =
      MoveFile(imagePath, window.folders.ProcessIn + image, ExistingTarget::Replace);
  if (!moved) {
    ReportReviewProblem(window, "Review: Image [" + image +
                                    "] could not be sent back to ProcessIn. " + moved.error());
    return false;
  }
  window.processLog.Write("Review: Image [" + image + "] sent back to ProcessIn.", false);
  const std::string result = window.folders.ProcessOut + window.state.ReviewFileName;
  std::error_code error;
  if (!std::filesystem::remove(result, error) || error) {
    window.processLog.Write(
        "Review: [" + window.state.ReviewFileName + "] could not be deleted: " + error.message(),
        false);
  }
  ReleaseForm(review);
  // As two clicks of "Review": out of review mode and in again, which reloads the list.
  SwitchReviewMode(window);
  SwitchReviewMode(window);
  return true;
}

void ToggleMark(MainWindow& window) {
  FormReview& review = window.review;
  if (!window.state.ReviewMode || !review.MarksShown) return;
  const std::optional<std::int32_t> k = BubbleIndexOfKey(window.screen.lvwSettings.SelectedKey());
  if (!k || !review.session.Toggle(*k)) return;
  for (const std::int32_t j : review.session.BubblesShowingMarkOf(*k)) ShowBubble(window, j);
  window.state.Editor.SelectMode = true;
  window.screen.ImgEdit1.SelectTool(MarkTool::Select);
  window.screen.StatusBar1.SetPanelText(
      "ElapsedTime", CheckedText(review.session.CheckedCount(), review.session.ShownCount()));
}

void ToggleMarkOfGroup(MainWindow& window, std::string_view group) {
  if (!window.state.ReviewMode || !window.review.MarksShown) return;
  const std::optional<std::int32_t> k = NumberOf(group);
  if (!k || window.review.session.ShownAt(*k) == nullptr) return;
  window.screen.lvwSettings.SelectItem(BubbleKey(*k));
  window.screen.lvwSettings.EnsureVisible(BubbleKey(*k));
  ToggleMark(window);
  window.screen.ImgEdit1.SelectGroup(std::string(group));
}

void RememberReviewZoom(MainWindow& window, std::optional<FitMode> fit) {
  if (!window.state.ReviewMode) return;
  window.review.fit = fit;
  window.review.zoom = window.screen.ImgEdit1.Zoom();
}

void RestoreMovedMark(MainWindow& window, std::string_view group) {
  if (!window.state.ReviewMode || !window.review.MarksShown) return;
  const std::optional<std::int32_t> k = NumberOf(group);
  if (!k || window.review.session.ShownAt(*k) == nullptr) return;
  DrawShownMark(window, *k);
  window.state.Editor.SelectMode = true;
  window.screen.ImgEdit1.SelectTool(MarkTool::Select);
}

void FinishFormOpening(MainWindow& window, const Profile& profile) {
  FinishOpening(window, profile);
}

void ShowFormReading(MainWindow& window, const Profile& profile,
                     const std::vector<ReadMark>& marks) {
  PrepareBubbleList(window.screen.lvwSettings);
  DisplayForced display(window.settings.DisplayDuringProcess);
  ShowReadMarks(window, profile, marks);
}

}  // namespace markwise
