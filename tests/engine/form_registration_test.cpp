// Placing a form's points among the circles found on a page, against a plain
// search over every triple; the exact quarter turn and the halved page.
#include "engine/analysis/form_registration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "engine/analysis/affine_transform.h"
#include "engine/analysis/page_registration.h"
#include "engine/analysis/page_turn.h"

namespace markwise {
namespace {

constexpr double kPi = 3.14159265358979;

AffineTransform Placement(double turn, double tilt, double sx, double sy, double cx, double cy) {
  const double a = (turn + tilt) * kPi / 180;
  return {std::cos(a) * sx, -std::sin(a) * sy, cx, std::sin(a) * sx, std::cos(a) * sy, cy};
}

TEST(AffineTransform, FitAndTripleRecoverAnExactPlacement) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> coordinate(-500, 500);
  const AffineTransform truth = Placement(90, 3, 1.05, 0.98, 120, -40);
  std::vector<PlanePoint> from, to;
  for (int i = 0; i < 20; ++i) {
    from.push_back({coordinate(random), coordinate(random)});
    to.push_back(truth.Apply(from.back()));
  }
  const PlanePoint three[3] = {from[0], from[1], from[2]};
  const PlanePoint images[3] = {to[0], to[1], to[2]};
  for (const auto& fitted : {FitAffine(from, to), AffineFromTriple(three, images)}) {
    ASSERT_TRUE(fitted.has_value());
    for (const PlanePoint p : from) {
      EXPECT_NEAR(fitted->Apply(p).x, truth.Apply(p).x, 1e-6);
      EXPECT_NEAR(fitted->Apply(p).y, truth.Apply(p).y, 1e-6);
    }
  }
  const PlanePoint line[3] = {{0, 0}, {1, 1}, {2, 2}};
  EXPECT_FALSE(AffineFromTriple(line, images).has_value());
  EXPECT_FALSE(FitAffine({{0, 0}, {1, 1}, {3, 3}}, {{0, 0}, {1, 1}, {3, 3}}).has_value());
}

TEST(RegistrationLimits, AllowTurnsTiltAndScaleAndNothingElse) {
  const RegistrationLimits limits;
  EXPECT_TRUE(WithinLimits(Placement(0, 5, 1.1, 1.05, 300, 0), limits));
  EXPECT_TRUE(WithinLimits(Placement(270, -5, 0.9, 0.9, 0, 0), limits));
  EXPECT_FALSE(WithinLimits(Placement(0, 8, 1, 1, 0, 0), limits));
  EXPECT_FALSE(WithinLimits(Placement(0, 0, 1.2, 1.2, 0, 0), limits));
  EXPECT_FALSE(WithinLimits(Placement(0, 0, 1.1, 0.9, 0, 0), limits));  // too far apart
  const AffineTransform mirrored{-1, 0, 0, 0, 1, 0};
  EXPECT_FALSE(WithinLimits(mirrored, limits));
}

// Every triple of form points against every ordered triple of found points:
// the most matches, the least summed distance on a tie, then polished.
std::optional<PointRegistration> PlainRegistration(const std::vector<PlanePoint>& form,
                                                   const std::vector<PlanePoint>& found,
                                                   const RegistrationLimits& limits) {
  std::optional<PointRegistration> best;
  const std::size_t n = form.size(), m = found.size();
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      for (std::size_t k = j + 1; k < n; ++k) {
        const PlanePoint from[3] = {form[i], form[j], form[k]};
        for (std::size_t a = 0; a < m; ++a) {
          for (std::size_t b = 0; b < m; ++b) {
            for (std::size_t c = 0; c < m; ++c) {
              if (a == b || b == c || a == c) continue;
              const PlanePoint to[3] = {found[a], found[b], found[c]};
              const auto t = AffineFromTriple(from, to);
              if (!t || !WithinLimits(*t, limits)) continue;
              PointRegistration scored = ScorePlacement(*t, form, found, limits);
              if (scored.inliers < 3) continue;
              if (!best || scored.inliers > best->inliers ||
                  (scored.inliers == best->inliers && scored.residual < best->residual)) {
                best = scored;
              }
            }
          }
        }
      }
    }
  }
  if (!best) return best;
  return Polish(*best, form, found, limits);
}

