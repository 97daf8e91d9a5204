#include "engine/analysis/ring_count.h"

#include <gtest/gtest.h>

#include <random>

#include "engine/plain_counts.h"

namespace markwise {
namespace {

// A page of random ink; the fill bits beyond the width are random too, since
// the counts must never look at them.
BilevelImage RandomPage(std::mt19937& rng, std::int32_t width, std::int32_t height,
                        double density) {
  BilevelImage page = BilevelImage::Blank(width, height);
  std::bernoulli_distribution ink(density);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < page.gridWidth; ++x) page.SetInk(x, y, ink(rng));
  }
  return page;
}

TEST(RingCountTest, MatchesPlainCountOnRandomPages) {
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<std::int32_t> size(1, 140);
  std::uniform_real_distribution<double> density(0.05, 0.9);
  std::uniform_int_distribution<std::int32_t> radius(-3, 33);
  std::int64_t compared = 0;
  for (int pageNo = 0; pageNo < 60; ++pageNo) {
    const BilevelImage page = RandomPage(rng, size(rng), size(rng), density(rng));
    // Centres anywhere from well off the page to well past it, so that every
    // edge clips squares of odd and even sizes.
    std::uniform_int_distribution<std::int32_t> cx(-40, page.width + 40);
    std::uniform_int_distribution<std::int32_t> cy(-40, page.height + 40);
    for (int probe = 0; probe < 400; ++probe) {
      const std::int32_t x = cx(rng), y = cy(rng), r = radius(rng);
      ASSERT_EQ(RingCount(x, y, r, page), PlainCount(x, y, r, page, false))
          << "page " << page.width << "x" << page.height << " at " << x << "," << y << " r " << r;
      ASSERT_EQ(DiscCount(x, y, r, page), PlainCount(x, y, r, page, true))
          << "page " << page.width << "x" << page.height << " at " << x << "," << y << " r " << r;
      ++compared;
    }
  }
  EXPECT_EQ(compared, 60 * 400);
}

TEST(RingCountTest, MatchesPlainCountForEveryCentreOfASmallPage) {
  std::mt19937 rng(7);
  const BilevelImage page = RandomPage(rng, 45, 38, 0.5);
  for (std::int32_t r : {0, 1, 2, 5, 12, 14, 19, 25}) {
    for (std::int32_t y = -2; y < page.height + 2; ++y) {
      for (std::int32_t x = -2; x < page.width + 2; ++x) {
        ASSERT_EQ(RingCount(x, y, r, page), PlainCount(x, y, r, page, false)) << x << "," << y;
        ASSERT_EQ(DiscCount(x, y, r, page), PlainCount(x, y, r, page, true)) << x << "," << y;
      }
    }
  }
}

TEST(RingCountTest, LargeRadiiSpanSeveralWords) {
  std::mt19937 rng(99);
  const BilevelImage page = RandomPage(rng, 301, 300, 0.4);
  // Up to the radii past those worked out in advance.
  for (std::int32_t r : {28, 29, 31, 32, 40, 63, 64, 65, 100, 127, 128, 129}) {
    const std::int32_t x = 150, y = 149;
    EXPECT_EQ(RingCount(x, y, r, page), PlainCount(x, y, r, page, false)) << r;
    EXPECT_EQ(DiscCount(x, y, r, page), PlainCount(x, y, r, page, true)) << r;
  }
}

TEST(RingCountTest, RowInkMatchesAPixelByPixelCount) {
  std::mt19937 rng(31);
  for (const std::int32_t width : {1, 7, 8, 9, 63, 64, 65, 200}) {
    const BilevelImage page = RandomPage(rng, width, 3, 0.5);
    std::uniform_int_distribution<std::int32_t> column(0, width - 1), row(0, 2);
    for (int probe = 0; probe < 300; ++probe) {
      const std::int32_t y = row(rng), first = column(rng), last = column(rng);
      std::int32_t plain = 0;
      for (std::int32_t x = first; x <= last; ++x) plain += page.Ink(x, y) ? 1 : 0;
      ASSERT_EQ(RowInk(page, y, first, last), plain) << width << " " << first << ".." << last;
    }
  }
}

TEST(RingCountTest, FullPageGivesTheRingAndDiscSizes) {
  BilevelImage page = BilevelImage::Blank(80, 80);
  for (std::int32_t y = 0; y < 80; ++y) {
    for (std::int32_t x = 0; x < 80; ++x) page.SetInk(x, y, true);
  }
  // A circle of radius 14 has 88 outline pixels, the profile's RingLength.
  EXPECT_EQ(RingCount(40, 40, 14, page), 88);
  EXPECT_EQ(RingCount(40, 40, 0, page), 1);
  EXPECT_EQ(DiscCount(40, 40, 0, page), 1);
  // The discs that mark reading measures in blackened bubbles of radius 12 and 10.
  EXPECT_EQ(DiscCount(40, 40, 10, page), 349);
  EXPECT_EQ(DiscCount(40, 40, 8, page), 225);
}

TEST(RingCountTest, NegativeRadiusCountsNothing) {
  BilevelImage page = BilevelImage::Blank(20, 20);
  page.SetInk(10, 10, true);
  EXPECT_EQ(RingCount(10, 10, -1, page), 0);
  EXPECT_EQ(DiscCount(10, 10, -1, page), 0);
  EXPECT_EQ(DiscCount(10, 10, -2, page), 0);
}

TEST(RingCountTest, ClippedSquareMeasuresFromItsOwnMiddle) {
  // Centre in the corner: the square 0..3 x 0..3 has its middle at 1.5, so
  // offsets round to -2, 0, 0, 2 and the pixel (0, 0) is at distance 3.
  BilevelImage page = BilevelImage::Blank(40, 40);
  page.SetInk(0, 0, true);
  EXPECT_EQ(RingCount(0, 0, 3, page), 1);
  EXPECT_EQ(RingCount(0, 0, 0, page), 1);  // a square of one pixel
  EXPECT_EQ(RingCount(1, 1, 1, page), 1);  // not clipped: distance 1 from (1, 1)
  EXPECT_EQ(RingCount(1, 1, 3, page), 1);  // clipped to 0..4: distance 3 from (2, 2)
}

}  // namespace
}  // namespace markwise
