#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/combo_box.h"
#include "app/keyed_list.h"
#include "app/review_entries.h"
#include "engine/analysis/profile.h"
#include "engine/pipeline/operator_feedback.h"
#include "engine/storage/log_sink.h"

namespace markwise {

struct MainWindow;

// What filling the review list reads and writes. The main window passes its
// own controls; the command-line program passes stand-ins.
struct ReviewListContext {
  const std::string& processOut;  // ends with a separator
  const ProfileSet& profiles;
  ComboBox& cboProfiles;
  KeyedList& lvwReview;
  StatusBar& status;
  LogSink& processLog;
  bool& systemTicking;  // set while the list's ticks are set by the review itself
  // The pages listed, their order and filter; the fill's own when null.
  ReviewListState* state = nullptr;
  // Pages of ProcessOut without a result are listed as not read; the first
  // pages of split documents are looked for there and in these folders too.
  bool listUnread = false;
  std::vector<std::string> splitPageFolders = {};
};

// What a fill found.
struct ReviewListCounts {
  std::int32_t ReviewedCount = 0;
  std::int32_t listed = 0;
  std::int32_t missing = 0;     // result files whose page image is not beside them
  std::int32_t unreadable = 0;  // result files the review cannot use
};

// Refills cboProfiles with the profile names in index order and lvwReview
// with one item per result file ("*.xml", any case) of ProcessOut whose page
// image lies beside it (text the file's name, then its confidence and flags),
// and with listUnread one per page without a result (flagged "not read"), in
// the state's order, those the filter leaves out hidden. Result files that
// cannot be used and missing images are logged (not echoed); missing images
// also raise the "Message" warning. "File" shows "Reviewed: {ReviewedCount}
// of {listed}", counting results only. No file is changed.
ReviewListCounts FillReviewList(const ReviewListContext& context);

// The key of a not-read page's item: its file name after a "/", which no
// result file's name holds.
std::string NotReadKey(std::string_view page);

// The flags a result's list entry shows: its Flags, and "fit" for a page
// whose placement did not fit though older copies did not flag it.
std::string EntryFlagsOf(pugi::xml_node root);

// Shows the state's entries in lvwReview in its order, hiding those its
// filter leaves out, with the header showing the order.
void ShowReviewEntries(KeyedList& list, const ReviewListState& state, bool& systemTicking);

// FillReviewList on the main window, keeping its ReviewedCount.
void LoadReviewList(MainWindow& window);

// "Reviewed: {ReviewedCount} of {items}".
std::string ReviewedText(std::int32_t reviewedCount, std::int32_t items);
void ShowReviewedCount(MainWindow& window);

// Ticks the item as reviewed, counting it once. The tick is the review's own,
// so the check-box handler leaves it.
void TickReviewItem(MainWindow& window, std::string_view key);

// The operator clicked an item's check box, which the list has already set
// to checkedNow: the tick goes back, since only the review sets it. Ticks the
// review sets itself are left alone.
void OnReviewItemCheckClicked(MainWindow& window, std::string_view key, bool checkedNow);

// The pointer moved over the list; position is the item under it, from 1, or
// 0 over no item. The tool tip names that item's result file.
void OnReviewListMouseMove(MainWindow& window, int position);

// An item selected with the mouse opens its form.
void OnReviewItemSelected(MainWindow& window, std::string_view key);

// A click on the header of `column` (from 1) orders the list by it, or turns
// the order round; the open form's item stays selected.
void OnReviewHeaderClicked(MainWindow& window, int column);

// The filter field changed: only pages whose name or flags hold the text
// (case aside) stay in sight.
void OnReviewFilterChanged(MainWindow& window, std::string_view text);

// The open form's result changed (read again, saved): its item shows the new
// confidence and flags; the list keeps its order until it is sorted again.
void ShowReviewOutcome(MainWindow& window, std::string_view key, std::string_view confidence,
                       std::string_view flags);

// A not-read page was saved as a result: its item becomes the result's, in
// the same place.
void ReviewEntryBecameResult(MainWindow& window, std::string_view page,
                             const std::string& resultFileName);

// The item leaves the list (its form was accepted or rejected), and the
// reviewed count with it.
void RemoveReviewItem(MainWindow& window, std::string_view key);

// The position of the open form's item (a not-read page's too); 0 when
// no form is open.
int OpenItemPosition(const MainWindow& window);

// The first shown item after `position` (from 1; 0 for the top); 0 when none.
int NextShownItem(const KeyedList& list, int position);

}  // namespace markwise
