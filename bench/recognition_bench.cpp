// Recognition of one letter page at 300 dpi against five active profiles of
// about 200 bubbles (classification, refinement, reading and the result
// file), next to what loading that page from a Group 4 TIFF costs.

#include <FreeImage.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "decode/freeimage_bitmap.h"
#include "engine/analysis/bilevel_image.h"
#include "engine/analysis/fit_check.h"
#include "engine/analysis/form_classification.h"
#include "engine/analysis/mark_reading.h"
#include "engine/analysis/profile.h"
#include "engine/analysis/shift_refinement.h"
#include "engine/formats/form_result.h"
#include "engine/pipeline/page_reading.h"

namespace markwise {
namespace {

// US-letter at 300 dpi is 8.5 × 300 = 2550 by 11 × 300 = 3300 pixels, and every bubble has radius
// 14.
constexpr int kWidth = 2550, kHeight = 3300, kDpi = 300, kRadius = 14;
// Index 2 is Form3, the 12 × 17 layout with 204 bubbles. The other four layouts give 200 bubbles
// each.
constexpr std::size_t kPrinted = 2;  // the profile whose form is on the page

// columns × rows is the bubble grid, (left, top) is the first bubble's centre, and dx, dy are the
// steps between columns and rows.
struct Layout {
  int columns, rows, left, top, dx, dy;
};

// Five forms whose answer areas overlap on the sheet, as forms of one
// organisation tend to.
const Layout kLayouts[5] = {{10, 20, 300, 500, 200, 130},
                            {8, 25, 350, 450, 240, 105},
                            {12, 17, 250, 600, 170, 150},
                            {5, 40, 400, 400, 120, 70},
                            {20, 10, 200, 700, 110, 220}};

// Bubbles are pushed row by row, named Q<row>_<column> from 1. T grows upward from the page's
// bottom edge, because PrintedPage draws at row kHeight − T.
Profile MakeProfile(int number, const Layout& layout) {
  Profile profile;
  profile.Name = "Form" + std::to_string(number);
  profile.Active = true;
  profile.DPI_X = profile.DPI_Y = kDpi;
  for (int row = 0; row < layout.rows; ++row) {
    for (int col = 0; col < layout.columns; ++col) {
      OmrBubble bubble;
      bubble.Name = "Q" + std::to_string(row + 1) + "_" + std::to_string(col + 1);
      // The largest coordinates, 200 + 19 × 110 = 2290 for L and 400 + 39 × 70 = 3130 for T, fit
      // in int16.
      bubble.L = static_cast<std::int16_t>(layout.left + col * layout.dx);
      bubble.T = static_cast<std::int16_t>(layout.top + row * layout.dy);
      bubble.R = kRadius;
      // RingLengthOf receives the whole bubble, so this call must stay after L, T and R are set.
      bubble.RingLength = RingLengthOf(bubble);
      profile.Verariz.push_back(bubble);
    }
  }
  profile.Count = static_cast<std::int16_t>(profile.Verariz.size());
  return profile;
}

// All five profiles are active, and both counts are set to match.
ProfileSet Profiles() {
  ProfileSet set;
  for (int i = 0; i < 5; ++i) set.profiles.push_back(MakeProfile(i + 1, kLayouts[i]));
  set.ProfileCount = set.ActiveProfileCount = 5;
  return set;
}

// Clipping here lets shapes overrun the page edge without writing outside the bitmap.
void Ink(BilevelImage& page, int x, int y) {
  if (x >= 0 && y >= 0 && x < page.width && y < page.height) page.SetInk(x, y, true);
}

// A pixel is inked when its distance d from the centre satisfies inner ≤ d < outer, and reach
// covers outer plus one pixel. With inner 13.5 and outer 15.5 this draws a two-pixel ring; with
// inner 0 it draws a solid disc.
void Disc(BilevelImage& page, int cx, int cy, double inner, double outer) {
  const int reach = static_cast<int>(outer) + 1;
  for (int y = cy - reach; y <= cy + reach; ++y) {
    for (int x = cx - reach; x <= cx + reach; ++x) {
      const double d = std::hypot(x - cx, y - cy);
      if (d >= inner && d < outer) Ink(page, x, y);
    }
  }
}

void Bar(BilevelImage& page, int x0, int y0, int w, int h) {
  for (int y = y0; y < y0 + h; ++y) {
    for (int x = x0; x < x0 + w; ++x) Ink(page, x, y);
  }
}

// Rough glyphs: a few strokes per character cell.
void Text(BilevelImage& page, std::mt19937& random, int x, int y, int characters) {
  // Each character cell is 22 pixels wide and gets 2–4 strokes, each one of three kinds: a 3 × 26
  // vertical bar, an 18 × 3 horizontal bar, or a 10 × 3 bar at mid-height.
  std::uniform_int_distribution<int> strokes(2, 4), kind(0, 2), offset(0, 14);
  for (int c = 0; c < characters; ++c, x += 22) {
    for (int s = strokes(random); s > 0; --s) {
      switch (kind(random)) {
        case 0:
          Bar(page, x + offset(random), y, 3, 26);
          break;
        case 1:
          Bar(page, x, y + offset(random), 18, 3);
          break;
        default:
          Bar(page, x + offset(random) / 2, y + 10, 10, 3);
      }
    }
  }
}

// A letter glyph small enough to sit inside a bubble, as on answer sheets.
void Letter(BilevelImage& page, std::mt19937& random, int cx, int cy) {
  // The left stem is always drawn. The other three bars each depend on their own draw, so a letter
  // has between one and three of them.
  std::uniform_int_distribution<int> kind(0, 2);
  Bar(page, cx - 4, cy - 6, 2, 13);
  if (kind(random) != 0) Bar(page, cx - 4, cy + 5, 9, 2);
  if (kind(random) != 1) Bar(page, cx - 4, cy - 1, 7, 2);
  if (kind(random) != 2) Bar(page, cx + 3, cy - 6, 2, 13);
}

// Scanner dirt: single dots and a few specks.
void Speckle(BilevelImage& page, std::mt19937& random) {
  // The dirt is 4000 single pixels plus 150 specks with sides of 1 to 3 pixels, spread uniformly
  // over the sheet.
  std::uniform_int_distribution<int> x(0, kWidth - 1), y(0, kHeight - 1), size(1, 3);
  for (int i = 0; i < 4000; ++i) Ink(page, x(random), y(random));
  for (int i = 0; i < 150; ++i) Bar(page, x(random), y(random), size(random), size(random));
}

// These values double as the benchmark's first argument.
enum PageKind { kClean = 0, kScanned = 1 };

// The printed form of one profile, one bubble in five filled in, moved by
// (dx, dy) grid pixels. Clean: bubbles, a title block, row numbers and two
// rules. Scanned adds a paragraph of instructions, letters in the bubbles
// and scanner dirt, as a real answer sheet shows.
BilevelImage PrintedPage(const Profile& profile, PageKind kind, int dx, int dy) {
  BilevelImage page = BilevelImage::Blank(kWidth, kHeight, kDpi, kDpi);
  // Every page starts from seed 7, so a shifted page carries the same glyphs and dirt as its
  // unshifted twin, only moved.
  std::mt19937 random(7);
  const int lines = kind == kScanned ? 20 : 6;
  for (int line = 0; line < lines; ++line) {
    Text(page, random, 250 + dx, kHeight - 120 - line * 34 + dy, kind == kScanned ? 90 : 70);
  }
  Bar(page, 150 + dx, 250 + dy, kWidth - 300, 3);
  Bar(page, 150 + dx, kHeight - 400 + dy, kWidth - 300, 3);
  std::int16_t lastRow = -1;
  for (std::size_t j = 0; j < profile.Verariz.size(); ++j) {
    const OmrBubble& b = profile.Verariz[j];
    // Profile T counts up from the bottom, while image rows count down, hence kHeight − T. For
    // example, Form3's first bubble, at L 250 and T 600, is drawn at (250, 2700).
    const int cx = b.L + dx, cy = kHeight - b.T + dy;
    Disc(page, cx, cy, kRadius - 0.5, kRadius + 1.5);
    if (kind == kScanned) Letter(page, random, cx, cy);
    // The solid disc covers the ring and any letter inside. For Form3 this fills indices 3, 8, …,
    // 203: 41 of its 204 bubbles.
    if (j % 5 == 3) Disc(page, cx, cy, 0, kRadius + 1);
    // Bubbles are in row order, so T changes exactly at each new row. The two-character row number
    // goes 90 pixels left of that row's first bubble.
    if (b.T != lastRow) {
      Text(page, random, cx - 90, cy - 13, 2);
      lastRow = b.T;
    }
  }
  if (kind == kScanned) Speckle(page, random);
  return page;
}

// Writes the page as a Group 4 TIFF, ink black.
std::string SaveAsGroup4(const BilevelImage& page, const std::string& path) {
  InitialiseImageLibrary();
  FiBitmap bitmap(FreeImage_Allocate(page.width, page.height, 1));
  RGBQUAD* palette = FreeImage_GetPalette(bitmap.get());
  // Index 1 is black, so the copied ink bits show as black marks in the file.
  palette[0] = {255, 255, 255, 0};
  palette[1] = {0, 0, 0, 0};
  const auto pitch = static_cast<std::size_t>(page.pitch);
  for (int y = 0; y < page.height; ++y) {
    std::memcpy(FreeImage_GetScanLine(bitmap.get(), y),
                page.bits.data() + static_cast<std::size_t>(y) * pitch, pitch);
  }
  // 11811 dots per metre records 300 dpi in the file.
  FreeImage_SetDotsPerMeterX(bitmap.get(), 11811);
  FreeImage_SetDotsPerMeterY(bitmap.get(), 11811);
  SaveGroup4Tiff(bitmap.get(), path);
  return path;
}

// The process id in the name keeps concurrent runs apart. main removes the folder after all
// benchmarks have run.
std::string BenchFolder() {
  const auto folder = std::filesystem::temp_directory_path() /
                      ("markwise-recognition-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  return folder.string();
}

const ProfileSet& TheProfiles() {
  static const ProfileSet set = Profiles();
  return set;
}

const BilevelImage& Page(std::int64_t kind, std::int64_t shift) {
  // All four pages are rendered on the first call, whichever one is asked for.
  static const BilevelImage pages[2][2] = {
      {PrintedPage(TheProfiles().profiles[kPrinted], kClean, 0, 0),
       PrintedPage(TheProfiles().profiles[kPrinted], kClean, 20, -20)},
      {PrintedPage(TheProfiles().profiles[kPrinted], kScanned, 0, 0),
       PrintedPage(TheProfiles().profiles[kPrinted], kScanned, 20, -20)}};
  // Any kind other than kScanned selects the clean page, and any nonzero shift selects the page
  // moved by (20, −20).
  return pages[kind == kScanned ? 1 : 0][shift == 0 ? 0 : 1];
}

const std::string& Folder() {
  static const std::string folder = BenchFolder();
  return folder;
}

// Arguments: page kind (0 clean, 1 scanned), shift in pixels (0 or 20).
void PageArguments(benchmark::internal::Benchmark* bench) {
  bench->ArgNames({"scanned", "shift"});
  for (int kind : {kClean, kScanned}) {
    for (int shift : {0, 20}) bench->Args({kind, shift});
  }
}

void BM_LoadGroup4Page(benchmark::State& state) {
  // Only unshifted pages are loaded here; shifting would not change the decode. The file is
  // rewritten whenever a case is set up.
  const std::string path = SaveAsGroup4(Page(state.range(0), 0), Folder() + "/page.tif");
  for (auto _ : state) {
    FiBitmap bitmap = LoadBitmapAs(path, FIF_TIFF);
    BilevelImage page = BilevelFromBitmap(bitmap.get());
    benchmark::DoNotOptimize(page.bits.data());
  }
  // The file size shows how much the text and dirt of the scanned page add to the Group 4 file.
  state.counters["kB"] = static_cast<double>(std::filesystem::file_size(path)) / 1000.0;
}
BENCHMARK(BM_LoadGroup4Page)
    ->ArgName("scanned")
    ->Arg(kClean)
    ->Arg(kScanned)
    ->Unit(benchmark::kMillisecond);

// Classification, refinement, reading and the result file: one page's work
// after loading.
void BM_RecognisePage(benchmark::State& state) {
  const BilevelImage& page = Page(state.range(0), state.range(1));
  const ProfileSet& profiles = TheProfiles();
  const std::string target = Folder() + "/page.xml";
  PageReading reading;
  std::size_t checked = 0;
  for (auto _ : state) {
    reading = ReadPage(page, "page.tif", profiles, ReadOptions{50});
    // An unclassified page still costs the reading time, but it skips the result file and leaves
    // checked at its last value.
    if (!reading.Classified()) continue;
    const Profile& profile =
        profiles.profiles[static_cast<std::size_t>(reading.classification.winner)];
    const FormResult result =
        FormResultOf(profile, "page.tif", reading.WinnerMatch(), reading.marks);
    if (!WriteFormResult(target, result)) state.SkipWithError("result file not written");
    // checked is reset each pass, so the counter reports the last iteration alone, like winner and
    // confidence below.
    checked = 0;
    for (const ReadMark& m : reading.marks) checked += m.Checked ? 1 : 0;
  }
  // This counter shows whether index 2, the printed profile, won.
  state.counters["winner"] = reading.classification.winner;
  state.counters["checked"] = static_cast<double>(checked);
  if (reading.Classified()) state.counters["confidence"] = reading.WinnerMatch().confidence;
}
BENCHMARK(BM_RecognisePage)->Apply(PageArguments)->Unit(benchmark::kMillisecond);

// The parts on their own.
void BM_ClassifyPage(benchmark::State& state) {
  const BilevelImage& page = Page(state.range(0), state.range(1));
  std::vector<ProfileMatch> matches;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ClassifyPage(page, "p", TheProfiles(), matches).winner);
  }
}
BENCHMARK(BM_ClassifyPage)->Apply(PageArguments)->Unit(benchmark::kMillisecond);

void BM_RefineAndReadMarks(benchmark::State& state) {
  const BilevelImage& page = Page(state.range(0), state.range(1));
  const Profile& profile = TheProfiles().profiles[kPrinted];
  std::vector<ProfileMatch> matches;
  // Classification runs once, outside the timed loop. Here matches is indexed by profile.
  ClassifyPage(page, "p", TheProfiles(), matches);
  for (auto _ : state) {
    // RefineShifts changes the match it is given, so each pass copies the unrefined match and
    // times the same work.
    ProfileMatch match = matches[kPrinted];
    RefineShifts(page, profile, match);
    benchmark::DoNotOptimize(ReadMarks(page, profile, match, 50));
  }
}
BENCHMARK(BM_RefineAndReadMarks)->Apply(PageArguments)->Unit(benchmark::kMillisecond);

// The check that every bubble of the winner fits the page after refinement.
void BM_CheckFit(benchmark::State& state) {
  const BilevelImage& page = Page(state.range(0), state.range(1));
  const Profile& profile = TheProfiles().profiles[kPrinted];
  std::vector<ProfileMatch> matches;
  ClassifyPage(page, "p", TheProfiles(), matches);
  ProfileMatch match = matches[kPrinted];
  RefineShifts(page, profile, match);
  FitCheck fit;
  for (auto _ : state) {
    // The fit is checked against the shifts that refinement wrote into the match.
    fit = CheckFit(page, profile, match.verariZhifts);
    benchmark::DoNotOptimize(fit.found);
  }
  state.counters["found"] = fit.found;
  state.counters["passed"] = fit.passed ? 1 : 0;
}
BENCHMARK(BM_CheckFit)->Apply(PageArguments)->Unit(benchmark::kMillisecond);

void BM_WriteFormResult(benchmark::State& state) {
  const Profile& profile = TheProfiles().profiles[kPrinted];
  // The marks come from a default ProfileMatch and serve only as content to write. Only the write
  // itself is timed.
  const std::vector<ReadMark> marks = ReadMarks(Page(kClean, 0), profile, ProfileMatch{}, 50);
  const FormResult result = FormResultOf(profile, "page.tif", ProfileMatch{}, marks);
  const std::string target = Folder() + "/result.xml";
  for (auto _ : state) benchmark::DoNotOptimize(WriteFormResult(target, result));
}
BENCHMARK(BM_WriteFormResult)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace markwise

// A custom main replaces the library's default one so that the shared folder can be removed after
// every benchmark has finished.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // If no benchmark used the folder, Folder() creates it here just before it is removed.
  std::filesystem::remove_all(markwise::Folder());
  return 0;
}
