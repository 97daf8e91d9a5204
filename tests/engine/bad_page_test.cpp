// Damaged page files of kinds a scanner or a cut-off copy produces, loaded as
// the process run loads them: each is refused with the same log line and
// message, and the program goes on.
#include <gtest/gtest.h>

#include <string>

#include "engine/pipeline/page_loading.h"
#include "jpeg_bytes.h"
#include "page_fixtures.h"
#include "scratch_folder.h"

namespace markwise {
namespace {

constexpr const char* kNotBitmap = "Image not in bitmap format";

class BadPage : public ::testing::Test {
 protected:
  BadPage() : processIn(scratch.Folder("ProcessIn")) {}

  // Loads ProcessIn/name as the process run does.
  Expected<Page, PageError> Load(const std::string& name) const {
    LoadOptions options;
    options.name = name;
    return LoadPage(processIn + name, options);
  }
  // Refused with the line the run logs and the message the operator is shown.
  static void ExpectRefusedAsNoBitmap(const Expected<Page, PageError>& loaded,
                                      const std::string& name,
                                      const std::string& explanation = {}) {
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error().kind, PageErrorKind::NotBitmap);
    EXPECT_EQ(loaded.error().LogLine(name),
              name + ": " + kNotBitmap + (explanation.empty() ? "" : " (" + explanation + ")"));
    EXPECT_TRUE(loaded.error().TellsOperator());
    EXPECT_EQ(loaded.error().Message(), kNotBitmap);
  }

  ScratchFolder scratch;
  std::string processIn;
};

// 60000 x 60000 grey pixels would need 3.6 GB; the header alone decides.
TEST_F(BadPage, AJpegClaimingAHugePageIsRefused) {
  WriteBytes(processIn + "huge.jpg", JpegClaiming(60000, 60000));
  ExpectRefusedAsNoBitmap(
      Load("huge.jpg"), "huge.jpg",
      "the image is 60000 x 60000 pixels, more than the limit of 100 megapixels");
}

// The same header with a size that fits shows that the file itself decodes:
// the size alone is what refuses the huge one.
TEST_F(BadPage, TheSameJpegAtAModestSizeLoads) {
  WriteBytes(processIn + "small.jpg", JpegClaiming(64, 48));
  const Expected<Page, PageError> loaded = Load("small.jpg");
  ASSERT_TRUE(loaded.ok()) << loaded.error().LogLine("small.jpg");
  EXPECT_EQ(loaded->image.width, 64);
  EXPECT_EQ(loaded->image.height, 48);
}

// The JPEG and PCX decoders fill what a cut-off file lacks (grey, or ink) and
// at most warn; read as if it were whole, such a page gets made-up marks where
// the file ends (half of a page classified with confidence 80 has been seen).
// A decoder that asks for bytes past the end refuses it, as the other four
// formats refuse such a file themselves (see the page loading tests).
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
  WriteBytes(processIn + GetParam().name, whole.substr(0, whole.size() * 3 / 4));
  ExpectRefusedAsNoBitmap(Load(GetParam().name), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Formats, CutShortPage,
                         ::testing::Values(CutShortCase{"cut.jpg", WholeJpeg},
                                           CutShortCase{"cut.pcx", WholePcx}),
                         [](const ::testing::TestParamInfo<CutShortCase>& info) {
                           return std::string(info.param.name).substr(4);
                         });

}  // namespace
}  // namespace markwise
