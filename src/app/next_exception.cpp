/*
 * Steps the operator through the open form's flagged places, then on to the next flagged page.
 * OpenFormExceptions computes the places from the result's marks with the operator's corrections
 * laid over them. ShowNextPlace takes the first place whose order is past review.exceptionAt, and
 * ShowPlace selects and frames its shown bubbles. When the form has no place left,
 * OpenNextFlaggedPage moves down the review list to the next entry with flags and opens it.
 */
#include "app/next_exception.h"

#include <cstdint>
#include <string>

#include "app/form_review.h"
#include "app/main_window.h"
#include "app/mark_display.h"
#include "app/review_list.h"
#include "engine/formats/result_marks.h"

namespace markwise {

namespace {

// A place's position in the form's order: questions first, then lone bubbles.
std::int64_t PlaceOrder(const Profile& profile, const ExceptionPlace& place) {
  if (place.question) return static_cast<std::int64_t>(*place.question);
  // A lone bubble ranks after every question: with 10 questions, a place starting at bubble 3 has
  // order 13.
  return static_cast<std::int64_t>(profile.questions.size() + place.bubbles.front());
}

// The result's marks in profile order, each shown bubble as the operator has left it.
std::vector<BubbleMark> MarksAsTheyStand(const ReviewSession& session, const Profile& profile) {
  std::vector<BubbleMark> marks = BubbleMarksOf(session.Root(), profile);
  for (std::size_t k = 0; k < marks.size(); ++k) {
    // Bubble k's shown mark replaces the result's fill, so a bubble the operator has ticked or
    // cleared is judged as it now stands.
    if (const ReviewMark* shown = session.ShownAt(static_cast<std::int32_t>(k))) {
      marks[k].checked = shown->checked;
    }
  }
  return marks;
}

std::string PlaceName(const Profile& profile, const ExceptionPlace& place) {
  if (place.question) return profile.questions[*place.question].name;
  return profile.Verariz[place.bubbles.front()].Name;
}

// Selects the place's bubbles in the list and frames them on the page; false
// when none of them is shown.
bool ShowPlace(MainWindow& window, const Profile& profile, const ExceptionPlace& place) {
  std::vector<std::string> keys;
  std::vector<std::string> groups;
  for (const std::size_t bubble : place.bubbles) {
    // Bubbles without a mark on the view cannot be selected or framed, so they are left out.
    if (window.review.session.ShownAt(static_cast<std::int32_t>(bubble)) == nullptr) continue;
    keys.push_back(MarkKey(bubble));
    groups.push_back(std::to_string(bubble));
  }
  if (keys.empty()) return false;
  KeyedList& list = window.screen.lvwSettings;
  list.SelectItems(keys);
  list.EnsureVisible(keys.front());
  PageView& view = window.screen.ImgEdit1;
  view.HighlightGroups(groups);
  view.SelectGroup(groups.front());
  // The last group is brought into view first and the first group after it, so a place too tall
  // for the view still shows its start.
  view.EnsureGroupVisible(groups.back());
  view.EnsureGroupVisible(groups.front());
  window.screen.StatusBar1.SetPanelText("Message",
                                        "[" + PlaceName(profile, place) + "]: " + place.flags);
  return true;
}

// The first place after the one shown last; false when none is left.
bool ShowNextPlace(MainWindow& window) {
  const Profile* profile = ReviewedProfile(window);
  if (profile == nullptr) return false;
  for (const ExceptionPlace& place : OpenFormExceptions(window)) {
    const std::int64_t order = PlaceOrder(*profile, place);
    // exceptionAt advances even when ShowPlace finds nothing to show, so a place with no shown
    // bubble is skipped rather than retried.
    if (order <= window.review.exceptionAt) continue;
    window.review.exceptionAt = order;
    if (ShowPlace(window, *profile, place)) return true;
  }
  return false;
}

void OpenNextFlaggedPage(MainWindow& window) {
  KeyedList& list = window.screen.lvwReview;
  // NextShownItem returns 0 past the last shown row, which ends the search.
  for (int position = NextShownItem(list, OpenItemPosition(window)); position != 0;
       position = NextShownItem(list, position)) {
    const std::string key = list.ItemKey(position);
    const ReviewEntry* entry = window.review.list.Find(key);
    if (entry == nullptr || entry->flags.empty()) continue;
    list.SelectItem(key);
    list.EnsureVisible(key);
    OpenFormForReview(window, key);
    // Nothing more is shown unless the form at this row really opened with its marks; the open can
    // be cancelled at the prompt or fail.
    if (OpenItemPosition(window) == position && window.review.MarksShown) ShowNextPlace(window);
    return;
  }
  window.screen.StatusBar1.SetPanelText("Message", "No exception left below in the list");
}

}  // namespace

std::vector<ExceptionPlace> OpenFormExceptions(const MainWindow& window) {
  const FormReview& review = window.review;
  const Profile* profile = ReviewedProfile(window);
  if (!review.MarksShown || !review.session.Loaded() || profile == nullptr) return {};
  const std::vector<BubbleMark> marks = MarksAsTheyStand(review.session, *profile);
  const FlagInputs inputs{window.settings.FillThreshold, window.settings.UnsureBand,
                          review.session.Reviewed(), false};
  return ExceptionPlaces(*profile, AnswersOf(*profile, marks), marks, inputs);
}

bool NextExceptionUsable(const MainWindow& window) {
  return window.state.ReviewMode && window.review.Opened;
}

void OnNextExceptionCommand(MainWindow& window) {
  if (!NextExceptionUsable(window)) return;
  // The list is searched only once the open form has no place left past the last one shown.
  if (!ShowNextPlace(window)) OpenNextFlaggedPage(window);
}

}  // namespace markwise
