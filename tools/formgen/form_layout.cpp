/*
 * Builds the standard form layouts and the empty sheets, all measured in inches from the top-left.
 * Small helpers append bars, frames, rules and corner squares to a layout's decorations.
 * AddQuestionBlock places rows of bubbles and adds a one-answer question for each row, so the
 * bubble and question lists grow together. Bubble indices follow push order, and render options
 * address fills by those indices. StandardLayout picks a layout by variant number. InkRects turns
 * a decoration into the solid rectangles the renderer fills.
 */
#include "formgen/form_layout.h"

#include <string>

namespace markwise::formgen {

namespace {

// 2/300 inch is 2 pixels at 300 dpi.
constexpr double kThinLine = 2.0 / 300.0;  // printed rules and frame sides
constexpr double kTextHeight = 0.1;        // a line of printed text, as a solid bar

void AddBar(FormLayout& layout, double left, double top, double width, double height) {
  layout.decorations.push_back({Decoration::Kind::kBar, {left, top, width, height}, 0});
}

void AddFrame(FormLayout& layout, double left, double top, double width, double height) {
  layout.decorations.push_back({Decoration::Kind::kFrame, {left, top, width, height}, kThinLine});
}

void AddRule(FormLayout& layout, double left, double top, double width) {
  AddBar(layout, left, top, width, kThinLine);
}

// Registration squares near the four corners, as scanners' forms carry them.
void AddCornerSquares(FormLayout& layout) {
  constexpr double kSide = 0.25;
  // 8.5 − 0.4 − 0.25 = 7.85, so each square sits 0.4 inch in from its two nearest edges.
  const double right = layout.pageWidth - 0.4 - kSide;
  const double bottom = layout.pageHeight - 0.4 - kSide;
  for (double left : {0.4, right}) {
    for (double top : {0.4, bottom}) AddFrame(layout, left, top, kSide, kSide);
  }
}

// A boxed title and a few labelled lines to write on.
void AddHeader(FormLayout& layout, double height) {
  AddFrame(layout, 0.9, 0.8, 6.7, height);
  AddBar(layout, 1.1, 0.95, 3.5, 0.15);  // title
  AddBar(layout, 1.1, 1.25, 0.6, kTextHeight);
  AddRule(layout, 1.8, 1.35, 3.0);
  AddBar(layout, 5.0, 1.25, 0.5, kTextHeight);
  AddRule(layout, 5.6, 1.35, 1.8);
}

// QuestionName(3, 1) gives "Q3B".
std::string QuestionName(int question, int choice) {
  return "Q" + std::to_string(question) + static_cast<char>('A' + choice);
}

// Questions `first` .. `first + count - 1` in rows under each other, `choices`
// bubbles each, the question number printed to the left of the first bubble.
struct QuestionBlock {
  int first = 1;
  int count = 0;
  int choices = 0;
  double left = 0;  // centre of the first choice
  double top = 0;   // centre of the first row
  double columnStep = 0;
  double rowStep = 0;
};

// One-answer question `question` whose options are the bubbles QuestionName(question, c).
void AddOneAnswer(FormLayout& layout, int question, int choices) {
  // The question is named "Q3" for question 3, with an empty field. Its labels are one-letter
  // strings: "A", "B", and so on.
  LayoutQuestion added{"Q" + std::to_string(question), "one", "", {}, {}};
  for (int c = 0; c < choices; ++c) {
    added.bubbles.push_back(QuestionName(question, c));
    added.labels.emplace_back(1, static_cast<char>('A' + c));
  }
  layout.questions.push_back(std::move(added));
}

void AddQuestionBlock(FormLayout& layout, const QuestionBlock& block) {
  for (int c = 0; c < block.choices; ++c) {  // choice letters above the block
    // Each letter bar is 0.06 inch wide, centred on its column, with its top 0.3 inch above the
    // first row's centre.
    AddBar(layout, block.left + c * block.columnStep - 0.03, block.top - 0.3, 0.06, 0.09);
  }
  for (int q = 0; q < block.count; ++q) {
    const double y = block.top + q * block.rowStep;
    // The question-number bar sits 0.5 inch left of the first bubble's centre and is vertically
    // centred on the row.
    AddBar(layout, block.left - 0.5, y - kTextHeight / 2, 0.25, kTextHeight);
    for (int c = 0; c < block.choices; ++c) {
      layout.bubbles.push_back(
          {QuestionName(block.first + q, c), block.left + c * block.columnStep, y});
    }
    AddOneAnswer(layout, block.first + q, block.choices);
  }
}

FormLayout Answers200() {
  FormLayout layout;
  layout.name = "answers-200";
  AddCornerSquares(layout);
  AddHeader(layout, 1.2);
  for (int b = 0; b < 2; ++b) {
    const double left = 1.3 + b * 3.4;
    // Block 0 holds questions 1–20 at left 1.3, and block 1 holds questions 21–40 at left 4.7.
    // Rows run from 2.6 to 2.6 + 19 × 0.33 = 8.87.
    AddQuestionBlock(layout, {1 + 20 * b, 20, 5, left, 2.6, 0.35, 0.33});
    for (int group = 1; group < 4; ++group) {  // a rule after every fifth question
      // For group 1: 2.6 + 4 × 0.33 + 0.165 = 4.085, halfway between question 5 (3.92) and
      // question 6 (4.25).
      AddRule(layout, left - 0.5, 2.6 + (5 * group - 1) * 0.33 + 0.165, 2.1);
    }
  }
  AddBar(layout, 0.9, 9.6, 2.5, kTextHeight);
  AddBar(layout, 0.9, 9.8, 4.0, kTextHeight);
  for (int i = 0; i < 4; ++i) AddFrame(layout, 5.6 + i * 0.35, 9.6, 0.2, 0.2);  // office use
  return layout;
}

FormLayout Survey60() {
  FormLayout layout;
  layout.name = "survey-60";
  AddCornerSquares(layout);
  AddHeader(layout, 0.9);
  constexpr double kTop = 2.5;
  constexpr double kRowStep = 0.48;
  for (int c = 0; c < 4; ++c) AddBar(layout, 4.45 + c * 0.6, 2.0, 0.3, 0.08);  // headings
  for (int q = 0; q < 15; ++q) {
    const double y = kTop + q * kRowStep;
    AddBar(layout, 0.6, y - kTextHeight / 2, 0.2, kTextHeight);  // question number
    // The text bar lengths cycle through 2.8, 2.4 and 2.0 inches.
    AddBar(layout, 1.0, y - kTextHeight / 2, 2.8 - (q % 3) * 0.4, kTextHeight);
    for (int c = 0; c < 4; ++c)
      layout.bubbles.push_back({QuestionName(q + 1, c), 4.6 + c * 0.6, y});
    AddOneAnswer(layout, q + 1, 4);
    // Rules fall halfway between rows, with none after the last row.
    if (q < 14) AddRule(layout, 0.6, y + kRowStep / 2, 6.4);
  }
  AddBar(layout, 0.9, 10.0, 3.0, kTextHeight);
  return layout;
}

FormLayout IdExam120() {
  FormLayout layout;
  layout.name = "id-exam-120";
  AddCornerSquares(layout);
  AddHeader(layout, 0.8);
  AddFrame(layout, 0.9, 2.0, 2.9, 3.6);  // around the identity grid
  for (int column = 0; column < 8; ++column) {
    // Column centres run from 1.2 to 3.51, and each column's digits run from 2.6 to 5.3 inside the
    // frame that spans 2.0 to 5.6.
    const double x = 1.2 + column * 0.33;
    AddFrame(layout, x - 0.125, 2.15, 0.25, 0.25);  // the digit written by hand
    LayoutQuestion digitColumn{"ID digit " + std::to_string(column + 1), "digit", "ID", {}, {}};
    for (int digit = 0; digit < 10; ++digit) {
      // Column 3, digit 7 gives "ID3-7".
      const std::string name = "ID" + std::to_string(column + 1) + "-" + std::to_string(digit);
      // All 80 identity bubbles are pushed before the question blocks, so they take indices 0–79.
      layout.bubbles.push_back({name, x, 2.6 + digit * 0.3});
      digitColumn.bubbles.push_back(name);
      digitColumn.labels.push_back(std::to_string(digit));
    }
    layout.questions.push_back(std::move(digitColumn));
  }
  // The 0.08 inch marks are centred on each digit row: 2.56 + 0.04 = 2.6.
  for (int digit = 0; digit < 10; ++digit) AddBar(layout, 3.95, 2.56 + digit * 0.3, 0.08, 0.08);
  for (int i = 0; i < 8; ++i) AddBar(layout, 4.3, 2.2 + i * 0.25, 3.0 - (i % 2) * 0.8, kTextHeight);
  for (int b = 0; b < 2; ++b)
    AddQuestionBlock(layout, {1 + 5 * b, 5, 4, 1.5 + b * 3.3, 6.4, 0.4, 0.4});
  AddBar(layout, 0.9, 9.0, 5.0, kTextHeight);
  AddBar(layout, 0.9, 9.2, 3.5, kTextHeight);
  return layout;
}

FormLayout Quiz50() {
  FormLayout layout;
  layout.name = "quiz-50";
  AddCornerSquares(layout);
  AddHeader(layout, 1.0);
  AddQuestionBlock(layout, {1, 10, 5, 2.0, 3.0, 0.45, 0.5});
  for (int i = 0; i < 6; ++i) AddBar(layout, 5.2, 3.0 + i * 0.4, 2.0 - (i % 2) * 0.6, kTextHeight);
  AddBar(layout, 0.9, 9.4, 4.5, kTextHeight);
  return layout;
}

}  // namespace

int StandardLayoutCount() {
  return 4;
}

FormLayout StandardLayout(int variant) {
  switch (variant) {
    case 0:
      return Answers200();
    case 1:
      return Survey60();
    case 2:
      return IdExam120();
    case 3:
      return Quiz50();
    default:
      // Keeps the default letter size and bubble geometry.
      return {};
  }
}

std::vector<InchRect> InkRects(const Decoration& decoration) {
  const InchRect& r = decoration.rect;
  // Frame sides lie inside the rectangle and overlap at the corners.
  if (decoration.kind == Decoration::Kind::kBar) return {r};
  const double line = decoration.line;
  return {{r.left, r.top, r.width, line},
          {r.left, r.top + r.height - line, r.width, line},
          {r.left, r.top, line, r.height},
          {r.left + r.width - line, r.top, line, r.height}};
}

FormLayout EmptySheetLayout(EmptySheet sheet) {
  FormLayout layout;
  switch (sheet) {
    case EmptySheet::kBlank:
      layout.name = "blank-sheet";
      break;
    case EmptySheet::kBars:
      layout.name = "bar-sheet";
      // Tops at 0, 1, …, 10 give eleven bars 0.5 inch high. The last one ends at 10.5.
      for (double top = 0; top < layout.pageHeight; top += 1.0) {
        layout.decorations.push_back({Decoration::Kind::kBar, {0, top, layout.pageWidth, 0.5}});
      }
      break;
    case EmptySheet::kBlack:
      layout.name = "black-sheet";
      layout.decorations.push_back(
          {Decoration::Kind::kBar, {0, 0, layout.pageWidth, layout.pageHeight}});
      break;
  }
  return layout;
}

}  // namespace markwise::formgen
