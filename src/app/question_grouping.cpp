/*
 * Groups the open profile's live bubbles into named questions, working on
 * window.current.questions. SelectedBubbles turns the lvwSettings selection into bubble numbers in
 * reading order, and that order fixes which label goes with which bubble. Grouping first takes the
 * selected bubbles out of every other question, then asks for a draft until DraftProblem accepts
 * it. Every command that changes questions passes CanGroup first and ends in GroupingEdited, so
 * the change counts as unsaved and the list shows it. OnProposeQuestions replaces the whole
 * grouping, and OnMarksChosen carries a page selection over to the list.
 */
#include "app/question_grouping.h"

#include <algorithm>
#include <set>

#include "app/bubble_details.h"
#include "app/bubble_editor.h"
#include "app/bubble_keys.h"
#include "app/main_window.h"
#include "engine/analysis/question_proposal.h"
#include "engine/formats/profile_questions.h"

namespace markwise {

namespace {

// Exactly this many bubbles in one column make ProposedDraft offer a digit question.
constexpr std::size_t kDigitCount = 10;
constexpr std::string_view kTitle = "Questions";

// Index 0 is never a bubble, since numbering starts at 1; indexes past the end and deleted bubbles
// (InUse false) are refused too.
bool IsLiveBubble(const CurrentProfile& profile, std::size_t index) {
  return index >= 1 && index < profile.bubbles.size() && profile.bubbles[index].InUse;
}

// Only spaces and tabs are cut, so "  Q1\t" gives "Q1" and an all-blank text gives an empty
// string.
std::string Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

// A message with only OK, titled "Questions"; the answer is not used.
void Say(MainWindow& window, const std::string& text) {
  window.screen.MsgBox.Ask(text, kTitle, PromptButtons::Ok);
}

// The profile changed: the list shows it and the save prompts know it.
void GroupingEdited(MainWindow& window, const std::string& status) {
  MarkProfileEdited(window);
  ShowProfileBubbleDetails(window);
  window.screen.StatusBar1.SetPanelText("Message", status);
}

// Takes `bubbles` out of every question, dropping questions left empty.
// The place of the first question that lost a bubble, if any did.
std::optional<std::size_t> RemoveFromQuestions(std::vector<Question>& questions,
                                               const std::set<std::size_t>& bubbles) {
  // RemoveFromQuestions: first is kept.size() at the moment a question loses a bubble. That is
  // where the question stands in the new list, whether it survives or is dropped. With A{1,2} and
  // B{3,4}, removing {3,4} drops B and gives 1, so the new question takes B's place.
  std::optional<std::size_t> first;
  std::vector<Question> kept;
  for (Question& question : questions) {
    Question rest = question;
    rest.bubbles.clear();
    rest.labels.clear();
    for (std::size_t k = 0; k < question.bubbles.size(); ++k) {
      if (bubbles.contains(question.bubbles[k])) continue;
      rest.bubbles.push_back(question.bubbles[k]);
      // A question with fewer labels than bubbles gets an empty label for each missing one.
      rest.labels.push_back(k < question.labels.size() ? question.labels[k] : "");
    }
    if (rest.bubbles.size() != question.bubbles.size() && !first) first = kept.size();
    if (!rest.bubbles.empty()) kept.push_back(std::move(rest));
  }
  questions = std::move(kept);
  return first;
}

// except is compared by address, so a question being renamed never clashes with its own name.
bool NameTaken(const std::vector<Question>& questions, const std::string& name,
               const Question* except = nullptr) {
  return std::any_of(questions.begin(), questions.end(), [&](const Question& question) {
    return &question != except && question.name == name;
  });
}

// What is wrong with a draft for `count` bubbles; empty when nothing is.
std::string DraftProblem(const QuestionDraft& draft, std::size_t count,
                         const std::vector<Question>& others) {
  // Checks run in this order and only the first problem found is reported. others already lacks
  // the regrouped bubbles, so a question emptied by this grouping frees its name.
  if (draft.name.empty()) return "Give the question a name.";
  if (NameTaken(others, draft.name)) {
    return "Another question is named \"" + draft.name + "\". Choose another name.";
  }
  if (draft.labels.size() != count) {
    return "Give one label for each of the " + std::to_string(count) + " bubbles, comma separated.";
  }
  // Duplicates collapse in the set: "A, A, B" for three bubbles leaves two distinct labels and is
  // refused.
  const std::set<std::string> distinct(draft.labels.begin(), draft.labels.end());
  if (distinct.size() != count || distinct.contains("")) {
    return "Every bubble of a question needs its own label, not empty.";
  }
  return {};
}

Question QuestionOf(const QuestionDraft& draft, const std::vector<std::size_t>& bubbles) {
  Question question;
  question.name = draft.name;
  question.kind = draft.kind;
  // Only a digit question keeps a field; any other kind stores an empty one.
  question.field = draft.kind == QuestionKind::kDigit ? draft.field : "";
  question.bubbles = bubbles;
  question.labels = draft.labels;
  return question;
}

std::string NextFreeName(const std::vector<Question>& questions) {
  // Starts at count + 1 and skips taken names: with Q1 and Q3 present it tries Q3, then returns
  // Q4.
  for (std::size_t n = questions.size() + 1;; ++n) {
    std::string name = "Q" + std::to_string(n);
    if (!NameTaken(questions, name)) return name;
  }
}

// Returns the first question that holds the bubble, or null when none does.
Question* QuestionOfBubble(std::vector<Question>& questions, std::size_t bubble) {
  for (Question& question : questions) {
    if (std::find(question.bubbles.begin(), question.bubbles.end(), bubble) !=
        question.bubbles.end()) {
      return &question;
    }
  }
  return nullptr;
}

bool CanGroup(MainWindow& window) {
  if (ProfileEditable(window)) return true;
  window.screen.StatusBar1.SetPanelText("Message", "Questions are grouped on an open profile");
  return false;
}

}  // namespace

// Digit questions get "0".."9" for ten bubbles; other kinds take OptionLabel(i) for each place i.
std::vector<std::string> ProposedLabels(QuestionKind kind, std::size_t count) {
  std::vector<std::string> labels;
  for (std::size_t i = 0; i < count; ++i) {
    labels.push_back(kind == QuestionKind::kDigit ? std::to_string(i) : OptionLabel(i));
  }
  return labels;
}

std::string LabelListText(const std::vector<std::string>& labels) {
  std::string text;
  // Joins the labels with ", ", the form LabelsOfList reads back.
  for (const std::string& label : labels) text += (text.empty() ? "" : ", ") + label;
  return text;
}

std::vector<std::string> LabelsOfList(std::string_view text) {
  std::vector<std::string> labels;
  // Blank text gives no labels at all, which DraftProblem refuses for any count above zero.
  if (Trimmed(text).empty()) return labels;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    // At the last field comma is npos, and substr then takes the rest of the text. Each comma
    // makes a field, so "A, ,B" gives "A", "" and "B".
    labels.push_back(Trimmed(text.substr(start, comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return labels;
}

std::vector<std::size_t> SelectedBubbles(const MainWindow& window) {
  const CurrentProfile& profile = window.current;
  // The set drops duplicate keys and keys of dead bubbles before the order is chosen.
  std::set<std::size_t> chosen;
  for (const std::string& key : window.screen.lvwSettings.SelectedKeys()) {
    const std::optional<std::int16_t> i = BubbleNumberOfKey(key);
    if (i && *i > 0 && IsLiveBubble(profile, static_cast<std::size_t>(*i))) {
      chosen.insert(static_cast<std::size_t>(*i));
    }
  }
  std::vector<std::size_t> bubbles(chosen.begin(), chosen.end());
  if (bubbles.empty()) return bubbles;
  const auto [left, right] = std::minmax_element(
      bubbles.begin(), bubbles.end(),
      [&](std::size_t a, std::size_t b) { return profile.bubbles[a].L < profile.bubbles[b].L; });
  const auto [top, bottom] = std::minmax_element(
      bubbles.begin(), bubbles.end(),
      [&](std::size_t a, std::size_t b) { return profile.bubbles[a].T < profile.bubbles[b].T; });
  // A spread wider than it is tall reads left to right, ties by top; otherwise top to bottom.
  // Bubbles at L 100, 140 and 180, all with T 50, give wide 80 and tall 0, so they are ordered by
  // L.
  const int wide = profile.bubbles[*right].L - profile.bubbles[*left].L;
  const int tall = profile.bubbles[*bottom].T - profile.bubbles[*top].T;
  std::stable_sort(bubbles.begin(), bubbles.end(), [&](std::size_t a, std::size_t b) {
    const OmrBubble& p = profile.bubbles[a];
    const OmrBubble& q = profile.bubbles[b];
    return wide >= tall ? std::pair(p.L, p.T) < std::pair(q.L, q.T)
                        : std::pair(p.T, p.L) < std::pair(q.T, q.L);
  });
  return bubbles;
}

QuestionDraft ProposedDraft(const MainWindow& window, const std::vector<std::size_t>& bubbles) {
  const CurrentProfile& profile = window.current;
  QuestionDraft draft;
  draft.name = NextFreeName(profile.questions);
  // The size test comes first, so front() and back() are only read when there are ten bubbles.
  // After the reading-order sort, the same L and a different T at both ends mark a vertical
  // column.
  const bool column = bubbles.size() == kDigitCount &&
                      profile.bubbles[bubbles.front()].L == profile.bubbles[bubbles.back()].L &&
                      profile.bubbles[bubbles.front()].T != profile.bubbles[bubbles.back()].T;
  draft.kind = column ? QuestionKind::kDigit : QuestionKind::kOne;
  draft.field = column ? "ID" : "";
  draft.labels = ProposedLabels(draft.kind, bubbles.size());
  return draft;
}

void OnGroupAsQuestion(MainWindow& window, QuestionDialog& dialog) {
  if (!CanGroup(window)) return;
  const std::vector<std::size_t> bubbles = SelectedBubbles(window);
  if (bubbles.empty()) {
    Say(window,
        "Select the bubbles of the question first: Ctrl+click them on the page or in the "
        "list, or drag a frame around them on empty page.");
    return;
  }
  // The grouping works on a copy, so cancelling the dialog leaves the profile untouched.
  std::vector<Question> others = window.current.questions;
  const std::optional<std::size_t> place =
      RemoveFromQuestions(others, std::set<std::size_t>(bubbles.begin(), bubbles.end()));
  QuestionDraft draft = ProposedDraft(window, bubbles);
  while (true) {
    const std::optional<QuestionDraft> asked = dialog.AskQuestion(draft, bubbles.size());
    if (!asked) return;
    // A refused draft is offered again as trimmed, so the operator's typing is not lost.
    draft = *asked;
    draft.name = Trimmed(draft.name);
    for (std::string& label : draft.labels) label = Trimmed(label);
    const std::string problem = DraftProblem(draft, bubbles.size(), others);
    if (problem.empty()) break;
    Say(window, problem);
  }
  // With no earlier place, the new question is appended at the end.
  const auto at =
      static_cast<std::ptrdiff_t>(std::min(place.value_or(others.size()), others.size()));
  others.insert(others.begin() + at, QuestionOf(draft, bubbles));
  window.current.questions = std::move(others);
  GroupingEdited(window,
                 "Question " + draft.name + ": " + std::to_string(bubbles.size()) + " bubbles");
}

void OnUngroup(MainWindow& window) {
  if (!CanGroup(window)) return;
  const std::vector<std::size_t> bubbles = SelectedBubbles(window);
  // Nothing selected gives an empty set, so nothing is removed and the status bar says the bubbles
  // are in no question.
  if (!RemoveFromQuestions(window.current.questions,
                           std::set<std::size_t>(bubbles.begin(), bubbles.end()))) {
    window.screen.StatusBar1.SetPanelText("Message", "The selected bubbles are in no question");
    return;
  }
  // The count is of all selected bubbles, including any that were in no question.
  GroupingEdited(window, std::to_string(bubbles.size()) + " bubbles in no question");
}

void OnRenameQuestion(MainWindow& window) {
  if (!CanGroup(window)) return;
  const std::vector<std::size_t> bubbles = SelectedBubbles(window);
  std::vector<Question>& questions = window.current.questions;
  // The question renamed is the one holding the first selected bubble in reading order.
  Question* question = bubbles.empty() ? nullptr : QuestionOfBubble(questions, bubbles.front());
  if (question == nullptr) {
    Say(window, "Select a bubble of the question to rename.");
    return;
  }
  std::string proposal = question->name;
  while (true) {
    const std::optional<std::string> typed =
        window.screen.CommonDialog1.AskText("Rename question", "Question name:", proposal);
    if (!typed) return;
    const std::string name = Trimmed(*typed);
    // Keeping the same name ends the command without marking anything unsaved.
    if (name == question->name) return;
    if (!name.empty() && !NameTaken(questions, name, question)) {
      // The status is built before the old name is overwritten.
      std::string status = "Question " + question->name;
      status += " renamed " + name;
      question->name = name;
      GroupingEdited(window, status);
      return;
    }
    Say(window, name.empty() ? "Give the question a name."
                             : "Another question is named \"" + name + "\". Choose another name.");
    // The refused name is offered again as the next proposal.
    proposal = name;
  }
}

void OnProposeQuestions(MainWindow& window) {
  if (!CanGroup(window)) return;
  CurrentProfile& profile = window.current;
  // The operator is asked only when questions exist, and the default answer is No.
  if (!profile.questions.empty() &&
      window.screen.MsgBox.Ask("Replace the " + std::to_string(profile.questions.size()) +
                                   " questions of this profile with a proposal?",
                               kTitle, PromptButtons::YesNoDefaultNo) != PromptAnswer::Yes) {
    return;
  }
  // The proposal numbers the live bubbles from 0; the editor from 1, with gaps.
  std::vector<OmrBubble> live;
  std::vector<std::size_t> indexOf;
  for (std::size_t i = 1; i < profile.bubbles.size(); ++i) {
    if (!profile.bubbles[i].InUse) continue;
    live.push_back(profile.bubbles[i]);
    indexOf.push_back(i);
  }
  // indexOf maps each proposal number back: with bubble 3 deleted, live bubbles 1, 2 and 4 map
  // proposal index 2 to bubble 4.
  QuestionProposal proposal = ProposeQuestions(live, live.size());
  for (Question& question : proposal.questions) {
    for (std::size_t& bubble : question.bubbles) bubble = indexOf[bubble];
  }
  const std::string report = ProposalReport(proposal);
  std::size_t start = 0;
  // The report is logged one line at a time, each line prefixed.
  while (start < report.size()) {
    const std::size_t end = report.find('\n', start);
    window.profileLog.Write("Proposed questions: " + report.substr(start, end - start), false);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // Even after agreeing to replace, an empty proposal leaves the old questions in place.
  if (proposal.questions.empty()) {
    Say(window, "No blocks of equally spaced bubbles were found; the grouping is unchanged.");
    return;
  }
  profile.questions = std::move(proposal.questions);
  GroupingEdited(window, "Proposed " + std::to_string(profile.questions.size()) + " questions in " +
                             std::to_string(proposal.blocks.size()) + " blocks");
}

void OnMarksChosen(MainWindow& window, const std::vector<std::string>& groups) {
  std::vector<std::string> keys;
  for (const std::string& group : groups) {
    // Groups that name no bubble are skipped.
    if (const std::optional<std::int16_t> number = BubbleNumberOfGroup(group)) {
      keys.push_back(BubbleEntryKey(*number));
    }
  }
  KeyedList& list = window.screen.lvwSettings;
  list.SelectItems(keys);
  if (!keys.empty()) list.EnsureVisible(keys.front());
  // The list selection follows the page in any mode, but CurrentBubble changes only on an editable
  // profile.
  if (ProfileEditable(window) && !keys.empty()) {
    window.current.CurrentBubble = BubbleNumberOfKey(keys.front()).value_or(0);
  }
}

}  // namespace markwise
