// Reading a page whose form had to be found on the sheet (shifted far,
// tilted, printed smaller, fed turned), next to a straight page and to what
// decoding the page from a Group 4 TIFF costs; the four standard forms at
// 300 dpi are active.

#include <FreeImage.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "decode/freeimage_bitmap.h"
#include "engine/analysis/form_classification.h"
#include "engine/analysis/mark_reading.h"
#include "engine/analysis/shift_refinement.h"
#include "engine/formats/profile_file.h"
#include "engine/pipeline/page_reading.h"
#include "formgen/form_generator.h"
#include "formgen/form_layout.h"
#include "formgen/truth_profile.h"

namespace markwise {
namespace {

namespace fg = formgen;

constexpr int kDpi = 300;

const ProfileSet& StandardForms() {
  static const ProfileSet set = fg::StandardProfiles(kDpi);
  return set;
}

struct Placement {
  const char* name;
  int shiftX, shiftY;
  fg::SheetWarp warp;
  int layout = 0;
};

// 0 is the straight page; the others need the form found on the sheet. The
// answer sheet has the most bubbles of the three forms, so once it is placed
// the others need not be; the last page is of the smallest form, for which
// every form is looked for.
const Placement kPlacements[] = {{"straight", 0, 0, {}},
                                 {"shift 300", 250, -300, {}},
                                 {"tilt 3", 0, 0, {3, 1, 1, 0}},
                                 {"turn 180", 0, 0, {0, 1, 1, 180}},
                                 {"scale 0.95, tilt -2, turn 90", 40, 0, {-2, 0.95, 0.95, 90}},
                                 {"smallest form, shift 300", 250, -300, {}, 3}};

// The pages' folder, removed when the program ends.
class BenchFolder {
 public:
  BenchFolder()
      : path_((std::filesystem::temp_directory_path() /
               ("markwise-registration-bench-" + std::to_string(::getpid())))
                  .string()) {
    std::filesystem::create_directories(path_);
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;
  ~BenchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

const std::string& Folder() {
  static const BenchFolder folder;
  return folder.path();
}

// The answer sheet at the placement, a quarter of its bubbles filled, as a
// Group 4 TIFF.
std::string PagePath(std::int64_t placement) {
  const std::string path = Folder() + "/page" + std::to_string(placement) + ".tif";
  if (std::filesystem::exists(path)) return path;
  const Placement& p = kPlacements[placement];
  fg::RenderOptions render;
  render.dpi = kDpi;
  render.shiftX = p.shiftX;
  render.shiftY = p.shiftY;
  render.warp = p.warp;
  const fg::FormLayout layout = fg::StandardLayout(p.layout);
  render.filled = fg::RandomFills(layout.bubbles.size(), 0.25, 11);
  const fg::Page page = fg::RenderForm(layout, render);
  fg::SavePage(page.bitmap.get(), path);
  return path;
}

BilevelImage LoadPage(const std::string& path) {
  FiBitmap bitmap = LoadBitmapAs(path, FIF_TIFF);
  return BilevelFromBitmap(bitmap.get());
}

void PlacementArguments(benchmark::internal::Benchmark* bench) {
  bench->ArgName("placement");
  for (std::int64_t i = 0; i < static_cast<std::int64_t>(std::size(kPlacements)); ++i) {
    bench->Arg(i);
  }
}

void BM_DecodeGroup4Page(benchmark::State& state) {
  InitialiseImageLibrary();
  const std::string path = PagePath(state.range(0));
  for (auto _ : state) {
    BilevelImage page = LoadPage(path);
    benchmark::DoNotOptimize(page.bits.data());
  }
  state.SetLabel(kPlacements[state.range(0)].name);
}
BENCHMARK(BM_DecodeGroup4Page)->Apply(PlacementArguments)->Unit(benchmark::kMillisecond);

// Classification (and, where needed, finding the form), refinement, reading.
void BM_ReadPage(benchmark::State& state) {
  InitialiseImageLibrary();
  const BilevelImage page = LoadPage(PagePath(state.range(0)));
  PageReading reading;
  for (auto _ : state) {
    reading = ReadPage(page, "page.tif", StandardForms(), ReadOptions{50});
    benchmark::DoNotOptimize(reading.marks.data());
  }
  state.SetLabel(kPlacements[state.range(0)].name);
  state.counters["winner"] = reading.classification.winner;
  state.counters["rotation"] = reading.rotation;
  if (reading.Classified()) state.counters["confidence"] = reading.WinnerMatch().confidence;
}
BENCHMARK(BM_ReadPage)->Apply(PlacementArguments)->Unit(benchmark::kMillisecond);

// The same with only the page's own form active: what finding the form costs
// apart from ruling out the other three.
void BM_ReadPageOwnFormOnly(benchmark::State& state) {
  InitialiseImageLibrary();
  const BilevelImage page = LoadPage(PagePath(state.range(0)));
  ProfileSet own;
  own.profiles.push_back(
      StandardForms().profiles[static_cast<std::size_t>(kPlacements[state.range(0)].layout)]);
  PageReading reading;
  for (auto _ : state) {
    reading = ReadPage(page, "page.tif", own, ReadOptions{50});
    benchmark::DoNotOptimize(reading.marks.data());
  }
  state.SetLabel(kPlacements[state.range(0)].name);
}
BENCHMARK(BM_ReadPageOwnFormOnly)->Apply(PlacementArguments)->Unit(benchmark::kMillisecond);

// The straight page read by the plain search alone, as before the form was
// ever looked for across the sheet: the floor BM_ReadPage/0 is held to.
void BM_PlainReadStraightPage(benchmark::State& state) {
  InitialiseImageLibrary();
  const BilevelImage page = LoadPage(PagePath(0));
  const ProfileSet& forms = StandardForms();
  std::vector<ProfileMatch> matches;
  for (auto _ : state) {
    const Classification verdict = ClassifyPage(page, "page.tif", forms, matches);
    const auto winner = static_cast<std::size_t>(verdict.winner);
    RefineShifts(page, forms.profiles[winner], matches[winner]);
    benchmark::DoNotOptimize(ReadMarks(page, forms.profiles[winner], matches[winner], 50));
  }
}
BENCHMARK(BM_PlainReadStraightPage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace markwise
