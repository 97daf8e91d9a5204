/*
 * Proposes questions for a profile from its bubble centres alone. Bubbles in evenly spaced rows or
 * columns are joined into sets through a union-find; each set of two or more becomes a block,
 * numbered into rows and columns by LineIndices. Blocks go in reading order, and each becomes
 * either the digit questions of an identity field or one question per row, with the proposal
 * recording each block's range of questions.
 */
#include "engine/analysis/question_proposal.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <numeric>

namespace markwise {

namespace {

// A spacing of kNone means no spot on the same line stands at another place along it; two such
// spots are never joined.
constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();
constexpr std::size_t kIdentityRows = 10;
constexpr std::size_t kIdentityColumns = 6;
// Pairs are compared one with another; far more bubbles than any sheet holds
// would take minutes, so such a profile gets no proposal.
constexpr std::size_t kMostBubbles = 5000;

// A bubble centre in profile pixels; align is its radius, at least 1, the slack within which two
// centres count as one line.
struct Spot {
  std::int64_t x = 0, y = 0, align = 1;
};

// Union-find over spot indices: Root halves the path as it climbs, and Join hangs a's root under
// b's.
class Joined {
 public:
  explicit Joined(std::size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), 0); }
  std::size_t Root(std::size_t i) {
    while (parent_[i] != i) i = parent_[i] = parent_[parent_[i]];
    return i;
  }
  void Join(std::size_t a, std::size_t b) { parent_[Root(a)] = Root(b); }

 private:
  std::vector<std::size_t> parent_;
};

// Along one axis: `along` is the coordinate that varies within a line, `across`
// the one that is equal (within a radius) for bubbles of one line.
template <typename Along, typename Across>
void JoinLines(const std::vector<Spot>& spots, Along along, Across across, Joined& joined) {
  const std::size_t n = spots.size();
  std::vector<std::int64_t> spacing(n, kNone);
  const auto sameLine = [&](std::size_t i, std::size_t j) {
    return std::llabs(across(spots[i]) - across(spots[j])) <=
           std::max(spots[i].align, spots[j].align);
  };
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      const std::int64_t d = std::llabs(along(spots[i]) - along(spots[j]));
      // Coincident spots are skipped, so a duplicated bubble does not give a spacing of zero that
      // would stop its line from joining.
      if (j != i && d > 0 && sameLine(i, j)) spacing[i] = std::min(spacing[i], d);
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      if (!sameLine(i, j)) continue;
      const std::int64_t d = std::llabs(along(spots[i]) - along(spots[j]));
      const std::int64_t near = std::min(spacing[i], spacing[j]);
      // Any pair on one line joins, not only neighbours, when its distance is at most 1.5 times
      // the smaller spacing: with a spacing of 40, spots 60 apart join and 61 apart do not.
      if (near != kNone && 2 * d <= 3 * near) joined.Join(i, j);
    }
  }
}

// Indices of distinct lines: coordinates sorted, a new line where the next
// centre is more than a radius further on.
std::vector<std::size_t> LineIndices(const std::vector<std::int64_t>& values, std::int64_t align) {
  std::vector<std::size_t> order(values.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
  std::vector<std::size_t> line(values.size(), 0);
  std::size_t current = 0;
  for (std::size_t k = 1; k < order.size(); ++k) {
    if (values[order[k]] - values[order[k - 1]] > align) ++current;
    line[order[k]] = current;
  }
  return line;
}

struct Block {
  std::vector<std::size_t> members;  // indices into the bubble list
  std::vector<std::size_t> row, column;
  std::size_t rows = 0, columns = 0;
  std::int64_t minX = 0, maxX = 0, minY = 0;
};

// members must not be empty, since the extreme elements are dereferenced; ProposeQuestions passes
// only sets of two or more. The block's largest radius is the slack on both axes.
Block MakeBlock(const std::vector<Spot>& spots, std::vector<std::size_t> members) {
  Block block;
  block.members = std::move(members);
  std::vector<std::int64_t> xs, ys;
  std::int64_t align = 1;
  for (std::size_t i : block.members) {
    xs.push_back(spots[i].x);
    ys.push_back(spots[i].y);
    align = std::max(align, spots[i].align);
  }
  block.row = LineIndices(ys, align);
  block.column = LineIndices(xs, align);
  block.rows = 1 + *std::max_element(block.row.begin(), block.row.end());
  block.columns = 1 + *std::max_element(block.column.begin(), block.column.end());
  block.minX = *std::min_element(xs.begin(), xs.end());
  block.maxX = *std::max_element(xs.begin(), xs.end());
  block.minY = *std::min_element(ys.begin(), ys.end());
  return block;
}

// Blocks in reading order: columns of blocks whose spans across overlap, left
// to right, each from the top.
std::vector<Block> InReadingOrder(std::vector<Block> blocks) {
  // Sorted by left centre, a block joins the current column when it starts no further right than
  // the column's rightmost centre so far: blocks spanning 0-100, 80-200 and 250-300 make two
  // columns.
  std::sort(blocks.begin(), blocks.end(),
            [](const Block& a, const Block& b) { return a.minX < b.minX; });
  std::vector<std::vector<Block>> columns;
  std::vector<std::int64_t> columnEnd;
  for (Block& block : blocks) {
    if (!columns.empty() && block.minX <= columnEnd.back()) {
      columnEnd.back() = std::max(columnEnd.back(), block.maxX);
      columns.back().push_back(std::move(block));
    } else {
      columnEnd.push_back(block.maxX);
      columns.emplace_back().push_back(std::move(block));
    }
  }
  std::vector<Block> ordered;
  for (std::vector<Block>& column : columns) {
    std::stable_sort(column.begin(), column.end(), [](const Block& a, const Block& b) {
      return a.minY != b.minY ? a.minY < b.minY : a.minX < b.minX;
    });
    for (Block& block : column) ordered.push_back(std::move(block));
  }
  return ordered;
}

// The bubbles of a block at (row, column), ordered by `first` then `second`.
std::vector<std::vector<std::size_t>> Lines(const Block& block, bool byRow) {
  // byRow gives one list per row, each ordered by column index; otherwise one per column, ordered
  // by row index. Entries are positions within members, not bubble indices.
  std::vector<std::vector<std::size_t>> lines(byRow ? block.rows : block.columns);
  std::vector<std::size_t> order(block.members.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return byRow ? block.column[a] < block.column[b] : block.row[a] < block.row[b];
  });
  for (std::size_t k : order) {
    lines[byRow ? block.row[k] : block.column[k]].push_back(k);
  }
  return lines;
}

