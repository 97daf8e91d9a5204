// Bubble detection on a full blank form against loading that form.
//
// The page is a 300 dpi US-letter sheet (2550 x 3300) drawn here: 200 hollow
// circles of radius 14 with a 2-pixel outline in four answer blocks, frames
// around the blocks, ruled lines, and short strokes standing in for printed
// question numbers. Detection (gap bridging, circle search, ordering) should
// cost no more than about three times reading the Group 4 TIFF of the page.

#include <FreeImage.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "decode/freeimage_bitmap.h"
#include "engine/analysis/bubble_detection.h"
#include "engine/pipeline/blank_form_detection.h"
#include "engine/pipeline/page_loading.h"

namespace markwise {
namespace {

constexpr std::int32_t kWidth = 2550;
constexpr std::int32_t kHeight = 3300;

void Put(BilevelImage& page, std::int32_t x, std::int32_t y) {
  if (x >= 0 && y >= 0 && x < page.width && y < page.height) page.SetInk(x, y, true);
}

void Box(BilevelImage& page, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  for (std::int32_t y = y0; y <= y1; ++y) {
    for (std::int32_t x = x0; x <= x1; ++x) Put(page, x, y);
  }
}

// Pixels at rounded distance first .. last from the centre.
void Outline(BilevelImage& page, std::int32_t cx, std::int32_t cy, std::int32_t first,
             std::int32_t last) {
  for (std::int32_t dy = -last; dy <= last; ++dy) {
    for (std::int32_t dx = -last; dx <= last; ++dx) {
      const std::int32_t s = dx * dx + dy * dy;
      if (s >= first * first - first + 1 && s <= last * last + last) Put(page, cx + dx, cy + dy);
    }
  }
}

// A printed digit-like mark: a few strokes in a 16 x 24 cell.
void Digit(BilevelImage& page, std::int32_t x, std::int32_t y, int seed) {
  Box(page, x, y, x + 2, y + 23);
  if (seed % 2 == 0) Box(page, x, y + 21, x + 15, y + 23);
  if (seed % 3 == 0) Box(page, x, y, x + 15, y + 2);
  if (seed % 5 != 0) Box(page, x + 13, y, x + 15, y + 12);
}

// Four blocks of 10 questions with 5 choices each, rows from the top.
BilevelImage DrawBlankForm() {
  BilevelImage page = BilevelImage::Blank(kWidth, kHeight, 300, 300);
  Box(page, 150, kHeight - 260, kWidth - 150, kHeight - 255);  // title rule
  Box(page, 150, 200, kWidth - 150, 203);                      // footer rule
  int seed = 1;
  for (int block = 0; block < 4; ++block) {
    const std::int32_t left = 200 + (block % 2) * 1150;
    const std::int32_t top = kHeight - 450 - (block / 2) * 1300;
    Box(page, left - 60, top - 1160, left + 1000, top - 1157);  // frame
    Box(page, left - 60, top + 60, left + 1000, top + 63);
    Box(page, left - 60, top - 1160, left - 57, top + 63);
    Box(page, left + 997, top - 1160, left + 1000, top + 63);
    for (int question = 0; question < 10; ++question) {
      const std::int32_t y = top - 40 - question * 110;
      Digit(page, left, y - 12, seed++);
      Digit(page, left + 22, y - 12, seed++);
      for (int choice = 0; choice < 5; ++choice) {
        Outline(page, left + 150 + choice * 170, y, 14, 15);
        Digit(page, left + 185 + choice * 170, y - 12, seed++);  // choice letter
      }
    }
  }
  return page;
}

std::string SaveForm(const BilevelImage& page) {
  InitialiseImageLibrary();
  FiBitmap bitmap(FreeImage_Allocate(page.width, page.height, 1));
  RGBQUAD* palette = FreeImage_GetPalette(bitmap.get());
  palette[0] = {255, 255, 255, 0};
  palette[1] = {0, 0, 0, 0};
  for (std::int32_t y = 0; y < page.height; ++y) {
    std::memcpy(
        FreeImage_GetScanLine(bitmap.get(), y),
        page.bits.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(page.pitch),
        static_cast<std::size_t>(page.pitch));
  }
  FreeImage_SetDotsPerMeterX(bitmap.get(), 11811);
  FreeImage_SetDotsPerMeterY(bitmap.get(), 11811);
  std::string path = (std::filesystem::temp_directory_path() /
                      ("markwise-detection-bench-" + std::to_string(::getpid()) + ".tif"))
                         .string();
  SaveGroup4Tiff(bitmap.get(), path);
  return path;
}

const BilevelImage& BlankForm() {
  static const BilevelImage page = DrawBlankForm();
  return page;
}

// The saved form lives in the temporary folder for the run and goes with it.
struct TemporaryForm {
  std::string path = SaveForm(BlankForm());
  ~TemporaryForm() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
};

const std::string& BlankFormFile() {
  static const TemporaryForm form;
  return form.path;
}

void BM_LoadForm(benchmark::State& state) {
  const std::string& path = BlankFormFile();
  for (auto _ : state) {
    const FiBitmap bitmap = LoadBitmapAs(path, FIF_TIFF);
    BilevelImage page = BilevelFromBitmap(bitmap.get());
    benchmark::DoNotOptimize(page.bits.data());
  }
}
BENCHMARK(BM_LoadForm)->Unit(benchmark::kMillisecond);

// The load as a process run does it: the type check of the TIFF, the decode
// and the grid.
void BM_LoadPage(benchmark::State& state) {
  const std::string& path = BlankFormFile();
  for (auto _ : state) {
    const Expected<Page, PageError> page = LoadPage(path);
    benchmark::DoNotOptimize(page.ok());
  }
}
BENCHMARK(BM_LoadPage)->Unit(benchmark::kMillisecond);

void BM_DetectBubbles(benchmark::State& state) {
  // Progress is reported as it is to a profile being created, to nobody.
  const DetectionSteps steps = [](int percent, std::string_view step) {
    benchmark::DoNotOptimize(percent);
    benchmark::DoNotOptimize(step.data());
  };
  std::size_t found = 0;
  for (auto _ : state) {
    InkGrid grid(BlankForm());
    BridgeGaps(grid);
    std::vector<DetectedBubble> bubbles = FindCircles(grid, 14, steps);
    SortVerariz(bubbles, grid.W());
    found = bubbles.size();
    benchmark::DoNotOptimize(bubbles.data());
  }
  state.counters["bubbles"] = static_cast<double>(found);
}
BENCHMARK(BM_DetectBubbles)->Unit(benchmark::kMillisecond);

void BM_DetectVerariz(benchmark::State& state) {
  NullStatusBar status;
  NullProgressBar progress;
  SilentPrompt prompt;
  NullLogSink log;
  DetectionFeedback feedback{status, progress, prompt, log};
  const std::string& path = BlankFormFile();
  for (auto _ : state) {
    auto outcome = DetectVerariz("Bench.bsp", path, 14, feedback);
    benchmark::DoNotOptimize(outcome);
  }
}
BENCHMARK(BM_DetectVerariz)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace markwise
