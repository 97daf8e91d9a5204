#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/analysis/profile.h"
#include "engine/analysis/question.h"

namespace markwise {

// A block of equally spaced bubbles as the proposal took it.
struct ProposedBlock {
  std::size_t rows = 0, columns = 0;
  std::int32_t left = 0, top = 0;  // the top-left bubble centre, profile pixels
  bool identity = false;           // an identity field of digit columns
  std::size_t firstQuestion = 0;   // the block's questions in the proposal: [first, end)
  std::size_t endQuestion = 0;
};

struct QuestionProposal {
  std::vector<Question> questions;
  std::vector<ProposedBlock> blocks;  // in reading order
};

// Groups bubbles into questions from their places alone. Bubbles in a row
// (centres within a radius of each other vertically) or a column are joined
// when they stand at most 1.5 times the nearer one's own spacing apart, so a
// gap clearly wider than the spacing separates blocks. A block of exactly ten
// rows and six or more columns is an identity field: every column a digit
// question labelled 0-9 from the top, named "ID digit k" and joined as field
// "ID" ("ID2" for a second such block). In any other block every row is a
// one-answer question with options A, B, C... from the left, named "Q1",
// "Q2"... Blocks go in reading order (a column of blocks, made of blocks whose
// spans across the page overlap, from top to bottom, then the next column to
// the right) and rows from the top within a block. Single bubbles and bubbles
// past `usable` stay in no question; more than 5000 bubbles get no proposal.
QuestionProposal ProposeQuestions(const std::vector<OmrBubble>& bubbles, std::size_t usable);

// "A", "B", ... "Z", then "27", "28": the option label of column `index`.
std::string OptionLabel(std::size_t index);

}  // namespace markwise
