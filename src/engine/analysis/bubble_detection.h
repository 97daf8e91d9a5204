#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/analysis/detected_bubble.h"
#include "engine/analysis/ink_grid.h"

namespace markwise {

// Where the circle search says how far the detection got: the share done in
// percent and the step's text (empty: the text stays as it was).
using DetectionSteps = std::function<void(int percent, std::string_view step)>;

// Closes every one-pixel gap in horizontal, then vertical, runs of ink (the
// pixel between two ink pixels two apart becomes ink), and marks the rows and
// columns in which no run of ink ends before the last two pixels as empty so
// that the search skips them. Only columns below W change.
void BridgeGaps(InkGrid& grid);

// The hollow circles of radius verariZize-1 .. verariZize+1 on the page, in
// the order accepted; near-identical finds are merged and circles overlapping
// one accepted before are dropped. Reports progress as it goes.
std::vector<DetectedBubble> FindCircles(const InkGrid& grid, std::int16_t verariZize,
                                        const DetectionSteps& steps = {});

// Top row of the page first, each row from left to right: by y * W - x,
// largest first (y counts rows from the bottom).
void SortVerariz(std::vector<DetectedBubble>& bubbles, std::int32_t W);

}  // namespace markwise
