#include "engine/analysis/bubble_detection.h"

#include <algorithm>
#include <string_view>

#include "engine/analysis/circle_search.h"
#include "engine/analysis/ink_words.h"

namespace markwise {

namespace {

// A gap is never filled twice over: filling x needs ink at x+1, which then
// needs no filling. So a scan that fills as it goes gives the same as filling
// from the unchanged row, all 64 pixels of a word at a time. The white guard
// word left of column 0 and the white columns from W on keep the ends right
// by themselves: x = 0 and x = W-1 lack an ink neighbour on one side.
class RowBridge {
 public:
  explicit RowBridge(std::int32_t W)
      : lastScanned(std::max(0, W - 3) / 64), lastRunEnds(ColumnMask(lastScanned, 1, W - 3)) {}

  std::int32_t lastScanned;   // the word holding x = W-3
  std::uint64_t lastRunEnds;  // its columns up to W-3

  // Bridges one row; true when a run of ink ends within the scan (white at
  // x = 1 .. W-3 after ink).
  bool Bridge(std::uint64_t* row, std::int32_t words) const {
    Carry carry;
    std::uint64_t ended = 0;
    std::int32_t k = 0;
    for (; k < std::min(lastScanned, words); ++k) ended |= Step(row, k, carry);
    if (k < words) ended |= Step(row, k++, carry) & lastRunEnds;
    for (; k < words; ++k) Step(row, k, carry);
    return ended != 0;
  }

 private:
  struct Carry {
    std::uint64_t before = 0;  // word k-1 before bridging
    std::uint64_t after = 0;   // and after
  };

  // Bridges word k; returns where runs of ink end in it.
  static std::uint64_t Step(std::uint64_t* row, std::int32_t k, Carry& carry) {
    const std::uint64_t current = row[k];
    // Most words of a form are white: nothing is filled in them (each of
    // their pixels has a white neighbour inside the word), and a run of ink
    // can only end at their first pixel.
    if (current == 0) {
      const std::uint64_t ends = carry.after << 63;
      carry = {};
      return ends;
    }
    const std::uint64_t left = (current >> 1) | (carry.before << 63);  // pixel x-1 at x
    const std::uint64_t right = (current << 1) | (row[k + 1] >> 63);   // pixel x+1 at x
    const std::uint64_t bridged = current | (left & right);
    const std::uint64_t ends = ((bridged >> 1) | (carry.after << 63)) & ~bridged;
    row[k] = bridged;
    carry = {current, bridged};
    return ends;
  }
};

void BridgeRows(InkGrid& grid) {
  InkWords& ink = grid.ink;
  const RowBridge bridge(grid.W());
  for (std::int32_t y = 0; y < grid.H(); ++y) {
    grid.EmptyRow[static_cast<std::size_t>(y)] = !bridge.Bridge(ink.Row(y), ink.WordsPerRow());
  }
}

// The same down the columns, 64 columns at a time, from the bottom row up.
void BridgeColumns(InkGrid& grid) {
  InkWords& ink = grid.ink;
  const auto words = static_cast<std::size_t>(ink.WordsPerRow());
  // Columns from W on hold no ink, so nothing is filled there. Row y is final
  // once filled, as is the row below it, so run ends are found on the way up.
  std::vector<std::uint64_t> ended(words, 0);
  for (std::int32_t y = 1; y <= grid.H() - 2; ++y) {
    const std::uint64_t* below = ink.Row(y - 1);
    const std::uint64_t* above = ink.Row(y + 1);
    std::uint64_t* row = ink.Row(y);
    const bool scanned = y <= grid.H() - 3;
    for (std::size_t k = 0; k < words; ++k) {
      row[k] |= below[k] & above[k];
      if (scanned) ended[k] |= below[k] & ~row[k];
    }
  }
  for (std::int32_t x = 0; x < grid.W(); ++x) {
    const std::uint64_t bit = std::uint64_t{1} << (63 - x % 64);
    grid.EmptyColumn[static_cast<std::size_t>(x)] =
        (ended[static_cast<std::size_t>(x / 64)] & bit) == 0;
  }
}

}  // namespace

void BridgeGaps(InkGrid& grid) {
  BridgeRows(grid);
  BridgeColumns(grid);
}

std::vector<DetectedBubble> FindCircles(const InkGrid& grid, std::int16_t verariZize,
                                        const DetectionSteps& steps) {
  const auto report = [&steps](int percent, std::string_view step) {
    if (steps) steps(percent, step);
  };
  std::vector<CircleCandidate> candidates = SearchCircles(grid, verariZize);
  report(30, "Processing step 3 of 5 ...");
  MergeCandidates(candidates);
  report(50, "Processing step 4 of 5 ....");
  std::vector<DetectedBubble> bubbles = AcceptCandidates(candidates);
  report(70, "");
  return bubbles;
}

void SortVerariz(std::vector<DetectedBubble>& bubbles, std::int32_t W) {
  // In 64 bits: y * W overflows 32 bits on very large pages. Accepted bubbles
  // never share a centre, so the keys differ and the order is unique.
  const auto key = [W](const DetectedBubble& b) { return std::int64_t{b.y} * W - b.x; };
  std::stable_sort(
      bubbles.begin(), bubbles.end(),
      [&key](const DetectedBubble& a, const DetectedBubble& b) { return key(a) > key(b); });
}

}  // namespace markwise
