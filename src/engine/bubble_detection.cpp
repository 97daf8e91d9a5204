#include "engine/bubble_detection.h"

#include <FreeImage.h>

#include <algorithm>
#include <chrono>
#include <string_view>

#include "engine/circle_search.h"
#include "engine/freeimage_bitmap.h"
#include "engine/ink_words.h"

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

void ShowMessage(DetectionFeedback& feedback, std::string_view text) {
  feedback.status.SetPanelText("Message", text);
}

// The profile's name: its file name without folder and extension.
std::string ProfileName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
  return name;
}

// The page as a one-bit bitmap, or the reason, told to the operator, why not.
std::optional<BilevelImage> LoadBlankForm(const std::string& path, DetectionFeedback& feedback) {
  const FiBitmap bitmap = LoadBitmapAs(path, FIF_TIFF);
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

void BridgeGaps(InkGrid& grid) {
  BridgeRows(grid);
  BridgeColumns(grid);
}

std::vector<DetectedBubble> FindCircles(const InkGrid& grid, std::int16_t verariZize,
                                        DetectionFeedback& feedback) {
  std::vector<CircleCandidate> candidates = SearchCircles(grid, verariZize);
  ShowMessage(feedback, "Processing step 3 of 5 ...");
  feedback.progress.SetValue(30);
  MergeCandidates(candidates);
  ShowMessage(feedback, "Processing step 4 of 5 ....");
  feedback.progress.SetValue(50);
  std::vector<DetectedBubble> bubbles = AcceptCandidates(candidates);
  feedback.progress.SetValue(70);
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

std::optional<DetectionOutcome> DetectVerariz(const std::string& profileFilePath,
                                              const std::string& imageToRead,
                                              std::int16_t verariZize,
                                              DetectionFeedback& feedback) {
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
  DetectionOutcome outcome{FindCircles(grid, verariZize, feedback), grid.H()};
  feedback.progress.SetValue(60);

  ShowMessage(feedback, "Processing step 3 of 5 ..");
  SortVerariz(outcome.bubbles, grid.W());
  feedback.progress.SetValue(80);

  ShowMessage(feedback, "Processing step 4 of 5 ..");
  feedback.progress.SetValue(100);
  feedback.progress.SetValue(0);

  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  feedback.status.SetPanelText("ElapsedTime", std::to_string(seconds.count()) + " Sec.");
  feedback.profileLog.Write("New Profile: <" + ProfileName(profileFilePath) + "> " +
                                std::to_string(outcome.bubbles.size()) + " OMR Verariz Identified.",
                            true);
  return outcome;
}

}  // namespace markwise
