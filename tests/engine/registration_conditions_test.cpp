// Pages that lie far from the profile's places: shifted, tilted, printed at
// another scale or fed turned, drawn by the form generator, read against the
// four standard forms at once.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/formats/profile_file.h"
#include "engine/pipeline/page_loading.h"
#include "engine/pipeline/page_reading.h"
#include "formgen/form_generator.h"
#include "formgen/form_layout.h"
#include "formgen/grey_scan.h"
#include "formgen/seeded_random.h"
#include "formgen/truth_profile.h"
#include "generated_page.h"
#include "scratch_folder.h"

namespace markwise {
namespace {

namespace fg = formgen;

constexpr int kDpi = 200;

// The standard forms, each profile made from its blank at kDpi.
const ProfileSet& StandardForms() {
  static const ProfileSet set = fg::StandardProfiles(kDpi);
  return set;
}

// The standard layout printed shifted by (dx, dy) at kDpi, a share of its
// bubbles filled.
fg::RenderOptions Shifted(int layout, int dx, int dy, double share, std::uint64_t seed) {
  fg::RenderOptions render;
  render.dpi = kDpi;
  render.shiftX = dx;
  render.shiftY = dy;
  render.filled = fg::RandomFills(fg::StandardLayout(layout).bubbles.size(), share, seed);
  return render;
}

// The layout scanned in grey, saved as a JPEG and loaded as a run loads it.
Expected<Page, PageError> LoadScan(const fg::FormLayout& layout, const fg::RenderOptions& render,
                                   const fg::ScanOptions& scan) {
  const fg::Page drawn = fg::ScanForm(layout, render, scan);
  const ScratchFolder folder;
  const std::string path = folder.File("scan.jpg");
  EXPECT_TRUE(fg::SavePage(drawn.bitmap.get(), path));
  LoadOptions options;
  options.threshold = InkThreshold::Auto();
  return LoadPage(path, options);
}

// Scanned in grey with texture, light fall-off and blur; bleed-through if asked.
Expected<Page, PageError> LoadScan(const fg::FormLayout& layout, const fg::RenderOptions& render,
                                   bool bleed) {
  fg::ScanOptions scan;
  scan.texture = true;
  scan.bleed = bleed;
  scan.falloff = 0.3;
  scan.blur = 1;
  return LoadScan(layout, render, scan);
}

struct Condition {
  const char* name;
  int layout;
  int shiftX = 0, shiftY = 0;  // pixels right and down
  double tilt = 0;
  double scaleX = 1, scaleY = 1;
  int turn = 0;
  bool grey = false;  // scanned in grey with texture, light fall-off, blur, bleed
};

std::ostream& operator<<(std::ostream& out, const Condition& c) {
  return out << c.name << " on layout " << c.layout;
}

class FarPlacement : public ::testing::TestWithParam<Condition> {};

// Classified as its own form, read in its own orientation, every bubble as
// the generator filled it.
TEST_P(FarPlacement, IsClassifiedAsItsFormAndReadWithoutABubbleError) {
  const Condition& c = GetParam();
  const fg::FormLayout layout = fg::StandardLayout(c.layout);
  fg::RenderOptions render;
  render.dpi = kDpi;
  render.seed = fg::MixSeed(71, static_cast<std::uint64_t>(c.layout * 100 + c.turn + c.shiftX));
  render.filled = fg::RandomFills(layout.bubbles.size(), 0.25, render.seed);
  render.shiftX = c.shiftX;
  render.shiftY = c.shiftY;
  render.warp = {c.tilt, c.scaleX, c.scaleY, c.turn};
  BilevelImage image;
  if (c.grey) {
    Expected<Page, PageError> page = LoadScan(layout, render, /*bleed=*/true);
    ASSERT_TRUE(page.ok()) << page.error().LogLine("scan.jpg");
    image = std::move(page->image);
  } else {
    image = BilevelOf(fg::RenderForm(layout, render));
  }

  const PageReading reading = ReadPage(image, "page.tif", StandardForms(), ReadOptions{50});

  ASSERT_TRUE(reading.Classified()) << reading.classification.verdict;
  EXPECT_EQ(reading.classification.winner, c.layout) << reading.classification.verdict;
  EXPECT_EQ(reading.rotation, c.turn) << reading.placement;
  EXPECT_GT(reading.WinnerMatch().confidence, 50) << reading.classification.verdict;
  ASSERT_EQ(reading.marks.size(), layout.bubbles.size());
  int wrong = 0;
  for (std::size_t i = 0; i < reading.marks.size(); ++i) {
    const bool filled = render.filled.count(static_cast<int>(i)) != 0;
    if (reading.marks[i].Checked != filled) ++wrong;
  }
  EXPECT_EQ(wrong, 0) << reading.placement;
  // Found where it is, the form fits: nothing for the operator to look into.
  EXPECT_FALSE(reading.FitFailed()) << (reading.notes.empty() ? "" : reading.notes.front());
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, FarPlacement,
    ::testing::Values(
        Condition{"shift 40", 0, 40, -40}, Condition{"shift 100", 2, -100, 100},
        Condition{"shift 300", 0, 100, -300}, Condition{"shift 300", 2, 300, 100},
        Condition{"tilt 2.5", 0, 0, 0, 2.5}, Condition{"tilt -5", 2, 0, 0, -5},
        Condition{"tilt 5, shift 300", 0, 60, -300, 5},
        Condition{"tilt -5, shift 300", 1, -300, 100, -5},
        Condition{"turn 90", 0, 0, 0, 0, 1, 1, 90}, Condition{"turn 180", 2, 0, 0, 0, 1, 1, 180},
        Condition{"turn 270", 1, 0, 0, 0, 1, 1, 270}, Condition{"scale 0.9", 2, 0, 0, 0, 0.9, 0.9},
        Condition{"scale 1.1", 0, 0, 0, 0, 1.1, 1.1},
        Condition{"scale 1.08, turn 270", 2, 0, 0, 0, 1.08, 1.08, 270},
        Condition{"scale 1.03 x 0.97", 1, 0, 0, 0, 1.03, 0.97},
        Condition{"scale 0.9, turn 180", 0, 0, 0, 0, 0.9, 0.9, 180},
        // One block of bubbles, sampled down a single column.
        Condition{"scale 0.94, tilt 1.5, shift 200", 3, -200, 150, 1.5, 0.94, 0.94},
        Condition{"grey, shift 300", 2, 80, -300, 0, 1, 1, 0, true},
        Condition{"grey, tilt 5, turn 90", 0, 0, 0, 5, 1, 1, 90, true},
        Condition{"grey, scale 0.95 x 0.97, turn 270", 2, 30, 0, 0, 0.95, 0.97, 270, true}));

// A profile whose bubbles are a part of another form's fits that form's page
// as well as its own: the form that places more of the page's bubbles wins,
// wherever the part is listed.
TEST(FarPlacement, TheWholeFormWinsOverAProfileOfItsPart) {
  const Profile& whole = StandardForms().profiles.front();
  Profile part = whole;
  part.Name = "part";
  part.Verariz.resize(50);
  part.Count = 50;
  ProfileSet set;
  set.profiles = {part, whole};
  set.ProfileCount = set.ActiveProfileCount = 2;
  const fg::RenderOptions render = Shifted(0, 250, -200, 0.25, 3);
  const BilevelImage image = BilevelOf(fg::RenderForm(fg::StandardLayout(0), render));
  const PageReading reading = ReadPage(image, "page.tif", set, ReadOptions{50});
  ASSERT_TRUE(reading.Classified()) << reading.classification.verdict;
  EXPECT_EQ(reading.classification.winner, 1) << reading.classification.verdict;
}

// A page read against the profile an operator chose for it: its own form is
// found and read as a run reads it, even far off its places; another form's
// profile is read where its bubbles would lie and marked as not fitting.
TEST(ReadPageAgainst, ReadsItsOwnFormAndMarksAnotherAsNotFitting) {
  const fg::RenderOptions render = Shifted(1, -150, 120, 0.3, 8);
  const BilevelImage image = BilevelOf(fg::RenderForm(fg::StandardLayout(1), render));
  const ProfileSet& forms = StandardForms();

  const ProfileReading own = ReadPageAgainst(image, "page.tif", forms.profiles[1], {50});
  EXPECT_EQ(own.check, "");
  ASSERT_EQ(own.marks.size(), fg::StandardLayout(1).bubbles.size());
  for (std::size_t i = 0; i < own.marks.size(); ++i) {
    EXPECT_EQ(own.marks[i].Checked, render.filled.count(static_cast<int>(i)) != 0) << i;
  }

  const ProfileReading other = ReadPageAgainst(image, "page.tif", forms.profiles[2], {50});
  EXPECT_EQ(other.check, "fit");
  EXPECT_EQ(other.marks.size(), forms.profiles[2].Verariz.size());
}

// A form of evenly spaced rows fits nearly as well a row off, where only the
// end rows miss: such a placement is moved on to where every bubble is. This
// sheet, fed turned, was read a row off with a quarter of its bubbles wrong.
TEST(FarPlacement, IsNotReadARowOff) {
  const fg::FormLayout layout = fg::StandardLayout(1);
  fg::RenderOptions render;
  render.dpi = kDpi;
  render.seed = 8008;
  render.filled = fg::RandomFills(layout.bubbles.size(), 0.3, fg::MixSeed(render.seed, 0));
  render.shiftX = 65;
  render.shiftY = -136;
  render.warp = {-0.92, 1, 1, 270};
  fg::ScanOptions scan;
  scan.falloff = 0.08;
  const ScratchFolder folder;
  const std::string path = folder.File("scan.jpg");
  ASSERT_TRUE(fg::SavePage(fg::ScanForm(layout, render, scan).bitmap.get(), path));
  LoadOptions options;
  options.threshold = InkThreshold::Auto();
  const Expected<Page, PageError> page = LoadPage(path, options);
  ASSERT_TRUE(page.ok());
  const PageReading reading = ReadPage(page->image, "page.jpg", StandardForms(), {50});
  ASSERT_TRUE(reading.Classified()) << reading.classification.verdict;
  EXPECT_EQ(reading.classification.winner, 1);
  int wrong = 0;
  for (std::size_t i = 0; i < reading.marks.size(); ++i) {
    if (reading.marks[i].Checked != (render.filled.count(static_cast<int>(i)) != 0)) ++wrong;
  }
  EXPECT_EQ(wrong, 0) << reading.placement;
}

// Pages once refused or read wrongly without a flag, as the generator made
// them: at 150 dpi a ring is a pixel or two wide and a form's labels lie a
// bubble's step before its first column; a form of even rows shifted by
// about a row step was found by the plain search a row off, all but one row
// of its bubbles on rings; a form whose bubbles fit turned half round was.
// A page scanned finer than its profiles was read right but marked as not
// fitting.
struct OnceMisreadCase {
  const char* name;
  int dpi;
  int layout;
  int shiftX, shiftY;
  double scaleX, scaleY;
  double noise;
  std::uint64_t seed;
  bool bleed = false;  // scanned in grey on textured paper, the back showing through
  double tilt = 0;
  int profileDpi = 0;  // the profiles' resolution where it is not the page's
  int turn = 0;
};

std::ostream& operator<<(std::ostream& out, const OnceMisreadCase& c) {
  return out << c.name;
}

class OnceMisread : public ::testing::TestWithParam<OnceMisreadCase> {};

TEST_P(OnceMisread, IsReadWithoutABubbleError) {
  const OnceMisreadCase& c = GetParam();
  const ProfileSet forms = fg::StandardProfiles(c.profileDpi > 0 ? c.profileDpi : c.dpi);
  const fg::FormLayout layout = fg::StandardLayout(c.layout);
  fg::RenderOptions render;
  render.dpi = c.dpi;
  render.seed = c.seed;
  render.filled = fg::RandomFills(layout.bubbles.size(), 0.3, fg::MixSeed(c.seed, 0));
  render.shiftX = c.shiftX;
  render.shiftY = c.shiftY;
  render.noise = c.noise;
  render.warp = {c.tilt, c.scaleX, c.scaleY, c.turn};
  BilevelImage image;
  if (c.bleed) {
    fg::ScanOptions scan;
    scan.texture = scan.bleed = true;
    Expected<Page, PageError> page = LoadScan(layout, render, scan);
    ASSERT_TRUE(page.ok()) << page.error().LogLine("scan.jpg");
    image = std::move(page->image);
  } else {
    image = BilevelOf(fg::RenderForm(layout, render));
  }
  const PageReading reading = ReadPage(image, "page.tif", forms, ReadOptions{50});
  ASSERT_TRUE(reading.Classified()) << reading.classification.verdict;
  EXPECT_EQ(reading.classification.winner, c.layout);
  EXPECT_EQ(reading.rotation, c.turn) << reading.placement;
  int wrong = 0;
  for (std::size_t i = 0; i < reading.marks.size(); ++i) {
    if (reading.marks[i].Checked != (render.filled.count(static_cast<int>(i)) != 0)) ++wrong;
  }
  EXPECT_EQ(wrong, 0) << reading.placement;
  EXPECT_FALSE(reading.FitFailed()) << (reading.notes.empty() ? "" : reading.notes.front());
}

INSTANTIATE_TEST_SUITE_P(
    Pages, OnceMisread,
    ::testing::Values(
        OnceMisreadCase{"thin rings printed at 97 %", 150, 2, -88, -47, 0.969, 0.963, 0, 9007},
        OnceMisreadCase{"labels a column before the bubbles", 150, 3, 89, 85, 0.998, 0.985, 0.0005,
                        9214},
        OnceMisreadCase{"shifted a row step, 200 bubbles", 200, 0, 18, -57, 1, 1, 0.0007, 10406},
        OnceMisreadCase{"shifted a row step, 50 bubbles", 150, 3, 14, -90, 1, 1, 0.0027, 10218},
        // Rows that fit turned too, labels cut off at the edge, their
        // mirror image showing through from the back: once read upside down.
        OnceMisreadCase{"symmetric rows, the back showing through", 200, 1, -74, -36, 1.092, 1.070,
                        0, 10205, true},
        // Placed a column off, its labels as solid as filled bubbles with
        // paper on three sides.
        OnceMisreadCase{"labels a column before the bubbles, tilted", 150, 3, 78, -11, 0.964, 0.951,
                        0, 11031, false, 2.88},
        // All but two of its circles still placed a column off: the search
        // once stopped there, taking nearly every circle for every one.
        OnceMisreadCase{"50 bubbles, all but two circles placed a column off", 300, 3, 235, -97, 1,
                        1, 0.002, 134},
        // Two of its circles were placed only after a closer placement of the
        // others; the search once stopped before, and the page failed its fit.
        OnceMisreadCase{"turned, two circles placed late", 150, 1, 60, -134, 1.033, 1.039, 0, 3617,
                        false, -1.97, 0, 270},
        // Placed a row off, every circle found was placed too: the triple
        // after the first that placed them all found the form in place.
        OnceMisreadCase{"turned, every circle placed a row off too", 300, 1, -272, 113, 1.007,
                        0.991, 0, 2018, false, 0.07, 0, 90},
        // Read right but marked as not fitting: at twice the profiles'
        // resolution a filled bubble's rim reached into the band outside it.
        OnceMisreadCase{"600 dpi against 300 dpi profiles", 600, 2, 100, -50, 1, 1, 0, 3, false, 0,
                        300}));

// Sheets with no form on them, clean, tilted or scanned in grey, are
// refused by every form, whichever way the search goes.
struct EmptyCase {
  fg::EmptySheet sheet;
  double tilt = 0;
  bool grey = false;
};

std::ostream& operator<<(std::ostream& out, const EmptyCase& c) {
  return out << fg::EmptySheetLayout(c.sheet).name << (c.grey ? ", grey" : "") << ", tilt "
             << c.tilt;
}

class NothingToFind : public ::testing::TestWithParam<EmptyCase> {};

TEST_P(NothingToFind, IsUnclassified) {
  const EmptyCase& c = GetParam();
  fg::RenderOptions render;
  render.dpi = kDpi;
  render.noise = 0.001;
  render.warp.tilt = c.tilt;
  BilevelImage image;
  if (c.grey) {
    Expected<Page, PageError> page = LoadScan(fg::EmptySheetLayout(c.sheet), render, false);
    // A grey sheet without ink is put aside as the back of a sheet: refused too.
    if (!page.ok() && c.sheet == fg::EmptySheet::kBlank) {
      EXPECT_EQ(page.error().kind, PageErrorKind::Blank);
      return;
    }
    ASSERT_TRUE(page.ok()) << page.error().LogLine("scan.jpg");
    image = std::move(page->image);
  } else {
    image = BilevelOf(fg::RenderForm(fg::EmptySheetLayout(c.sheet), render));
  }
  const PageReading reading = ReadPage(image, "page.tif", StandardForms(), ReadOptions{50});
  EXPECT_FALSE(reading.Classified()) << reading.classification.verdict;
  EXPECT_TRUE(reading.marks.empty());
}

INSTANTIATE_TEST_SUITE_P(Sheets, NothingToFind,
                         ::testing::Values(EmptyCase{fg::EmptySheet::kBlank},
                                           EmptyCase{fg::EmptySheet::kBars},
                                           EmptyCase{fg::EmptySheet::kBlack},
                                           EmptyCase{fg::EmptySheet::kBars, 3},
                                           EmptyCase{fg::EmptySheet::kBlack, -2},
                                           EmptyCase{fg::EmptySheet::kBars, 0, true},
                                           EmptyCase{fg::EmptySheet::kBlank, 1, true}));

// A page within the old search window reads as before: no placement is made.
TEST(FarPlacement, AStraightPageIsReadByThePlainSearchAlone) {
  const fg::RenderOptions render = Shifted(1, 12, -9, 0.3, 5);
  const BilevelImage image = BilevelOf(fg::RenderForm(fg::StandardLayout(1), render));
  const PageReading reading = ReadPage(image, "page.tif", StandardForms(), ReadOptions{50});
  ASSERT_TRUE(reading.Classified());
  EXPECT_EQ(reading.classification.winner, 1);
  EXPECT_EQ(reading.rotation, 0);
  EXPECT_TRUE(reading.placement.empty());
  EXPECT_EQ(reading.WinnerMatch().confidence, 100);
}

}  // namespace
}  // namespace markwise