// Each form point's partner is the nearest found point within the
// tolerance, the lower index on a tie, as a look at every found point finds
// it: found points on cell edges, stacked on one another and far apart.
TEST(ScorePlacement, PartnersAreTheNearestFoundPoints) {
  std::mt19937 random(97);
  std::uniform_real_distribution<double> coordinate(-50, 1500), unit(-1, 1);
  for (int round = 0; round < 40; ++round) {
    RegistrationLimits limits;
    limits.tolerance = 4 + 10 * (unit(random) + 1);
    std::vector<PlanePoint> found, form;
    for (int i = 0; i < 60; ++i) {
      PlanePoint p{coordinate(random), coordinate(random)};
      // On the edge of a grid cell (twice the tolerance) from the lowest place.
      if (i % 5 == 0) p.x = std::round(p.x / (2 * limits.tolerance)) * 2 * limits.tolerance;
      if (i % 7 == 0 && !found.empty()) p = found.back();
      found.push_back(p);
    }
    for (int i = 0; i < 80; ++i) {
      const PlanePoint near = found[static_cast<std::size_t>(i) % found.size()];
      form.push_back(i % 3 == 0 ? PlanePoint{coordinate(random) * 3, coordinate(random) * 3}
                                : PlanePoint{near.x + limits.tolerance * unit(random),
                                             near.y + limits.tolerance * unit(random)});
    }
    const PointRegistration scored = ScorePlacement({}, form, found, limits);
    std::int32_t inliers = 0;
    for (std::size_t i = 0; i < form.size(); ++i) {
      std::int32_t nearest = -1;
      double best = limits.tolerance * limits.tolerance;
      for (std::size_t k = 0; k < found.size(); ++k) {
        const double dx = form[i].x - found[k].x, dy = form[i].y - found[k].y;
        if (dx * dx + dy * dy < best || (nearest < 0 && dx * dx + dy * dy <= best)) {
          best = dx * dx + dy * dy;
          nearest = static_cast<std::int32_t>(k);
        }
      }
      ASSERT_EQ(scored.partner[i], nearest) << "round " << round << ", point " << i;
      inliers += nearest >= 0 ? 1 : 0;
    }
    EXPECT_EQ(scored.inliers, inliers);
  }
}

class RandomPlacement : public ::testing::TestWithParam<int> {};

// A form of nine points, a page with seven of them placed by a random turn,
// tilt, scale and shift, with a little noise, and four foreign circles: the
// fast search matches as many points as the plain one and places the form
// within a pixel of it.
TEST_P(RandomPlacement, MatchesThePlainSearch) {
  std::mt19937 random(static_cast<unsigned>(GetParam()));
  std::uniform_real_distribution<double> coordinate(0, 900);
  std::uniform_real_distribution<double> unit(-1, 1);
  std::vector<PlanePoint> form;
  while (form.size() < 9) {
    const PlanePoint p{coordinate(random), -coordinate(random)};
    bool apart = true;
    for (const PlanePoint q : form) apart = apart && std::hypot(p.x - q.x, p.y - q.y) > 60;
    if (apart) form.push_back(p);
  }
  const double turn = 90.0 * (GetParam() % 4);
  const AffineTransform truth =
      Placement(turn, 5 * unit(random), 1 + 0.08 * unit(random), 1 + 0.08 * unit(random),
                1200 + 300 * unit(random), 1200 + 300 * unit(random));
  RegistrationLimits limits;
  limits.maxAnisotropy = 0.2;
  std::vector<PlanePoint> found;
  for (std::size_t i = 2; i < form.size(); ++i) {
    const PlanePoint p = truth.Apply(form[i]);
    found.push_back({p.x + unit(random), p.y + unit(random)});
  }
  for (int i = 0; i < 4; ++i)
    found.push_back({2400 * (unit(random) + 1) / 2, 2400 * (unit(random) + 1) / 2});
  if (!WithinLimits(truth, limits)) GTEST_SKIP() << "drawn outside the limits";

  const auto fast = RegisterPoints(form, found, limits);
  const auto plain = PlainRegistration(form, found, limits);
  ASSERT_TRUE(plain.has_value());
  ASSERT_TRUE(fast.has_value());
  EXPECT_EQ(fast->inliers, plain->inliers);
  EXPECT_GE(fast->inliers, 7);
  EXPECT_EQ(fast->QuarterTurn(), static_cast<int>(turn));
  for (const PlanePoint p : form) {
    EXPECT_NEAR(fast->transform.Apply(p).x, plain->transform.Apply(p).x, 1.0);
    EXPECT_NEAR(fast->transform.Apply(p).y, plain->transform.Apply(p).y, 1.0);
    EXPECT_NEAR(fast->transform.Apply(p).x, truth.Apply(p).x, 2.0);
    EXPECT_NEAR(fast->transform.Apply(p).y, truth.Apply(p).y, 2.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomPlacement, ::testing::Range(1, 17));

TEST(RegisterPoints, NothingWithoutThreeMatches) {
  const std::vector<PlanePoint> form = {{0, 0}, {100, 0}, {0, -100}, {100, -100}};
  EXPECT_FALSE(RegisterPoints(form, {{10, 10}, {5000, 5000}}, {}).has_value());
}

BilevelImage RandomPage(std::int32_t width, std::int32_t height, unsigned seed) {
  BilevelImage page = BilevelImage::Blank(width, height, 300, 200);
  std::mt19937 random(seed);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) page.SetInk(x, y, random() % 3 == 0);
  }
  return page;
}

