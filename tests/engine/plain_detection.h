/*
 * Runs the slow reference path of bubble finding on a copy of the page. PlainBridgeGaps must run
 * first: it fills one-pixel gaps and is the only code that sets PlainGrid's empty-row and
 * empty-column flags, without which PlainSearch skips nothing. PlainFindCircles samples circles at
 * each candidate centre, keeps those whose ring counts fall away on both sides, merges close
 * neighbours and drops overlaps. PlainSort then orders what was accepted.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "engine/analysis/bilevel_image.h"
#include "engine/analysis/circle_search.h"
#include "engine/analysis/detected_bubble.h"
#include "engine/analysis/ink_grid.h"
#include "engine/analysis/numeric.h"
#include "engine/plain_counts.h"

namespace markwise {

// Bubble detection written out as defined, pixel by pixel and point by point,
// with no shortcut: the reference the optimised detection is held to.

// The grid as defined: one Boolean per stored pixel, padding columns included.
struct PlainGrid {
  // Takes the page by value, and both flag vectors start all false, so nothing counts as empty
  // until PlainBridgeGaps runs.
  explicit PlainGrid(BilevelImage image)
      : page(std::move(image)),
        EmptyRow(static_cast<std::size_t>(page.height), false),
        EmptyColumn(static_cast<std::size_t>(page.gridWidth), false) {}
  std::int32_t W() const { return page.width; }
  std::int32_t H() const { return page.height; }

  BilevelImage page;
  std::vector<bool> EmptyRow;
  std::vector<bool> EmptyColumn;
};

// True when the optimised grid holds the same ink on the page.
inline bool SamePixels(const InkGrid& grid, const BilevelImage& page) {
  if (grid.W() != page.width || grid.H() != page.height) return false;
  for (std::int32_t y = 0; y < page.height; ++y) {
    for (std::int32_t x = 0; x < page.width; ++x) {
      if (grid.Ink(x, y) != page.Ink(x, y)) return false;
    }
  }
  return true;
}

// Rows go first, so the column pass sees what the row pass filled. The scan moves rightwards over
// pixels it has just set, so a run like ink, white, ink, white, ink fills completely. longest
// grows only when a white pixel closes a run, so a row whose only run reaches x = W - 3 is flagged
// empty, and so is every row when W is below 3.
inline void PlainBridgeGaps(PlainGrid& grid) {
  const std::int32_t W = grid.W(), H = grid.H();
  for (std::int32_t y = 0; y < H; ++y) {
    std::int32_t run = 0, longest = 0;
    for (std::int32_t x = 0; x <= W - 3; ++x) {
      if (grid.page.Ink(x, y)) {
        if (grid.page.Ink(x + 2, y)) grid.page.SetInk(x + 1, y, true);
        ++run;
      } else {
        longest = std::max(longest, run);
        run = 0;
      }
    }
    if (longest == 0) grid.EmptyRow[static_cast<std::size_t>(y)] = true;
  }
  for (std::int32_t x = 0; x < W; ++x) {
    std::int32_t run = 0, longest = 0;
    for (std::int32_t y = 0; y <= H - 3; ++y) {
      if (grid.page.Ink(x, y)) {
        if (grid.page.Ink(x, y + 2)) grid.page.SetInk(x, y + 1, true);
        ++run;
      } else {
        longest = std::max(longest, run);
        run = 0;
      }
    }
    if (longest == 0) grid.EmptyColumn[static_cast<std::size_t>(x)] = true;
  }
}

// Points beyond the page are white.
inline bool PlainInk(const PlainGrid& grid, double x, double y) {
  if (x < 0 || y < 0 || x >= grid.W() || y >= grid.H()) return false;
  return grid.page.Ink(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
}

// Splits 216 angles, in degrees, into five disjoint stages of 4, 4, 16, 48 and 144 angles: the
// axes, the diagonals, the other multiples of 15, the other multiples of 5, and the odd angles off
// the 5-degree grid.
inline std::vector<std::vector<int>> PlainStages() {
  std::vector<std::vector<int>> stages = {{0, 90, 180, 270}, {45, 135, 225, 315}, {}, {}, {}};
  for (int a = 15; a <= 345; a += 15) {
    if (a % 45 != 0) stages[2].push_back(a);
  }
  for (int a = 5; a <= 355; a += 5) {
    if (a % 15 != 0) stages[3].push_back(a);
  }
  for (int a = 1; a <= 359; a += 2) {
    if (a % 5 != 0) stages[4].push_back(a);
  }
  return stages;
}

inline std::int32_t PlainSweepHits(const PlainGrid& grid, std::int32_t x, std::int32_t y,
                                   std::int32_t r) {
  static const std::vector<std::vector<int>> stages = PlainStages();
  // A stage runs only once the hits so far reach its mark, so a centre with under 2 hits on the
  // axes stops after 4 samples. The first four stages hold 72 points, so the 100 hits that
  // PlainSearch asks for can only come from the last stage.
  const int entryMarks[] = {0, 2, 3, 12, 34};
  std::int32_t hits = 0;
  for (std::size_t s = 0; s < stages.size(); ++s) {
    if (hits < entryMarks[s]) break;
    for (const int angle : stages[s]) {
      const double a = angle * 3.14159265358979 / 180;
      const double px = RoundHalfEven(x + r * std::cos(a));
      const double py = RoundHalfEven(y + r * std::sin(a));
      if (PlainInk(grid, px, py)) ++hits;
    }
  }
  return hits;
}

inline bool PlainRingProfileFits(const PlainGrid& grid, std::int32_t x, std::int32_t y,
                                 std::int32_t r) {
  const auto c = [&](std::int32_t s) { return PlainRingCount(x, y, s, grid.page); };
  const double c0 = c(r);
  // Example: with 100 pixels on ring r, 15 on ring r - 2 passes the inside test and 44 on ring r +
  // 3 passes the outside test. Each side needs just one of its three rings to be low enough.
  const bool inside = c(r - 2) <= 0.2 * c0 || c(r - 3) <= 0.1 * c0 || c(r - 4) <= 0.05 * c0;
  const bool outside = c(r + 2) <= 0.55 * c0 || c(r + 3) <= 0.44 * c0 || c(r + 4) <= 0.33 * c0;
  return inside && outside;
}

inline std::vector<CircleCandidate> PlainSearch(const PlainGrid& grid, std::int16_t verariZize) {
  std::vector<CircleCandidate> candidates;
  // Centres keep 25 pixels from each edge and must be white. The three radii are tried in
  // ascending order, and each radius that passes adds its own candidate.
  for (std::int32_t x = 25; x <= grid.W() - 25; ++x) {
    if (grid.EmptyColumn[static_cast<std::size_t>(x)]) continue;
    for (std::int32_t y = 25; y <= grid.H() - 25; ++y) {
      if (grid.EmptyRow[static_cast<std::size_t>(y)] || grid.page.Ink(x, y)) continue;
      for (std::int32_t r = verariZize - 1; r <= verariZize + 1; ++r) {
        const std::int32_t hits = PlainSweepHits(grid, x, y, r);
        if (hits < 100 || !PlainRingProfileFits(grid, x, y, r)) continue;
        candidates.push_back({x, y, r, hits, true});
      }
    }
  }
  return candidates;
}

inline void PlainMerge(std::vector<CircleCandidate>& c) {
  for (std::size_t i = 0; i < c.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      // Candidates within one pixel on both axes merge. The one with more hits moves into slot i
      // and goes on to meet later neighbours, while slot j is invalidated. Equal hits keep the
      // later one, which for a single centre is the largest passing radius.
      if (c[j].valid && std::abs(c[j].x - c[i].x) <= 1 && std::abs(c[j].y - c[i].y) <= 1) {
        if (c[j].hits > c[i].hits) std::swap(c[i], c[j]);
        c[j].valid = false;
      }
    }
  }
}

inline std::vector<DetectedBubble> PlainAccept(const std::vector<CircleCandidate>& candidates) {
  std::vector<DetectedBubble> accepted;
  for (const CircleCandidate& c : candidates) {
    if (!c.valid) continue;
    bool dropped = false;
    for (const DetectedBubble& b : accepted) {
      // The y test is offset by one. With r = 14 and a bubble accepted at y = 200, a candidate at
      // the same x and y = 214 is dropped (|214 - 201| = 13), but one at y = 186 is kept (15).
      if (std::abs(c.x - b.x) < c.r && std::abs(c.y - b.y - 1) < c.r) {
        dropped = true;
        break;
      }
    }
    if (!dropped) accepted.push_back({c.x, c.y, c.r});
  }
  return accepted;
}

inline std::vector<DetectedBubble> PlainFindCircles(const PlainGrid& grid,
                                                    std::int16_t verariZize) {
  std::vector<CircleCandidate> candidates = PlainSearch(grid, verariZize);
  PlainMerge(candidates);
  return PlainAccept(candidates);
}

// Repeatedly takes the bubble with the largest y * W - x.
inline void PlainSort(std::vector<DetectedBubble>& bubbles, std::int32_t W) {
  // The strict comparison keeps equal keys in their input order. With x inside the page, the
  // largest y comes first and each row runs left to right: for W = 1000, (40, 999) scores 998960
  // and precedes (312, 859) at 858688.
  std::vector<DetectedBubble> sorted;
  while (!bubbles.empty()) {
    auto best = bubbles.begin();
    for (auto it = bubbles.begin(); it != bubbles.end(); ++it) {
      if (std::int64_t{it->y} * W - it->x > std::int64_t{best->y} * W - best->x) best = it;
    }
    sorted.push_back(*best);
    bubbles.erase(best);
  }
  bubbles = std::move(sorted);
}

}  // namespace markwise
