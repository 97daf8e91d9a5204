#pragma once

#include <cstdint>
#include <vector>

#include "engine/analysis/detected_bubble.h"
#include "engine/analysis/ink_grid.h"

namespace markwise {

// A circle found by the search, before near-identical finds are merged.
struct CircleCandidate {
  std::int32_t x = 0;
  std::int32_t y = 0;  // row from the bottom
  std::int32_t r = 0;
  std::int32_t hits = 0;  // sample points on ink, of 216
  bool valid = true;

  friend bool operator==(const CircleCandidate&, const CircleCandidate&) = default;
};

// Samples every white centre x = 25 .. W-25, y = 25 .. H-25 outside the empty
// rows and columns at radii verariZize-1, verariZize and verariZize+1, and keeps
// those with at least 100 of 216 sample points on ink whose inner and outer
// rings are nearly empty. In scan order: column by column from the left, each
// column from the bottom up, radii in increasing order.
std::vector<CircleCandidate> SearchCircles(const InkGrid& grid, std::int16_t verariZize);

// Of candidates at most one pixel apart in both directions only one stays
// valid: comparing each with the valid ones before it, the one with more hits
// moves to (or stays at) the later place, and the earlier place is marked not
// valid; on equal hits the later one survives.
void MergeCandidates(std::vector<CircleCandidate>& candidates);

// The valid candidates, in order, that do not overlap a circle accepted before
// them: a candidate (x, y, r) is dropped when |x - xb| < r and |y - yb - 1| < r
// for an accepted (xb, yb).
std::vector<DetectedBubble> AcceptCandidates(const std::vector<CircleCandidate>& candidates);

}  // namespace markwise
