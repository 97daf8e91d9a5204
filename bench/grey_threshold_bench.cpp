// Reducing a grey scan to ink and paper: the automatic threshold against the
// fixed level, next to decoding the page, on a 300 dpi US-letter answer sheet
// (2550 x 3300) in grey as a scanner writes it. The automatic threshold should
// cost no more than a tenth of the page's decode time over what the fixed
// level costs.
//
//   BM_DecodeGreyPage/format       the decode alone, in this process
//   BM_LoadGreyPage/format/auto    LoadPage: decode and reduction (auto 1 or 0:
//                                  the automatic threshold or the level 128)
//   BM_ReduceAtLevel128            the reduction after the decode at 128
//   BM_ReduceAutomatically         the same automatically, grey plane included
//   BM_AdaptiveThreshold           the automatic threshold on the grey plane

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "decode/freeimage_bitmap.h"
#include "decode/grey_plane.h"
#include "decode/image_decoding.h"
#include "engine/analysis/adaptive_threshold.h"
#include "engine/pipeline/page_loading.h"
#include "formgen/form_layout.h"
#include "formgen/grey_scan.h"

namespace markwise {
namespace {

namespace fg = formgen;

struct Format {
  const char* extension;
  FREE_IMAGE_FORMAT format;
};
constexpr Format kFormats[] = {{"jpg", FIF_JPEG}, {"png", FIF_PNG}, {"tif", FIF_TIFF}};

// The scanned sheet saved once in each format, removed at exit.
class ScannedSheet {
 public:
  ScannedSheet() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "markwise-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
    const fg::FormLayout layout = fg::StandardLayout(0);
    fg::RenderOptions render;
    render.filled = fg::RandomFills(layout.bubbles.size(), 0.2, 7);
    fg::ScanOptions scan;
    scan.pencil = 0.5;
    scan.texture = scan.bleed = true;
    scan.falloff = 0.3;
    scan.blur = 1;
    const fg::Page page = fg::ScanForm(layout, render, scan);
    for (const Format& format : kFormats) fg::SavePage(page.bitmap.get(), Path(format));
  }
  ScannedSheet(const ScannedSheet&) = delete;
  ScannedSheet& operator=(const ScannedSheet&) = delete;
  ~ScannedSheet() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::string Path(const Format& format) const { return folder_ + "/sheet." + format.extension; }

 private:
  std::string folder_;
};

const ScannedSheet& Sheet() {
  static const ScannedSheet sheet;
  return sheet;
}

void BM_DecodeGreyPage(benchmark::State& state) {
  const Format& format = kFormats[state.range(0)];
  const std::string path = Sheet().Path(format);
  ConfigureImageDecoding({});
  for (auto _ : state) {
    const DecodedImage decoded = DecodeImageFile(path, format.format);
    if (!decoded) {
      state.SkipWithError("not decoded");
      break;
    }
    benchmark::DoNotOptimize(FreeImage_GetBits(decoded.bitmap.get()));
  }
  state.SetLabel(format.extension);
}
BENCHMARK(BM_DecodeGreyPage)->ArgName("format")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_LoadGreyPage(benchmark::State& state) {
  const Format& format = kFormats[state.range(0)];
  const std::string path = Sheet().Path(format);
  ConfigureImageDecoding({});
  LoadOptions options;
  if (state.range(1) == 0) options.threshold = InkThreshold::Fixed(kClassicInkLevel);
  for (auto _ : state) {
    const Expected<Page, PageError> page = LoadPage(path, options);
    if (!page) {
      state.SkipWithError("page refused");
      break;
    }
    benchmark::DoNotOptimize(page->image.bits.data());
  }
  state.SetLabel(std::string(format.extension) + (state.range(1) != 0 ? " auto" : " 128"));
}
BENCHMARK(BM_LoadGreyPage)
    ->ArgNames({"format", "auto"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The grey sheet as decoded from its PNG, kept for the reductions alone.
const DecodedImage& DecodedSheet() {
  static const DecodedImage decoded = [] {
    ConfigureImageDecoding({});
    return DecodeImageFile(Sheet().Path(kFormats[1]), FIF_PNG);
  }();
  return decoded;
}

// What LoadPage does after the decode at the level 128.
void BM_ReduceAtLevel128(benchmark::State& state) {
  FIBITMAP* decoded = DecodedSheet().bitmap.get();
  for (auto _ : state) {
    const FiBitmap reduced(FreeImage_Threshold(decoded, kClassicInkLevel));
    InvertBilevel(reduced.get());
    const BilevelImage ink = BilevelFromBitmap(reduced.get());
    benchmark::DoNotOptimize(ink.bits.data());
  }
}
BENCHMARK(BM_ReduceAtLevel128)->Unit(benchmark::kMillisecond);

// What LoadPage does after the decode automatically: the grey plane and the
// threshold.
void BM_ReduceAutomatically(benchmark::State& state) {
  FIBITMAP* decoded = DecodedSheet().bitmap.get();
  for (auto _ : state) {
    std::optional<GreyImage> grey = GreyPlaneOf(decoded);
    grey->dpiX = grey->dpiY = 300;
    const BilevelImage ink = AdaptiveThreshold(*grey);
    benchmark::DoNotOptimize(ink.bits.data());
  }
}
BENCHMARK(BM_ReduceAutomatically)->Unit(benchmark::kMillisecond);

void BM_AdaptiveThreshold(benchmark::State& state) {
  std::optional<GreyImage> grey = GreyPlaneOf(DecodedSheet().bitmap.get());
  grey->dpiX = grey->dpiY = 300;
  for (auto _ : state) {
    const BilevelImage ink = AdaptiveThreshold(*grey);
    benchmark::DoNotOptimize(ink.bits.data());
  }
}
BENCHMARK(BM_AdaptiveThreshold)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace markwise