void AddIdentity(const Block& block, std::size_t fieldNumber, QuestionProposal& proposal) {
  const std::string field = fieldNumber == 1 ? "ID" : "ID" + std::to_string(fieldNumber);
  std::size_t digit = 0;
  for (const std::vector<std::size_t>& column : Lines(block, false)) {
    Question question;
    question.name = field + " digit " + std::to_string(++digit);
    question.kind = QuestionKind::kDigit;
    question.field = field;
    for (std::size_t k : column) {
      question.bubbles.push_back(block.members[k]);
      // The label is the block-wide row index, so a column lacking one row keeps its other labels,
      // say 0 to 3 then 5.
      question.labels.push_back(std::to_string(block.row[k]));
    }
    proposal.questions.push_back(std::move(question));
  }
}

void AddRows(const Block& block, std::size_t& number, QuestionProposal& proposal) {
  for (const std::vector<std::size_t>& row : Lines(block, true)) {
    Question question;
    // number runs on across blocks, so question numbers continue from one block to the next.
    question.name = "Q" + std::to_string(++number);
    for (std::size_t k : row) {
      question.bubbles.push_back(block.members[k]);
      // The column index is block-wide, so a row lacking its leftmost bubble starts at B.
      question.labels.push_back(OptionLabel(block.column[k]));
    }
    proposal.questions.push_back(std::move(question));
  }
}

}  // namespace

std::string OptionLabel(std::size_t index) {
  if (index < 26) return std::string(1, static_cast<char>('A' + index));
  return std::to_string(index + 1);
}

QuestionProposal ProposeQuestions(const std::vector<OmrBubble>& bubbles, std::size_t usable) {
  const std::size_t n = std::min(usable, bubbles.size());
  if (n > kMostBubbles) return {};
  std::vector<Spot> spots(n);
  for (std::size_t i = 0; i < n; ++i) {
    spots[i] = {bubbles[i].L, bubbles[i].T, std::max<std::int64_t>(1, bubbles[i].R)};
  }
  Joined joined(n);
  // Rows first, with x varying along them and y compared across, then columns with the axes
  // swapped; both passes join into the same sets.
  JoinLines(
      spots, [](const Spot& s) { return s.x; }, [](const Spot& s) { return s.y; }, joined);
  JoinLines(
      spots, [](const Spot& s) { return s.y; }, [](const Spot& s) { return s.x; }, joined);
  std::vector<std::vector<std::size_t>> groups(n);
  for (std::size_t i = 0; i < n; ++i) groups[joined.Root(i)].push_back(i);
  std::vector<Block> blocks;
  for (std::vector<std::size_t>& group : groups) {
    if (group.size() >= 2) blocks.push_back(MakeBlock(spots, std::move(group)));
  }
  QuestionProposal proposal;
  std::size_t number = 0;
  std::size_t fields = 0;
  for (const Block& block : InReadingOrder(std::move(blocks))) {
    ProposedBlock taken;
    taken.rows = block.rows;
    taken.columns = block.columns;
    taken.left = static_cast<std::int32_t>(block.minX);
    taken.top = static_cast<std::int32_t>(block.minY);
    // A ten-row block of five columns fails this and becomes ten one-answer questions.
    taken.identity = block.rows == kIdentityRows && block.columns >= kIdentityColumns;
    taken.firstQuestion = proposal.questions.size();
    if (taken.identity) {
      AddIdentity(block, ++fields, proposal);
    } else {
      AddRows(block, number, proposal);
    }
    taken.endQuestion = proposal.questions.size();
    proposal.blocks.push_back(taken);
  }
  return proposal;
}

}  // namespace markwise
