// A PDF page rendered at 300 dpi against a 300 dpi TIFF page decoded, in
// the decoder process as the programs do: what splitting a scanner's PDF
// batch costs per page beyond reading a TIFF batch.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "decode/freeimage_bitmap.h"
#include "decode/image_decoding.h"
#include "engine/pipeline/document_splitting.h"
#include "formgen/document_files.h"
#include "formgen/form_generator.h"

namespace markwise {
namespace {

namespace fg = formgen;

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

// A filled answer sheet at 300 dpi: letter size, as a scanner writes it.
fg::Page AnswerSheet() {
  const fg::FormLayout layout = fg::StandardLayout(0);
  fg::RenderOptions options;
  options.dpi = 300;
  options.filled = fg::RandomFills(layout.bubbles.size(), 0.25, 3);
  return fg::RenderForm(layout, options);
}

// The PDF page rendered in grey: what a split does per page before writing.
void BM_RenderPdfPage(benchmark::State& state) {
  Folder folder;
  const fg::Page sheet = AnswerSheet();
  const std::string path = folder.path() + "/sheet.pdf";
  fg::SavePdf({sheet.bitmap.get()}, 300, path);
  ConfigureImageDecoding({MARKWISE_DECODE});
  for (auto _ : state) {
    const DecodedImage page = DecodeImageFile(path, kPdfFormat);
    if (!page) {
      state.SkipWithError(page.reason.c_str());
      break;
    }
    benchmark::DoNotOptimize(FreeImage_GetBits(page.bitmap.get()));
  }
  ConfigureImageDecoding({});
}
BENCHMARK(BM_RenderPdfPage)->Unit(benchmark::kMillisecond);

// The same page as a one-bit Group 4 TIFF, decoded.
void BM_DecodeTiffPage(benchmark::State& state) {
  Folder folder;
  const fg::Page sheet = AnswerSheet();
  const std::string path = folder.path() + "/sheet.tif";
  fg::SavePage(sheet.bitmap.get(), path);
  ConfigureImageDecoding({MARKWISE_DECODE});
  for (auto _ : state) {
    const DecodedImage page = DecodeImageFile(path, FIF_TIFF);
    if (!page) {
      state.SkipWithError(page.reason.c_str());
      break;
    }
    benchmark::DoNotOptimize(FreeImage_GetBits(page.bitmap.get()));
  }
  ConfigureImageDecoding({});
}
BENCHMARK(BM_DecodeTiffPage)->Unit(benchmark::kMillisecond);

// A whole split per page: rendering, the page file's Deflate and its
// durable write, for a PDF of ten pages.
void BM_SplitPdfPerPage(benchmark::State& state) {
  Folder folder;
  const fg::Page sheet = AnswerSheet();
  const std::vector<FIBITMAP*> pages(10, sheet.bitmap.get());
  const std::string in = folder.path() + "/";
  fg::SavePdf(pages, 300, in + "batch.pdf");
  ConfigureImageDecoding({MARKWISE_DECODE});
  for (auto _ : state) {
    const DocumentSplit split = SplitDocument(in, "batch.pdf", {1000, 1'000'000'000}, {});
    if (split.outcome != SplitOutcome::Split) {
      state.SkipWithError(split.reason.c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * 10);
  ConfigureImageDecoding({});
}
BENCHMARK(BM_SplitPdfPerPage)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace markwise
