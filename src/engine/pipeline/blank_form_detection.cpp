/*
 * Turns a blank form's TIFF into the ordered bubbles of a new profile, reporting to the operator
 * as it goes. DetectVerariz loads the page through LoadBlankForm, which accepts only a one-bit
 * bitmap and otherwise explains why in a message box. The ink then moves into an InkGrid and gaps
 * are bridged. FindCircles finds the bubbles for verariZize, reporting its inner steps through a
 * callback, and SortVerariz orders them against the grid width. Elapsed seconds go to the status
 * bar, and the count goes to the profile log under the name ProfileName cuts from the profile
 * path.
 */
#include "engine/pipeline/blank_form_detection.h"

#include <FreeImage.h>

#include <chrono>
#include <string_view>

#include "decode/freeimage_bitmap.h"
#include "engine/analysis/bubble_detection.h"
#include "engine/analysis/ink_grid.h"

namespace markwise {

namespace {

void ShowMessage(DetectionFeedback& feedback, std::string_view text) {
  feedback.status.SetPanelText("Message", text);
}

// The profile's name: its file name without folder and extension.
std::string ProfileName(const std::string& path) {
  // Either separator counts, so "C:\forms\a.pro" and "/srv/a.pro" both give "a". A dot in a folder
  // name is ignored, because the folder is cut off first.
  const std::size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
  return name;
}

// The page as a one-bit bitmap, or the reason, told to the operator, why not.
std::optional<BilevelImage> LoadBlankForm(const std::string& path, DetectionFeedback& feedback) {
  const FiBitmap bitmap = LoadBitmapAs(path, FIF_TIFF);
  // A file that cannot be loaded as a TIFF gets the same message as an image whose pixel type is
  // not a bitmap.
  if (!bitmap || FreeImage_GetImageType(bitmap.get()) != FIT_BITMAP) {
    feedback.prompt.Ask("Image not in bitmap format", "", PromptButtons::Ok);
    return std::nullopt;
  }
  if (FreeImage_GetBPP(bitmap.get()) > 1) {
    feedback.prompt.Ask("Image has more than 2 colors. cannot process.", "", PromptButtons::Ok);
    return std::nullopt;
  }
  // The bits are taken as stored: a set bit is ink whatever the palette says.
  return BilevelFromBitmap(bitmap.get());
}

}  // namespace

std::optional<DetectionOutcome> DetectVerariz(const std::string& profileFilePath,
                                              const std::string& imageToRead,
                                              std::int16_t verariZize,
                                              DetectionFeedback& feedback) {
  // Progress and elapsed time are cleared before the load, so a refused page shows no figures from
  // an earlier run.
  feedback.progress.SetValue(0);
  feedback.status.SetPanelText("ElapsedTime", "");
  const auto start = std::chrono::steady_clock::now();

  std::optional<BilevelImage> page = LoadBlankForm(imageToRead, feedback);
  if (!page) return std::nullopt;

  ShowMessage(feedback, "Reading image...");
  InkGrid grid(*page);
  page.reset();  // the grid holds the ink now; nothing else reads the loaded page
  feedback.progress.SetMaximum(100);
  feedback.progress.SetValue(20);

  ShowMessage(feedback, "Processing step 1 of 5 .");
  BridgeGaps(grid);
  feedback.progress.SetValue(40);

  ShowMessage(feedback, "Processing step 2 of 5 ..");
  // FindCircles reports its own inner steps through this; an empty step text moves the bar without
  // changing the message.
  const auto steps = [&feedback](int percent, std::string_view step) {
    if (!step.empty()) ShowMessage(feedback, step);
    feedback.progress.SetValue(percent);
  };
  DetectionOutcome outcome{FindCircles(grid, verariZize, steps), grid.H()};
  feedback.progress.SetValue(60);

  ShowMessage(feedback, "Processing step 3 of 5 ..");
  SortVerariz(outcome.bubbles, grid.W());
  feedback.progress.SetValue(80);

  ShowMessage(feedback, "Processing step 4 of 5 ..");
  // The bar is filled and then cleared at once, which leaves it empty for the next operation.
  feedback.progress.SetValue(100);
  feedback.progress.SetValue(0);

  // The count is truncated to whole seconds, so a run of 2.9 s shows "2 Sec.".
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  feedback.status.SetPanelText("ElapsedTime", std::to_string(seconds.count()) + " Sec.");
  feedback.profileLog.Write("New Profile: <" + ProfileName(profileFilePath) + "> " +
                                std::to_string(outcome.bubbles.size()) + " OMR Verariz Identified.",
                            true);
  return outcome;
}

}  // namespace markwise
