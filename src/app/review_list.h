#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/combo_box.h"
#include "app/keyed_list.h"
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
// image lies beside it, in listing order. Result files that cannot be used
// and missing images are logged (not echoed); missing images also raise the
// "Message" warning. "File" shows "Reviewed: {ReviewedCount} of {listed}".
// No file is changed.
ReviewListCounts FillReviewList(const ReviewListContext& context);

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

}  // namespace markwise
