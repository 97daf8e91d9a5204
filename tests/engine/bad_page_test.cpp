// Damaged page files of kinds a scanner or a cut-off copy produces, loaded as
// the process run loads them: each is refused with the same log line and
// message, and the program goes on.
#include <gtest/gtest.h>

#include <string>

#include "engine/pipeline/page_loading.h"
#include "jpeg_bytes.h"
#include "page_fixtures.h"
#include "recording_fakes.h"
#include "scratch_folder.h"

namespace markwise {
namespace {

constexpr const char* kNotBitmap = "Image not in bitmap format";

class BadPage : public ::testing::Test {
 protected:
  BadPage() : folders(WorkFoldersOf(scratch.path().string())) {
    scratch.Folder("ProcessIn");
    scratch.Folder("Temp");
  }

  // Loads ProcessIn/name as the process run does.
  bool Load(const std::string& name) {
    page.currentPageName = name;
    const PageLoadContext context{folders, false, log, status, prompt, view};
    return LoadScannedPage(page, "", context);
  }
  void ExpectRefusedAsNoBitmap(const std::string& name, const std::string& explanation = {}) {
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].message,
              name + ": " + kNotBitmap + (explanation.empty() ? "" : " (" + explanation + ")"));
    ASSERT_EQ(prompt.boxes.size(), 1u);
    EXPECT_EQ(prompt.boxes[0].text, kNotBitmap);
  }

  ScratchFolder scratch;
  WorkFolders folders;
  LoadedPage page;
  RecordingLog log;
  RecordingStatusBar status;
  ScriptedPrompt prompt;
  RecordingPageDisplay view;
};

// 60000 x 60000 grey pixels would need 3.6 GB; the header alone decides.
TEST_F(BadPage, AJpegClaimingAHugePageIsRefused) {
  WriteBytes(folders.ProcessIn + "huge.jpg", JpegClaiming(60000, 60000));
  EXPECT_FALSE(Load("huge.jpg"));
  ExpectRefusedAsNoBitmap("huge.jpg",
                          "the image is 60000 x 60000 pixels, more than the limit of 100 megapixels");
}

// The same header with a size that fits shows that the file itself decodes:
// the size alone is what refuses the huge one.
TEST_F(BadPage, TheSameJpegAtAModestSizeLoads) {
  WriteBytes(folders.ProcessIn + "small.jpg", JpegClaiming(64, 48));
  ASSERT_TRUE(Load("small.jpg")) << (log.lines.empty() ? "" : log.lines[0].message);
  EXPECT_EQ(page.image.width, 64);
  EXPECT_EQ(page.image.height, 48);
}

// The JPEG and PCX decoders fill what a cut-off file lacks (grey, or ink) and
// at most warn, so the page is read as if it were whole, with made-up marks
// where the file ends: half of a page classified with confidence 80 has been
// seen. To be enabled once the decoder's warnings refuse the page; the other
// four formats are refused already (see the page loader's tests).
struct CutShortCase {
  const char* name;
  std::string (*whole)(const ScratchFolder& scratch);
};

void PrintTo(const CutShortCase& c, std::ostream* out) {
  *out << c.name;
}

std::string WholeJpeg(const ScratchFolder& scratch) {
  const FiBitmap drawn =
      DrawPage({.width = 400, .height = 300, .bpp = 8}, [](int x, int) { return x % 16 < 8; });
  const std::string path = scratch.File("whole.jpg");
  EXPECT_TRUE(SaveAs(drawn.get(), FIF_JPEG, path));
  return ReadBytes(path);
}

std::string WholePcx(const ScratchFolder&) {
  return PcxBytes(400, 300, 1, [](int x, int y) { return (x + y) % 7 == 0; });
}

class CutShortPage : public BadPage, public ::testing::WithParamInterface<CutShortCase> {};

TEST_P(CutShortPage, IsRefused) {
  const std::string whole = GetParam().whole(scratch);
  WriteBytes(folders.ProcessIn + GetParam().name, whole.substr(0, whole.size() * 3 / 4));
  EXPECT_FALSE(Load(GetParam().name));
  ExpectRefusedAsNoBitmap(GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Formats, CutShortPage,
                         ::testing::Values(CutShortCase{"cut.jpg", WholeJpeg},
                                           CutShortCase{"cut.pcx", WholePcx}),
                         [](const ::testing::TestParamInfo<CutShortCase>& info) {
                           return std::string(info.param.name).substr(4);
                         });

}  // namespace
}  // namespace markwise
