#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/analysis/question.h"

namespace markwise {

struct MainWindow;

// The operator groups the open profile's bubbles into questions: selected on
// the page (Ctrl+click, or a frame dragged on empty page) or in the bubble
// list, they become a question, leave theirs, or are proposed from their
// places. Every change is an unsaved change of the profile, saved with it.

// What the "Group as question" dialog shows and gives back.
struct QuestionDraft {
  std::string name;
  QuestionKind kind = QuestionKind::kOne;
  std::string field;                // digits: the identity field they join
  std::vector<std::string> labels;  // one per bubble, in the bubbles' order

  friend bool operator==(const QuestionDraft&, const QuestionDraft&) = default;
};

struct QuestionDialog {
  // Asks for the question of `count` bubbles, proposing `proposal`; none when
  // cancelled.
  virtual std::optional<QuestionDraft> AskQuestion(const QuestionDraft& proposal,
                                                   std::size_t count) = 0;
  virtual ~QuestionDialog() = default;
};

// The labels proposed for `count` bubbles: A, B, C... for answers, 0, 1, 2...
// for a digit.
std::vector<std::string> ProposedLabels(QuestionKind kind, std::size_t count);
// Labels as the dialog edits them, "A, B, C", and back; blanks around a label
// are dropped.
std::string LabelListText(const std::vector<std::string>& labels);
std::vector<std::string> LabelsOfList(std::string_view text);

// The live bubbles selected in the bubble list (indices from 1), in the order
// a question takes them: along the row when they spread wider than tall,
// down the column otherwise.
std::vector<std::size_t> SelectedBubbles(const MainWindow& window);

// The draft the dialog opens with for `bubbles`: the next free name "Q{n}",
// a digit of field "ID" for ten bubbles in a column, one answer otherwise,
// and the kind's labels.
QuestionDraft ProposedDraft(const MainWindow& window, const std::vector<std::size_t>& bubbles);

// "Group as question…": the selected bubbles leave their questions and become
// the question the dialog describes, in the place of the first question they
// left (at the end when they were in none). A draft without a name, with a
// name another question keeps, or without one distinct label per bubble is
// said in a message and the dialog asked again.
void OnGroupAsQuestion(MainWindow& window, QuestionDialog& dialog);

// "Ungroup": the selected bubbles leave their questions; a question left
// without bubbles goes.
void OnUngroup(MainWindow& window);

// "Rename question…": the question of the selected bubble takes a new name,
// not empty and not another question's.
void OnRenameQuestion(MainWindow& window);

// "Propose questions": the engine's proposal from the bubbles' places replaces
// the grouping (after asking, when there is one). The proposal's blocks go to
// the profile log.
void OnProposeQuestions(MainWindow& window);

// Marks chosen on the page (Ctrl+click or a dragged frame), by group: their
// entries are selected in the bubble list, the first the current one.
void OnMarksChosen(MainWindow& window, const std::vector<std::string>& groups);

}  // namespace markwise
