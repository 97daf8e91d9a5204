// Grey scans as a scanner writes them, read through LoadPage and ReadPage
// with the automatic threshold: which pencil marks count as filled.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/formats/profile_file.h"
#include "engine/pipeline/page_loading.h"
#include "engine/pipeline/page_reading.h"
#include "formgen/form_layout.h"
#include "formgen/grey_scan.h"
#include "formgen/seeded_random.h"
#include "formgen/truth_profile.h"
#include "scratch_folder.h"

namespace markwise {
namespace {

namespace fg = formgen;

// The answer sheet's profile, every bubble where it is printed.
ProfileSet AnswerSheet() {
  const fg::GroundTruth blank = fg::RenderForm(fg::StandardLayout(0), {}).truth;
  ProfileSet set;
  set.profiles.push_back(*ReadProfileText(fg::ProfileXml(blank, "answers", "", true), "answers"));
  set.ProfileCount = set.ActiveProfileCount = 1;
  return set;
}

// A scan at 300 dpi with paper texture, 30 % less light toward a corner, a
// pixel of blur, the other side showing through, saved as a JPEG.
fg::ScanOptions Scanner() {
  fg::ScanOptions scan;
  scan.texture = scan.bleed = true;
  scan.falloff = 0.3;
  scan.blur = 1;
  return scan;
}

Expected<Page, PageError> LoadAutomatically(const fg::Page& drawn, const std::string& path) {
  EXPECT_TRUE(fg::SavePage(drawn.bitmap.get(), path));
  LoadOptions options;
  options.threshold = InkThreshold::Auto();
  return LoadPage(path, options);
}

struct DarknessCase {
  double darkness;
  bool filled;  // whether a pencilled bubble reads filled
};

std::ostream& operator<<(std::ostream& out, const DarknessCase& c) {
  return out << "darkness " << c.darkness;
}

class PencilDarkness : public ::testing::TestWithParam<DarknessCase> {};

// A fifth of the bubbles pencilled at the case's darkness, a fifth of the
// others smudged at 0.3, a mark left by an eraser: the pencil reads as the
// table says, every smudge and every empty bubble as empty.
TEST_P(PencilDarkness, ReadsFilledFromAboutHalfwayToThePrint) {
  const fg::FormLayout layout = fg::StandardLayout(0);
  fg::RenderOptions render;
  render.seed = fg::MixSeed(31, static_cast<std::uint64_t>(GetParam().darkness * 100));
  render.filled = fg::RandomFills(layout.bubbles.size(), 0.2, render.seed);
  fg::ScanOptions scan = Scanner();
  scan.pencil = GetParam().darkness;
  scan.smudge = 0.3;
  scan.smudged = fg::RandomSmudges(layout.bubbles.size(), render.filled, 0.2, render.seed + 1);
  ASSERT_FALSE(render.filled.empty());
  ASSERT_FALSE(scan.smudged.empty());
  const fg::Page drawn = fg::ScanForm(layout, render, scan);
  const ScratchFolder folder;
  const Expected<Page, PageError> page = LoadAutomatically(drawn, folder.File("scan.jpg"));
  ASSERT_TRUE(page.ok()) << page.error().LogLine("scan.jpg");

  const PageReading reading = ReadPage(page->image, page->name, AnswerSheet(), ReadOptions{50});

  ASSERT_TRUE(reading.Classified()) << reading.classification.verdict;
  EXPECT_FALSE(reading.FitFailed()) << reading.notes.front();
  ASSERT_EQ(reading.marks.size(), layout.bubbles.size());
  for (std::size_t i = 0; i < reading.marks.size(); ++i) {
    const bool pencilled = render.filled.count(static_cast<int>(i)) != 0;
    EXPECT_EQ(reading.marks[i].Checked, pencilled && GetParam().filled)
        << reading.marks[i].Name
        << (pencilled                                      ? " pencilled"
            : scan.smudged.count(static_cast<int>(i)) != 0 ? " smudged"
                                                           : " empty");
  }
}

// Between 0.3 and 0.45 lies the threshold, three eighths of the way from
// paper to print: marks there are read either way.
INSTANTIATE_TEST_SUITE_P(Table, PencilDarkness,
                         ::testing::Values(DarknessCase{0.25, false}, DarknessCase{0.30, false},
                                           DarknessCase{0.45, true}, DarknessCase{0.50, true},
                                           DarknessCase{0.55, true}, DarknessCase{0.60, true},
                                           DarknessCase{0.65, true}, DarknessCase{0.70, true}));

// The back of the sheet, only the front's print showing through, is blank;
// the front of the same sheet is a form.
TEST(GreyScan, TheBlankBackOfASheetIsBlankAndItsFrontIsRead) {
  const fg::FormLayout layout = fg::StandardLayout(0);
  fg::ScanOptions scan = Scanner();
  scan.side = fg::SheetSide::kBack;
  const ScratchFolder folder;
  const Expected<Page, PageError> back =
      LoadAutomatically(fg::ScanForm(layout, {}, scan), folder.File("back.jpg"));
  ASSERT_FALSE(back.ok());
  EXPECT_EQ(back.error().kind, PageErrorKind::Blank);

  scan.side = fg::SheetSide::kFront;
  const Expected<Page, PageError> front =
      LoadAutomatically(fg::ScanForm(layout, {}, scan), folder.File("front.jpg"));
  ASSERT_TRUE(front.ok()) << front.error().LogLine("front.jpg");
  EXPECT_TRUE(ReadPage(front->image, front->name, AnswerSheet(), ReadOptions{50}).Classified());
}

}  // namespace
}  // namespace markwise
