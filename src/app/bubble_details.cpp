/*
 * Fills the bubble list lvwSettings columns that follow the names, and builds the page view's
 * tooltip for a bubble's mark. Every column change goes through ShapeBubbleColumns. The profile
 * fill and the review fill call it first, then write the cells they own: Question and Label, taken
 * from the questions' bubble numbers, and in review Fill, taken from the shown marks. Grouping is
 * found by scanning each question's bubble list, so a bubble listed in several questions takes the
 * first.
 */
#include "app/bubble_details.h"

#include <cstddef>
#include <optional>

#include "app/bubble_keys.h"
#include "app/form_review.h"
#include "app/main_window.h"
#include "engine/formats/form_result.h"

namespace markwise {

namespace {

// Widths are in twips at 1440 per inch, so 750 is just over half an inch.
constexpr int kQuestionColumnWidth = 750;
constexpr int kLabelColumnWidth = 450;
constexpr int kFillColumnWidth = 550;
constexpr int kValColumnWidth = 400;

struct Grouping {
  const Question* question = nullptr;
  std::size_t k = 0;  // the bubble's place in the question
};

// The question holding bubble `index` (as the questions number bubbles).
Grouping GroupingOf(const std::vector<Question>& questions, std::size_t index) {
  // The scan is linear over all questions. An empty Grouping, with a null question, means no
  // question holds the bubble.
  for (const Question& question : questions) {
    for (std::size_t k = 0; k < question.bubbles.size(); ++k) {
      if (question.bubbles[k] == index) return {&question, k};
    }
  }
  return {};
}

std::string LabelOf(const Grouping& grouping) {
  const std::vector<std::string>& labels = grouping.question->labels;
  // A question with fewer labels than bubbles gives an empty label for the rest.
  return grouping.k < labels.size() ? labels[grouping.k] : "";
}

// Entries are keyed by the number the questions give their bubbles.
void FillQuestionColumns(KeyedList& list, const std::vector<Question>& questions, int column) {
  for (const Question& question : questions) {
    for (std::size_t k = 0; k < question.bubbles.size(); ++k) {
      const std::string key = BubbleEntryKey(static_cast<std::int32_t>(question.bubbles[k]));
      // The question name goes in column and the label in column+1: 2 and 3 in profile mode, 3 and
      // 4 in review without fills, 4 and 5 with them.
      list.SetSubItemText(key, column, question.name);
      list.SetSubItemText(key, column + 1, LabelOf({&question, k}));
    }
  }
}

std::string GroupingText(const std::vector<Question>& questions, std::size_t index,
                         const std::string& name) {
  const Grouping grouping = GroupingOf(questions, index);
  // An ungrouped bubble shows its own name; a grouped one shows the question name and label, as
  // "Q3 B".
  if (grouping.question == nullptr) return name;
  return grouping.question->name + " " + LabelOf(grouping);
}

}  // namespace

void ShapeBubbleColumns(KeyedList& list, const std::vector<std::pair<std::string, int>>& after) {
  std::size_t kept = 0;
  // Column 1 holds the names, so after[kept] is compared with header kept+2. With columns Name,
  // Val, Question, Label and after Val, Fill, Question, Label, kept stops at 1. Columns 3 and 4
  // then go, and Fill, Question and Label are added.
  while (kept < after.size() && static_cast<int>(kept) + 2 <= list.ColumnCount() &&
         list.ColumnHeader(static_cast<int>(kept) + 2) == after[kept].first) {
    ++kept;
  }
  while (list.ColumnCount() > static_cast<int>(kept) + 1) list.RemoveColumn(list.ColumnCount());
  for (std::size_t c = kept; c < after.size(); ++c) list.AddColumn(after[c].first, after[c].second);
}

void ShowProfileBubbleDetails(MainWindow& window) {
  KeyedList& list = window.screen.lvwSettings;
  const std::vector<Question>& questions = window.current.questions;
  // With no questions the list is shaped to the names column alone.
  if (questions.empty()) {
    ShapeBubbleColumns(list, {});
    return;
  }
  ShapeBubbleColumns(list, {{"Question", kQuestionColumnWidth}, {"Label", kLabelColumnWidth}});
  // Cells of bubbles that left their question are emptied first.
  for (int position = 1; position <= list.ItemCount(); ++position) {
    list.SetSubItemText(list.ItemKey(position), 2, "");
    list.SetSubItemText(list.ItemKey(position), 3, "");
  }
  FillQuestionColumns(list, questions, 2);
}

void ShowReviewBubbleDetails(MainWindow& window, const Profile& profile) {
  KeyedList& list = window.screen.lvwSettings;
  const ReviewSession& session = window.review.session;
  bool fills = false;
  // Fill appears when any mark carries fillTenths; marks without one then show an empty cell.
  for (const ReviewMark& mark : session.Marks()) fills = fills || mark.fillTenths.has_value();
  std::vector<std::pair<std::string, int>> columns = {{"Val", kValColumnWidth}};
  if (fills) columns.emplace_back("Fill", kFillColumnWidth);
  if (!profile.questions.empty()) {
    columns.emplace_back("Question", kQuestionColumnWidth);
    columns.emplace_back("Label", kLabelColumnWidth);
  }
  ShapeBubbleColumns(list, columns);
  if (fills) {
    for (int position = 1; position <= list.ItemCount(); ++position) {
      const std::string key = list.ItemKey(position);
      // A key that is no bubble number, or one with no mark shown, gets an empty Fill cell, so no
      // stale value stays.
      const std::optional<std::int16_t> k = BubbleNumberOfKey(key);
      const ReviewMark* mark = k ? session.ShownAt(*k) : nullptr;
      list.SetSubItemText(key, 3,
                          mark != nullptr && mark->fillTenths ? FillText(*mark->fillTenths) : "");
    }
  }
  // Question goes to column 4 when Fill takes 3; otherwise it goes to 3, right after Val.
  if (!profile.questions.empty()) FillQuestionColumns(list, profile.questions, fills ? 4 : 3);
}

std::string BubbleToolTip(const MainWindow& window, std::string_view group) {
  const std::optional<std::int16_t> number = BubbleNumberOfGroup(group);
  // Negative numbers are rejected before the cast to size_t, where they would wrap to huge
  // indices.
  if (!number || *number < 0) return {};
  const auto index = static_cast<std::size_t>(*number);
  if (!window.state.ReviewMode) {
    const CurrentProfile& profile = window.current;
    // While the view shows a processed page, its marks are not the open profile's bubbles, so no
    // tooltip is given.
    if (window.state.Editor.ShowingRunResult || index < 1 || index >= profile.bubbles.size()) {
      return {};
    }
    // The editor numbers bubbles from 1, as its questions do.
    return GroupingText(profile.questions, index, profile.bubbles[index].Name);
  }
  // In review the name comes from the reviewed profile's Verariz list, and the number must also
  // name a mark the session shows. Without both, the tooltip is empty.
  const Profile* profile = ReviewedProfile(window);
  const ReviewMark* mark = window.review.session.ShownAt(*number);
  if (profile == nullptr || mark == nullptr || index >= profile->Verariz.size()) return {};
  std::string text = GroupingText(profile->questions, index, profile->Verariz[index].Name);
  if (mark->fillTenths) text += " — fill " + FillText(*mark->fillTenths) + " %";
  return text;
}

}  // namespace markwise
