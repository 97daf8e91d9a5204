#pragma once

#include <string>
#include <vector>

namespace markwise::formgen {

// A rectangle on the page, in inches from the top-left corner.
struct InchRect {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
};

// One printed bubble: a hollow circle the reader may fill in.
struct LayoutBubble {
  std::string name;  // "Q1A", "ID3-7": no blanks
  double x = 0;      // centre, inches from the left edge
  double y = 0;      // centre, inches from the top edge
};

// Printed ink that is not a bubble: a solid bar (text lines, rules, question
// numbers) or a hollow frame (header box, squares) drawn with lines `line`
// inches thick. They make the page look like a real form to the detectors.
struct Decoration {
  enum class Kind { kBar, kFrame };
  Kind kind = Kind::kBar;
  InchRect rect;
  double line = 0;  // frames only
};

// A question as the form's author meant it: "Q1" of kind "one" with options
// A-E, or "ID digit 3" of kind "digit" in field "ID" with labels 0-9.
struct LayoutQuestion {
  std::string name;
  std::string kind;  // "one", "many" or "digit"
  std::string field;
  std::vector<std::string> bubbles;  // bubble names, in label order
  std::vector<std::string> labels;

  bool operator==(const LayoutQuestion&) const = default;
};

// A form as printed: page size, bubble geometry, bubbles and other ink.
struct FormLayout {
  std::string name;
  double pageWidth = 8.5;  // inches
  double pageHeight = 11.0;
  double bubbleRadius = 14.0 / 300.0;  // 14 px at 300 dpi, the detectors' default size
  double outlineWidth = 2.0 / 300.0;   // the outline band is centred on the radius
  std::vector<LayoutBubble> bubbles;
  std::vector<Decoration> decorations;
  std::vector<LayoutQuestion> questions;  // in reading order
};

// Number of standard layouts; variants 0 .. StandardLayoutCount() - 1 exist.
int StandardLayoutCount();

// The standard layouts on US letter paper:
//   0 "answers-200": 40 questions x 5 choices (A-E) in two column blocks;
//   1 "survey-60":   15 questions x 4 choices (A-D), one per row beside text lines;
//   2 "id-exam-120": an 8-digit identity grid (80 bubbles, one column per digit)
//                    above 10 questions x 4 choices in two blocks;
//   3 "quiz-50":     10 questions x 5 choices (A-E) in one block, ten rows that
//                    are not an identity grid.
// Any other variant gives a layout without a name, bubbles or decorations.
FormLayout StandardLayout(int variant);

// Sheets that hold no form, as they turn up among scanned pages: a blank
// sheet, a separator of black bars half an inch wide and apart across the
// page, and a misfeed scanned all black. Letter paper, no bubbles.
enum class EmptySheet { kBlank, kBars, kBlack };
FormLayout EmptySheetLayout(EmptySheet sheet);

// The solid rectangles a decoration is drawn with: the bar itself, or a frame's
// four sides.
std::vector<InchRect> InkRects(const Decoration& decoration);

}  // namespace markwise::formgen