class QuarterTurn : public ::testing::TestWithParam<int> {};

// Pixel for pixel where TurnOfGrid puts it, and four turns give the page
// back: widths and heights on and off whole bytes and words, the turned
// page's rows whole 8-row strips or not.
TEST_P(QuarterTurn, MovesEveryPixelWhereTheTransformSays) {
  const int turn = GetParam();
  for (const auto [width, height] :
       {std::pair{45, 29}, std::pair{64, 16}, std::pair{8, 8}, std::pair{1, 1}, std::pair{97, 130},
        std::pair{33, 7}, std::pair{200, 3}, std::pair{203, 5}}) {
    const BilevelImage page =
        RandomPage(width, height, static_cast<unsigned>(width * 131 + height));
    const BilevelImage turned = TurnPage(page, turn);
    const AffineTransform move = TurnOfGrid(page.width, page.height, turn);
    ASSERT_EQ(turned.width * turned.height, page.width * page.height);
    if (turn % 180 != 0) EXPECT_EQ(turned.dpiX, page.dpiY);
    for (std::int32_t y = 0; y < page.height; ++y) {
      for (std::int32_t x = 0; x < page.width; ++x) {
        const PlanePoint to = move.Apply({static_cast<double>(x), static_cast<double>(y)});
        ASSERT_EQ(turned.Ink(static_cast<std::int32_t>(to.x), static_cast<std::int32_t>(to.y)),
                  page.Ink(x, y))
            << width << " x " << height << " at " << x << "," << y;
      }
    }
    BilevelImage back = page;
    for (int i = 0; i < 4; ++i) back = TurnPage(back, turn);
    EXPECT_EQ(back.bits, page.bits) << width << " x " << height;
  }
}

