// Loading an A4 page at 300 dpi, as the process run does once per page.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "decode/freeimage_bitmap.h"
#include "decode/image_decoding.h"
#include "engine/pipeline/page_loading.h"

namespace markwise {
namespace {

// These are A4 dimensions at 300 dpi: 210 mm / 25.4 × 300 ≈ 2480 and 297 mm / 25.4 × 300 ≈ 3508.
constexpr int kWidth = 2480;
constexpr int kHeight = 3508;

// A page of ruled lines and filled bubbles: mostly paper, as forms are.
FiBitmap DrawForm(int bpp) {
  InitialiseImageLibrary();
  FiBitmap page(FreeImage_Allocate(kWidth, kHeight, bpp));
  // 11811 dots per metre is 300 dpi, since 300 / 0.0254 ≈ 11811.
  FreeImage_SetDotsPerMeterX(page.get(), 11811);
  FreeImage_SetDotsPerMeterY(page.get(), 11811);
  if (bpp == 1) {
    RGBQUAD* palette = FreeImage_GetPalette(page.get());
    palette[0] = {255, 255, 255, 0};  // min-is-white, as scanners write
    palette[1] = {0, 0, 0, 0};
  }
  // The pattern repeats every 120 rows. Rows 0–1 of each period are a full-width rule, and rows
  // 41–69 hold the bubble band. For example, y = 290 gives 290 % 120 = 50, which falls in the
  // band, while y = 250 gives 10, which is paper.
  for (unsigned y = 0; y < static_cast<unsigned>(kHeight); ++y) {
    BYTE* row = FreeImage_GetScanLine(page.get(), static_cast<int>(y));
    const unsigned bytes = FreeImage_GetLine(page.get());
    const bool ruled = y % 120 < 2;
    const bool bubbles = y % 120 > 40 && y % 120 < 70;
    for (unsigned b = 0; b < bytes; ++b) {
      // In a 1-bit row each byte covers eight pixels and x is its first pixel. In a 24-bit row
      // three bytes make one pixel. Because 1-bit ink is whole bytes, bytes 0–3 (x 0..24) are
      // inked, so a bubble there is 32 pixels wide rather than 30.
      const unsigned x = bpp == 1 ? b * 8 : b / 3;
      const bool ink = ruled || (bubbles && x % 200 < 30);
      if (bpp == 1) {
        // With palette index 1 black, set bits are ink, and 0xFF inks all eight pixels of the
        // byte. In the 24-bit case, 0 in every channel is black.
        row[b] = ink ? 0xFF : 0x00;
      } else {
        row[b] = ink ? 0 : 255;
      }
    }
  }
  return page;
}

class Folder {
 public:
  Folder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "markwise-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The page is drawn and saved once, outside the timed loop. The Folder and its file are removed
// when this function returns.
void LoadPageFile(benchmark::State& state, FREE_IMAGE_FORMAT format, int bpp, const char* name) {
  Folder folder;
  const std::string path = folder.path() + "/" + name;
  const FiBitmap page = DrawForm(bpp);
  // TIFFs are saved with CCITT Group 4 compression; other formats use flags 0.
  FreeImage_Save(format, page.get(), path.c_str(), format == FIF_TIFF ? TIFF_CCITTFAX4 : 0);
  // Argument 1: decoded in the decoder process, as the programs do.
  ConfigureImageDecoding({state.range(0) != 0 ? MARKWISE_DECODE : ""});
  for (auto _ : state) {
    const Expected<Page, PageError> loaded = LoadPage(path);
    // A refused page stops the benchmark with an error rather than timing failed loads.
    if (!loaded) {
      state.SkipWithError("page refused");
      break;
    }
    benchmark::DoNotOptimize(loaded->image.bits.data());
  }
  // The decoding configuration is reset so that later benchmarks in the binary do not inherit this
  // run's setting.
  ConfigureImageDecoding({});
}

void BM_LoadGroup4Tiff(benchmark::State& state) {
  LoadPageFile(state, FIF_TIFF, 1, "page.tif");
}
void BM_LoadColourPng(benchmark::State& state) {
  LoadPageFile(state, FIF_PNG, 24, "page.png");
}

// Each format runs twice: with argument 0 and with argument 1, the decoder-process case.
BENCHMARK(BM_LoadGroup4Tiff)->ArgName("apart")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadColourPng)->ArgName("apart")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace markwise
