#include "engine/analysis/blank_page.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace markwise {
namespace {

// Ink in the row padding is not the page's: inverting a page sets it.
TEST(InkPixels, CountsThePageColumnsOnly) {
  BilevelImage page = BilevelImage::Blank(13, 3);
  for (std::uint8_t& byte : page.bits) byte = 0xFF;
  EXPECT_EQ(InkPixels(page), 13 * 3);
  page.SetInk(0, 0, false);
  page.SetInk(12, 2, false);
  EXPECT_EQ(InkPixels(page), 13 * 3 - 2);
  EXPECT_EQ(InkPixels(BilevelImage{}), 0);
}

struct BlankCase {
  std::int32_t inkPixels;
  bool blank;
};

class BlankPage : public ::testing::TestWithParam<BlankCase> {};

// A 1000 x 100 page is blank below a hundred ink pixels, one in a thousand.
TEST_P(BlankPage, HasFewerThanOneInkPixelInAThousand) {
  BilevelImage page = BilevelImage::Blank(1000, 100);
  for (std::int32_t i = 0; i < GetParam().inkPixels; ++i) page.SetInk(i % 1000, i / 1000, true);
  EXPECT_EQ(IsBlankPage(page), GetParam().blank);
}

INSTANTIATE_TEST_SUITE_P(Counts, BlankPage,
                         ::testing::Values(BlankCase{0, true}, BlankCase{99, true},
                                           BlankCase{100, false}, BlankCase{5000, false}));

}  // namespace
}  // namespace markwise
