/*
 * Compares RingProfile::Fits against PlainRingProfileFits on random pages of outlined circles and
 * loose specks. An InkGrid and a PlainGrid are both built from the same page, and for each largest
 * radius one RingProfile is made and asked about the radii up to two below it. Fits is checked
 * both with and without a square taken once per centre from SquareAround, so both paths must agree
 * with the plain answer.
 */
#include "engine/analysis/ring_profile.h"

#include <gtest/gtest.h>

#include <random>

#include "engine/drawn_shapes.h"
#include "engine/plain_detection.h"

namespace markwise {
namespace {

// Circles of all sizes with inner marks and outer ink, and loose specks, so
// that every test of the profile passes and fails somewhere.
BilevelImage RingsAndSpecks(std::mt19937& rng, std::int32_t width, std::int32_t height) {
  BilevelImage page = BilevelImage::Blank(width, height);
  std::uniform_int_distribution<std::int32_t> cx(-5, width + 5), cy(-5, height + 5), r(2, 32),
      extra(0, 5);
  for (int i = 0; i < 12; ++i) {
    const std::int32_t x = cx(rng), y = cy(rng), radius = r(rng);
    // The outline is one to three pixels thick, since `extra % 3` adds 0, 1 or 2 to the radius.
    Outline(page, x, y, radius, radius + extra(rng) % 3);
    // Each call to `extra` is a fresh draw, so about one circle in six gets an inner ring and,
    // independently, about one in six an outer one.
    if (extra(rng) == 0) Outline(page, x, y, radius - 4, radius - 2);
    if (extra(rng) == 1) Outline(page, x, y, radius + 2, radius + 2 + extra(rng));
  }
  std::bernoulli_distribution speck(0.03);
  for (std::int32_t y = 0; y < height; ++y) {
    // Specks run out to gridWidth, not width, so bits past the page width are set as well.
    for (std::int32_t x = 0; x < page.gridWidth; ++x) {
      if (speck(rng)) page.SetInk(x, y, true);
    }
  }
  return page;
}

TEST(RingProfileTest, MatchesThePlainRingCountsEverywhere) {
  std::mt19937 rng(2718);
  std::int64_t fits = 0, misses = 0;
  for (int round = 0; round < 6; ++round) {
    const BilevelImage page = RingsAndSpecks(rng, 90 + 7 * round, 80 + 5 * round);
    const InkGrid grid(page);
    const PlainGrid plain(page);
    for (const std::int32_t largest : {3, 9, 15, 25, 28, 33}) {
      const RingProfile profile(largest);
      // Centres anywhere, a third of them within reach of an edge.
      std::uniform_int_distribution<std::int32_t> x(0, page.width - 1), y(0, page.height - 1),
          edge(0, largest + 4);
      for (int probe = 0; probe < 100; ++probe) {
        std::int32_t cx = x(rng), cy = y(rng);
        // Probes 0, 3, 6… pin x within largest + 4 of the left edge on even probes and of the
        // right edge on odd ones; probes 1, 4, 7… do the same for y; the rest stay random.
        if (probe % 3 == 0) cx = probe % 2 == 0 ? edge(rng) : page.width - 1 - edge(rng);
        if (probe % 3 == 1) cy = probe % 2 == 0 ? edge(rng) : page.height - 1 - edge(rng);
        const auto square = profile.SquareAround(grid, cx, cy);
        for (std::int32_t r = largest - 2; r <= largest; ++r) {
          const bool expected = PlainRingProfileFits(plain, cx, cy, r);
          ASSERT_EQ(profile.Fits(grid, cx, cy, r), expected) << cx << "," << cy << " r " << r;
          ASSERT_EQ(profile.Fits(grid, cx, cy, r, square), expected)
              << cx << "," << cy << " r " << r;
          (expected ? fits : misses) += 1;
        }
      }
    }
  }
  // Six rounds of six radii, 100 probes and three radii give 10800 comparisons; both counts must
  // exceed 1000 so the pages really exercise both outcomes.
  EXPECT_GT(fits, 1000) << fits;
  EXPECT_GT(misses, 1000) << misses;
}

}  // namespace
}  // namespace markwise
