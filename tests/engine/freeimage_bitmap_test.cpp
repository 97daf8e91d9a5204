/*
 * Tests three helpers of the bitmap decoding layer on small, built cases: whether a bitmap's pixel
 * buffer stays within the memory limit, what resolution a file states, and how a one-bit page is
 * inverted. The size cases are read from written BMP headers without pixels, so even the largest
 * takes no buffer. The resolution cases call the conversion directly. The inversion case draws a
 * page in each of three storages and compares it, pixel by pixel, with a clone taken before.
 */
#include "decode/freeimage_bitmap.h"

#include <gtest/gtest.h>

#include "page_fixtures.h"
#include "scratch_folder.h"

namespace markwise {
namespace {

struct SizeCase {
  unsigned width;
  unsigned height;
  int bpp;
  bool fits;
};

// Lets the test framework name a case by its dimensions; fits is left out, as the failed
// expectation already shows it.
std::ostream& operator<<(std::ostream& out, const SizeCase& c) {
  return out << c.width << " x " << c.height << " x " << c.bpp;
}

class FitsInMemoryTest : public ::testing::TestWithParam<SizeCase> {};

// Headers only: no pixel memory is taken, whatever the size.
TEST_P(FitsInMemoryTest, BoundsThePixelBuffer) {
  const SizeCase& c = GetParam();
  const ScratchFolder scratch;
  WriteBytes(scratch.File("header.bmp"), BmpHeaderBytes(c.width, c.height, c.bpp));
  // With no pixels loaded, FitsInMemory must judge from width, height and depth alone.
  const FiBitmap header = LoadBitmapAs(scratch.File("header.bmp"), FIF_BMP, FIF_LOAD_NOPIXELS);
  ASSERT_TRUE(header);
  // A matching width shows the loader read the header as written, so a wrong verdict can't come
  // from a misread file.
  ASSERT_EQ(FreeImage_GetWidth(header.get()), c.width);
  EXPECT_EQ(FitsInMemory(header.get()), c.fits);
}

// The cases put the limit at 1 GiB inclusive: 32768 by 32768 bytes is exactly 1,073,741,824 and
// fits, and one row more does not. At three bytes a pixel, 20000 by 20000 needs 1.2 billion and
// fails, while the A4 page needs about 104 million.
INSTANTIATE_TEST_SUITE_P(
    Sizes, FitsInMemoryTest,
    ::testing::Values(SizeCase{4960, 7016, 24, true},   // A4 at 600 dpi, colour
                      SizeCase{32768, 32768, 8, true},  // exactly 1 GiB
                      SizeCase{32768, 32769, 8, false}, SizeCase{20000, 20000, 24, false},
                      SizeCase{60000, 60000, 24, false},
                      SizeCase{100000000, 1, 24, false},  // rows too wide for the grid
                      SizeCase{1, 2000000000, 1, false}, SizeCase{1, 1, 1, true}));

struct DpiCase {
  unsigned dotsPerMetre;
  FREE_IMAGE_FORMAT format;
  int dpi;
};

std::ostream& operator<<(std::ostream& out, const DpiCase& c) {
  return out << c.dotsPerMetre << " in format " << c.format;
}

class StatedDpiTest : public ::testing::TestWithParam<DpiCase> {};

TEST_P(StatedDpiTest, RoundsAndTellsUnstatedFromStated) {
  EXPECT_EQ(StatedDpi(GetParam().dotsPerMetre, GetParam().format), GetParam().dpi);
}

// Dots per metre become rounded dots per inch, 11811 × 0.0254 = 299.9994 giving 300, and 0 stays
// 0. The format decides the rest: 2835 (72 dpi) counts as stated for TIFF and JPEG but reads 0 for
// PNG, and GIF reads 0 for both values tried.
INSTANTIATE_TEST_SUITE_P(Values, StatedDpiTest,
                         ::testing::Values(DpiCase{11811, FIF_TIFF, 300},
                                           DpiCase{7874, FIF_TIFF, 200},
                                           DpiCase{5905, FIF_BMP, 150},  // 149.987 rounds up
                                           DpiCase{0, FIF_TIFF, 0}, DpiCase{2835, FIF_TIFF, 72},
                                           DpiCase{2835, FIF_JPEG, 72}, DpiCase{2835, FIF_PNG, 0},
                                           DpiCase{11811, FIF_PNG, 300}, DpiCase{11811, FIF_GIF, 0},
                                           DpiCase{2835, FIF_GIF, 0}));

// Inverting turns the bits and swaps the two colours, so a viewer still
// shows the page as it was, whatever the two colours are.
TEST(InvertBilevelTest, TurnsBitsAndKeepsTheLook) {
  for (const Storage storage : {Storage::MinIsBlack, Storage::MinIsWhite, Storage::RedPalette}) {
    // One dark dot per row, at x = 2y, on an otherwise blank page.
    const InkPattern ink = [](int x, int y) { return x == 2 * y; };
    const FiBitmap page = DrawPage({.width = 13, .height = 5, .storage = storage}, ink);
    const FiBitmap before(FreeImage_Clone(page.get()));

    ASSERT_TRUE(InvertBilevel(page.get()));

    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 13; ++x) {
        BYTE was = 0;
        BYTE is = 0;
        FreeImage_GetPixelIndex(before.get(), static_cast<unsigned>(x), static_cast<unsigned>(y),
                                &was);
        FreeImage_GetPixelIndex(page.get(), static_cast<unsigned>(x), static_cast<unsigned>(y),
                                &is);
        // Every index must change while the page still looks the same, which holds only if the two
        // palette colours were swapped along with the bits.
        EXPECT_NE(was, is);
        EXPECT_EQ(LooksDark(page.get(), x, y), ink(x, y));
      }
    }
  }
}

}  // namespace
}  // namespace markwise