// Ink in a row's padding past the page's width is no pixel of the page and
// turns up nowhere.
TEST_P(QuarterTurn, LeavesOutWhatLiesPastTheWidth) {
  BilevelImage page = BilevelImage::Blank(21, 10);
  for (std::int32_t y = 0; y < page.height; ++y) {
    for (std::int32_t x = page.width; x < page.gridWidth; ++x) page.SetInk(x, y, true);
  }
  const BilevelImage turned = TurnPage(page, GetParam());
  EXPECT_TRUE(std::all_of(turned.bits.begin(), turned.bits.end(),
                          [](std::uint8_t byte) { return byte == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Turns, QuarterTurn, ::testing::Values(90, 180, 270));

// Mostly paper, as pages are: runs of white bytes with the odd ink pixel.
BilevelImage SparsePage(std::int32_t width, std::int32_t height, unsigned seed) {
  BilevelImage page = BilevelImage::Blank(width, height);
  std::mt19937 random(seed);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) page.SetInk(x, y, random() % 97 == 0);
  }
  return page;
}

// Every sample worked out on its own, as the tally is defined.
LabelInk PlainLabelSide(const BilevelImage& page, const std::vector<PlanePoint>& form,
                        std::int16_t formRadius, double reach, const AffineTransform& t) {
  const double step = std::max(2.0, 0.5 * formRadius);
  const auto inkAt = [&page](PlanePoint p) {
    return page.InkOrWhite(static_cast<std::int32_t>(std::floor(p.x + 0.5)),
                           static_cast<std::int32_t>(std::floor(p.y + 0.5)))
               ? 1
               : 0;
  };
  LabelInk ink;
  for (const PlanePoint p : form) {
    for (const double m : {-0.5 * formRadius, 0.0, 0.5 * formRadius}) {
      for (double k = 2.0 * formRadius; k <= reach; k += step) {
        const double along = t.b * (p.y + m), down = t.e * (p.y + m);
        const PlanePoint left{t.a * (p.x - k) + along + t.c, t.d * (p.x - k) + down + t.f};
        const PlanePoint right{t.a * (p.x + k) + along + t.c, t.d * (p.x + k) + down + t.f};
        ink.side += inkAt(left) - inkAt(right);
        ++ink.samples;
      }
    }
  }
  return ink;
}

// The tally looks at each place its bubbles' samples share once: the same
// figures as every sample on its own, for forms in rows (shared places) and
// scattered, placed anywhere on and off a page, turned and tilted.
TEST(LabelSide, CountsAsEverySampleOnItsOwn) {
  std::mt19937 random(5);
  std::uniform_int_distribution<int> column(0, 14), row(0, 9), radius(3, 14);
  std::uniform_real_distribution<double> angle(-6, 6), shift(-300, 900), scale(0.9, 1.1);
  for (int round = 0; round < 60; ++round) {
    const BilevelImage page = round % 2 == 0
                                  ? SparsePage(600 + round, 500, static_cast<unsigned>(round))
                                  : RandomPage(600 + round, 500, static_cast<unsigned>(round));
    const auto formRadius = static_cast<std::int16_t>(radius(random));
    std::vector<PlanePoint> form;
    for (int i = 0; i < 40; ++i) {
      // Half the rounds on a lattice of rows and columns, half anywhere.
      form.push_back(round % 2 == 0
                         ? PlanePoint{30.0 * column(random) + 7, -25.0 * row(random) - 3}
                         : PlanePoint{static_cast<double>(column(random) * 37 + row(random)),
                                      -static_cast<double>(row(random) * 41 + column(random))});
    }
    const double turn = 90.0 * (round % 4) + angle(random);
    const double c = std::cos(turn * 3.14159265358979 / 180) * scale(random);
    const double s = std::sin(turn * 3.14159265358979 / 180) * scale(random);
    const AffineTransform t{c, -s, shift(random), s, c, shift(random)};
    const double reach = round % 3 == 0 ? 300 : 40.0 * formRadius;
    const LabelInk fast = LabelSide(page, form, formRadius, reach, t);
    const LabelInk plain = PlainLabelSide(page, form, formRadius, reach, t);
    EXPECT_EQ(fast.side, plain.side) << "round " << round;
    EXPECT_EQ(fast.samples, plain.samples) << "round " << round;
  }
}

TEST(HalvePage, EachPixelIsInkWhereAnyOfItsFourIs) {
  for (unsigned seed = 1; seed <= 8; ++seed) {
    const auto width = 61 + static_cast<std::int32_t>(seed) * 37;
    const BilevelImage page =
        seed % 2 == 0 ? RandomPage(width, 41, seed) : SparsePage(width, 41, seed);
    const BilevelImage half = HalvePage(page);
    ASSERT_EQ(half.width, page.width / 2);
    ASSERT_EQ(half.height, page.height / 2);
    for (std::int32_t y = 0; y < half.height; ++y) {
      for (std::int32_t x = 0; x < half.width; ++x) {
        const bool any = page.Ink(2 * x, 2 * y) || page.Ink(2 * x + 1, 2 * y) ||
                         page.Ink(2 * x, 2 * y + 1) || page.Ink(2 * x + 1, 2 * y + 1);
        ASSERT_EQ(half.Ink(x, y), any) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace markwise
