#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/detected_bubble.h"
#include "engine/ink_grid.h"
#include "engine/log_sink.h"
#include "engine/operator_feedback.h"

namespace markwise {

// Where detection reports while it runs: the status bar's "Message" and
// "ElapsedTime" panels, the progress bar, message boxes, and the profile log.
struct DetectionFeedback {
  StatusBar& status;
  ProgressBar& progress;
  Prompt& prompt;
  LogSink& profileLog;
};

struct DetectionOutcome {
  std::vector<DetectedBubble> bubbles;  // top to bottom, each row left to right
  std::int32_t imageHeight = 0;
};

// Closes every one-pixel gap in horizontal, then vertical, runs of ink (the
// pixel between two ink pixels two apart becomes ink), and marks the rows and
// columns in which no run of ink ends before the last two pixels as empty so
// that the search skips them. Only columns below W change.
void BridgeGaps(InkGrid& grid);

// The hollow circles of radius verariZize-1 .. verariZize+1 on the page, in
// the order accepted; near-identical finds are merged and circles overlapping
// one accepted before are dropped. Reports progress as it goes.
std::vector<DetectedBubble> FindCircles(const InkGrid& grid, std::int16_t verariZize,
                                        DetectionFeedback& feedback);

// Top row of the page first, each row from left to right: by y * W - x,
// largest first (y counts rows from the bottom).
void SortVerariz(std::vector<DetectedBubble>& bubbles, std::int32_t W);

// Finds the bubbles of a blank form for a new profile. Reads imageToRead as a
// TIFF, which must be a bitmap of one bit per pixel; otherwise the operator is
// told why and there is no outcome. Reports progress and elapsed time, and
// logs the number of bubbles found under the profile's name.
std::optional<DetectionOutcome> DetectVerariz(const std::string& profileFilePath,
                                              const std::string& imageToRead,
                                              std::int16_t verariZize, DetectionFeedback& feedback);

}  // namespace markwise
