#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/analysis/detected_bubble.h"
#include "engine/pipeline/operator_feedback.h"
#include "engine/storage/log_sink.h"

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

// Finds the bubbles of a blank form for a new profile. Reads imageToRead as a
// TIFF, which must be a bitmap of one bit per pixel; otherwise the operator is
// told why and there is no outcome. Reports progress and elapsed time, and
// logs the number of bubbles found under the profile's name.
std::optional<DetectionOutcome> DetectVerariz(const std::string& profileFilePath,
                                              const std::string& imageToRead,
                                              std::int16_t verariZize, DetectionFeedback& feedback);

}  // namespace markwise
