// How often pencil fills and erasure smudges of each darkness are read
// filled on grey scans, with the automatic threshold and at the fixed level
// 128 that every grey page was reduced at before. Not a timing: each case
// runs once and reports shares as counters, over PAGES pages a darkness
// (MARKWISE_PENCIL_PAGES, default 20).
//
// Pages: the 200-bubble answer sheet at 300 dpi in grey as a scanner writes
// it (paper texture, 30 % light fall-off toward a corner, blur of one pixel,
// bleed-through, JPEG), its paper at the grey level of the case and its print
// at 24; a fifth of the bubbles pencilled at the darkness of the case, a
// tenth of the rest smudged at the same darkness.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/formats/profile_file.h"
#include "engine/pipeline/page_loading.h"
#include "engine/pipeline/page_reading.h"
#include "formgen/form_layout.h"
#include "formgen/grey_scan.h"
#include "formgen/seeded_random.h"
#include "formgen/truth_profile.h"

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
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

int PagesPerCase() {
  const char* text = std::getenv("MARKWISE_PENCIL_PAGES");
  const int pages = text != nullptr ? std::atoi(text) : 0;
  return pages > 0 ? pages : 20;
}

ProfileSet AnswerSheetProfile() {
  const fg::GroundTruth blank = fg::RenderForm(fg::StandardLayout(0), {}).truth;
  ProfileSet set;
  set.profiles.push_back(*ReadProfileText(fg::ProfileXml(blank, "answers", "", true), "answers"));
  set.ProfileCount = set.ActiveProfileCount = 1;
  return set;
}

// Marks read filled among the pencilled bubbles and among the smudged ones.
struct Tally {
  int fills = 0, fillsRead = 0, smudges = 0, smudgesRead = 0, unread = 0;

  void Count(const Expected<Page, PageError>& page, const ProfileSet& profiles,
             const fg::Page& drawn, const fg::ScanOptions& scan) {
    if (!page) {
      ++unread;
      return;
    }
    const PageReading reading = ReadPage(page->image, page->name, profiles, ReadOptions{50});
    if (!reading.Classified()) {
      ++unread;
      return;
    }
    for (std::size_t i = 0; i < reading.marks.size(); ++i) {
      const bool filled = drawn.truth.bubbles[i].fill > 0;
      const bool smudged = scan.smudged.count(static_cast<int>(i)) != 0;
      fills += filled ? 1 : 0;
      fillsRead += filled && reading.marks[i].Checked ? 1 : 0;
      smudges += smudged ? 1 : 0;
      smudgesRead += smudged && reading.marks[i].Checked ? 1 : 0;
    }
  }
  void Report(benchmark::State& state, const std::string& prefix) const {
    state.counters[prefix + "fill"] = fills > 0 ? 1.0 * fillsRead / fills : 0.0;
    state.counters[prefix + "smudge"] = smudges > 0 ? 1.0 * smudgesRead / smudges : 0.0;
    state.counters[prefix + "unread"] = unread;
  }
};

void BM_PencilDarkness(benchmark::State& state) {
  const double darkness = static_cast<double>(state.range(0)) / 100.0;
  const ProfileSet profiles = AnswerSheetProfile();
  const fg::FormLayout layout = fg::StandardLayout(0);
  const Folder folder;
  Tally automatic;
  Tally fixed;
  for (auto _ : state) {
    for (int number = 1; number <= PagesPerCase(); ++number) {
      fg::RenderOptions render;
      render.seed = fg::MixSeed(static_cast<std::uint64_t>(state.range(0)),
                                static_cast<std::uint64_t>(number));
      render.filled = fg::RandomFills(layout.bubbles.size(), 0.2, render.seed);
      fg::ScanOptions scan;
      scan.paper = static_cast<double>(state.range(1));
      scan.pencil = scan.smudge = darkness;
      scan.smudged =
          fg::RandomSmudges(layout.bubbles.size(), render.filled, 0.1, fg::MixSeed(render.seed, 9));
      scan.texture = scan.bleed = true;
      scan.falloff = 0.3;
      scan.blur = 1;
      const fg::Page drawn = fg::ScanForm(layout, render, scan);
      const std::string path = folder.path() + "/page.jpg";
      fg::SavePage(drawn.bitmap.get(), path);
      LoadOptions options;
      options.threshold = InkThreshold::Auto();
      automatic.Count(LoadPage(path, options), profiles, drawn, scan);
      options.threshold = InkThreshold::Fixed(kClassicInkLevel);
      fixed.Count(LoadPage(path, options), profiles, drawn, scan);
    }
  }
  automatic.Report(state, "auto_");
  fixed.Report(state, "l128_");
}
BENCHMARK(BM_PencilDarkness)
    ->ArgNames({"darkness%", "paper"})
    ->ArgsProduct({benchmark::CreateDenseRange(25, 70, 5), {232, 250}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace markwise
