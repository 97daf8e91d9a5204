/*
 * Builds and keeps up the review list. FillReviewList reads the result files of ProcessOut into
 * entries, can add not-read pages, sorts them in the state's order and shows them, counting what
 * it listed and what it skipped. The window's ReviewListState mirrors the KeyedList item for item
 * by key, and the handlers below change the two together. SystemTicking marks checks that code
 * sets: the check-box handler undoes any other tick. ReviewedCount is kept up step by step through
 * ticking and removal, not counted again.
 */
#include "app/review_list.h"

#include <pugixml.hpp>

#include <algorithm>
#include <optional>
#include <set>

#include "app/form_review.h"
#include "app/main_window.h"
#include "app/review_document.h"
#include "engine/formats/result_marks.h"
#include "engine/pipeline/unread_pages.h"
#include "engine/storage/file_moves.h"
#include "engine/storage/folder_listing.h"

namespace markwise {

namespace {

constexpr std::string_view kNotReadKeyMark = "/";

// Sets `flag` for the life of the guard.
class FlagGuard {
 public:
  // The previous value is recorded so that nested guards restore it: an inner guard on a flag that
  // is already set leaves it set on exit.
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

// One result file: an entry, or none for a missing image or an unusable file.
std::optional<ReviewEntry> ResultEntry(const ReviewListContext& context,
                                       const std::string& fileName, ReviewListCounts& counts) {
  pugi::xml_document document;
  // A document that fails to load counts as unreadable and is logged with the loader's error; only
  // this file is skipped, and the fill goes on.
  const Expected<pugi::xml_node> root = LoadResultDocument(context.processOut + fileName, document);
  if (!root) {
    ++counts.unreadable;
    context.processLog.Write("Review: [" + fileName + "] not listed. " + root.error(), false);
    return std::nullopt;
  }
  // Image is a name relative to ProcessOut, which ends in a separator, so joining the two forms
  // the path.
  const std::string imagePath = context.processOut + root->attribute("Image").value();
  if (!RegularFileExists(imagePath)) {
    ++counts.missing;
    context.processLog.Write("Review: Image <" + imagePath + "> does not exist.", false);
    return std::nullopt;
  }
  ReviewEntry entry;
  // The key is the base name, the same value that OpenItemPosition and ReviewEntryBecameResult
  // derive from a result file name.
  entry.key = BaseNameOf(fileName);
  entry.text = fileName;
  entry.confidence = root->attribute("Confidence").value();
  entry.flags = EntryFlagsOf(*root);
  // Only the exact value "1" counts as reviewed; a missing attribute gives an empty value and so
  // false.
  entry.reviewed = std::string_view(root->attribute("Reviewed").value()) == "1";
  return entry;
}

ReviewEntry NotReadEntry(const std::string& page) {
  ReviewEntry entry;
  entry.key = NotReadKey(page);
  entry.text = page;
  entry.flags = kNotReadFlag;
  entry.notRead = true;
  return entry;
}

void CollectResults(const ReviewListContext& context, std::vector<ReviewEntry>& entries,
                    ReviewListCounts& counts) {
  std::set<std::string> keys;
  for (const std::string& fileName :
       ListFilesWithExtension(context.processOut, "xml", Links::Leave)) {
    std::optional<ReviewEntry> entry = ResultEntry(context, fileName, counts);
    if (!entry) continue;
    if (!keys.insert(entry->key).second) {
      // a.xml and a.XML side by side share the key a.
      ++counts.unreadable;
      context.processLog.Write("Review: [" + fileName +
                                   "] not listed. Another result file of the "
                                   "same name in other letter case is listed already.",
                               false);
      continue;
    }
    ++counts.listed;
    if (entry->reviewed) ++counts.ReviewedCount;
    entries.push_back(std::move(*entry));
  }
}

void ShowEntry(KeyedList& list, int position, const ReviewEntry& entry, bool& systemTicking) {
  list.AddItem(position, entry.key, entry.text);
  list.SetSubItemText(entry.key, kConfidenceColumn, entry.confidence);
  list.SetSubItemText(entry.key, kFlagsColumn, entry.flags);
  {
    // Setting the check raises the check-box handler; the guard makes that handler leave this tick
    // alone instead of reverting it.
    FlagGuard own(systemTicking);
    list.SetItemChecked(entry.key, entry.reviewed);
  }
}

// The open form's item: the selected one, which the review opened.
void ShowInNewOrder(MainWindow& window) {
  KeyedList& list = window.screen.lvwReview;
  // The selected key is read before the list is cleared and rebuilt. It is selected again only if
  // it is still an item.
  const std::string selected = list.SelectedKey();
  ShowReviewEntries(list, window.review.list, window.review.SystemTicking);
  if (!selected.empty() && list.FindItem(selected) > 0) {
    list.SelectItem(selected);
    list.EnsureVisible(selected);
  }
}

std::int32_t ResultCount(const ReviewListState& state) {
  // Not-read entries are excluded so that this count matches the listed count FillReviewList
  // shows.
  return static_cast<std::int32_t>(std::count_if(state.entries.begin(), state.entries.end(),
                                                 [](const ReviewEntry& e) { return !e.notRead; }));
}

}  // namespace

std::string NotReadKey(std::string_view page) {
  return std::string(kNotReadKeyMark) + std::string(page);
}

std::string EntryFlagsOf(pugi::xml_node root) {
  std::string flags = root.attribute("Flags").value();
  // Commas are put around the list so that "fit" matches only as a whole item, not inside
  // "misfit". For example, "multi" with a failed fit becomes "multi,fit".
  const bool fitSaid = ("," + flags + ",").find(",fit,") != std::string::npos;
  if (FitFailed(root) && !fitSaid) flags += flags.empty() ? "fit" : ",fit";
  return flags;
}

void ShowReviewEntries(KeyedList& list, const ReviewListState& state, bool& systemTicking) {
  list.Clear();
  int position = 0;
  for (const ReviewEntry& entry : state.entries) {
    ShowEntry(list, ++position, entry, systemTicking);
    list.SetItemHidden(entry.key, !MatchesFilter(entry, state.filter));
  }
  list.SetSortIndicator(state.sort.column, state.sort.ascending);
}

ReviewListCounts FillReviewList(const ReviewListContext& context) {
  FillProfileNames(context);
  ReviewListCounts counts;
  ReviewListState own;
  // With no window state, the fill sorts and shows a local state, whose default order is by flags
  // ascending.
  ReviewListState& state = context.state != nullptr ? *context.state : own;
  state.entries.clear();
  CollectResults(context, state.entries, counts);
  if (context.listUnread) {
    for (const std::string& page :
         FindUnreadPages(context.processOut, context.splitPageFolders).pages) {
      state.entries.push_back(NotReadEntry(page));
    }
  }
  SortReviewEntries(state.entries, state.sort);
  ShowReviewEntries(context.lvwReview, state, context.systemTicking);
  // The warning is only set here and never cleared, so an earlier message stays when nothing is
  // missing.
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
  const WorkFolders& folders = window.folders;
  // The window lists unread pages and also looks for the first pages of split documents in
  // ProcessFinal and ProcessReject.
  const ReviewListContext context{folders.ProcessOut,
                                  window.profiles,
                                  window.screen.cboProfiles,
                                  window.screen.lvwReview,
                                  window.screen.StatusBar1,
                                  window.processLog,
                                  window.review.SystemTicking,
                                  &window.review.list,
                                  true,
                                  {folders.ProcessFinal, folders.ProcessReject}};
  window.review.ReviewedCount = FillReviewList(context).ReviewedCount;
}

std::string ReviewedText(std::int32_t reviewedCount, std::int32_t items) {
  return "Reviewed: " + std::to_string(reviewedCount) + " of " + std::to_string(items);
}

void ShowReviewedCount(MainWindow& window) {
  window.screen.StatusBar1.SetPanelText(
      "File", ReviewedText(window.review.ReviewedCount, ResultCount(window.review.list)));
}

void TickReviewItem(MainWindow& window, std::string_view key) {
  KeyedList& list = window.screen.lvwReview;
  // The state is marked even when the item is missing or already ticked. The count rises only for
  // an existing unticked item, so repeated ticks count once.
  if (ReviewEntry* entry = window.review.list.Find(key)) entry->reviewed = true;
  if (list.FindItem(key) == 0 || list.ItemChecked(key)) return;
  FlagGuard own(window.review.SystemTicking);
  list.SetItemChecked(key, true);
  ++window.review.ReviewedCount;
}

void OnReviewItemCheckClicked(MainWindow& window, std::string_view key, bool checkedNow) {
  // A tick set by code passes through. An operator click is reverted by setting the opposite of
  // checkedNow under the guard, so the revert itself is ignored.
  if (window.review.SystemTicking) return;
  FlagGuard own(window.review.SystemTicking);
  window.screen.lvwReview.SetItemChecked(key, !checkedNow);
}

void OnReviewListMouseMove(MainWindow& window, int position) {
  KeyedList& list = window.screen.lvwReview;
  // Positions outside 1..ItemCount, such as 0 over empty space, clear the tool tip.
  list.SetToolTip(position >= 1 && position <= list.ItemCount() ? list.ItemText(position) : "");
}

void OnReviewItemSelected(MainWindow& window, std::string_view key) {
  OpenFormForReview(window, key);
}

void OnReviewHeaderClicked(MainWindow& window, int column) {
  ReviewListState& state = window.review.list;
  state.sort = SortAfterHeaderClick(state.sort, column);
  // The state is sorted first and the control is then rebuilt from it, since the control's order
  // only mirrors the state.
  SortReviewEntries(state.entries, state.sort);
  ShowInNewOrder(window);
}

void OnReviewFilterChanged(MainWindow& window, std::string_view text) {
  ReviewListState& state = window.review.list;
  state.filter = text;
  for (const ReviewEntry& entry : state.entries) {
    window.screen.lvwReview.SetItemHidden(entry.key, !MatchesFilter(entry, state.filter));
  }
}

void ShowReviewOutcome(MainWindow& window, std::string_view key, std::string_view confidence,
                       std::string_view flags) {
  KeyedList& list = window.screen.lvwReview;
  // The control is updated even when the state has no such entry. The entry's visibility is
  // checked again because new flags may now match or miss the filter.
  list.SetSubItemText(key, kConfidenceColumn, confidence);
  list.SetSubItemText(key, kFlagsColumn, flags);
  ReviewEntry* entry = window.review.list.Find(key);
  if (entry == nullptr) return;
  entry->confidence = confidence;
  entry->flags = flags;
  list.SetItemHidden(key, !MatchesFilter(*entry, window.review.list.filter));
}

void ReviewEntryBecameResult(MainWindow& window, std::string_view page,
                             const std::string& resultFileName) {
  KeyedList& list = window.screen.lvwReview;
  ReviewEntry* entry = window.review.list.Find(NotReadKey(page));
  if (entry == nullptr) return;
  // The old position is taken before removal so that the renamed item comes back to the same
  // place.
  const int position = list.FindItem(entry->key);
  list.RemoveItem(entry->key);
  entry->key = BaseNameOf(resultFileName);
  entry->text = resultFileName;
  entry->notRead = false;
  entry->reviewed = false;
  // The item is not shown again when the page had no item, or when an earlier entry already holds
  // the new key (Find returns the first match), so no second item with that key is added.
  if (position == 0 || window.review.list.Find(entry->key) != entry) return;
  ShowEntry(list, position, *entry, window.review.SystemTicking);
  list.SelectItem(entry->key);
}

void RemoveReviewItem(MainWindow& window, std::string_view key) {
  KeyedList& list = window.screen.lvwReview;
  // The check is read before the item goes, so a ticked item takes its count with it.
  if (list.ItemChecked(key)) --window.review.ReviewedCount;
  list.RemoveItem(key);
  std::erase_if(window.review.list.entries,
                [key](const ReviewEntry& entry) { return entry.key == key; });
}

int OpenItemPosition(const MainWindow& window) {
  const FormReview& review = window.review;
  const KeyedList& list = window.screen.lvwReview;
  // A not-read page under review is found by its not-read key. Otherwise the loaded result's base
  // name is used, and 0 is returned when no session is loaded.
  if (!review.unreadPage.empty()) return list.FindItem(NotReadKey(review.unreadPage));
  return review.session.Loaded() ? list.FindItem(BaseNameOf(window.state.ReviewFileName)) : 0;
}

int NextShownItem(const KeyedList& list, int position) {
  // A negative position is treated as 0, so the search starts at the first item, and hidden items
  // are skipped.
  for (int next = std::max(position, 0) + 1; next <= list.ItemCount(); ++next) {
    if (!list.ItemHidden(list.ItemKey(next))) return next;
  }
  return 0;
}

}  // namespace markwise
