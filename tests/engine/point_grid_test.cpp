#include "engine/analysis/point_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace markwise {
namespace {

// Every point looked at: the nearest within reach, the lower index on a tie.
std::int32_t PlainNearest(const std::vector<PlanePoint>& points, PlanePoint p, double reach) {
  std::int32_t best = -1;
  double best2 = reach * reach;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double dx = p.x - points[i].x, dy = p.y - points[i].y;
    const double d2 = dx * dx + dy * dy;
    if (d2 < best2 || (d2 == best2 && best < 0)) {
      best = static_cast<std::int32_t>(i);
      best2 = d2;
    }
  }
  return best;
}

// Points on a coarse lattice, so that ties and points on cell borders are
// common, with queries on the page, beside it and far off it.
TEST(PointGridTest, NearestMatchesLookingAtEveryPoint) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> lattice(-20, 60), count(0, 40);
  std::uniform_real_distribution<double> query(-200, 400), reach(0.5, 30);
  for (int round = 0; round < 400; ++round) {
    std::vector<PlanePoint> points(static_cast<std::size_t>(count(rng)));
    for (PlanePoint& p : points) p = {5.0 * lattice(rng), 2.5 * lattice(rng)};
    const double tolerance = reach(rng);
    const PointGrid grid(points, 2 * tolerance);
    for (int q = 0; q < 50; ++q) {
      const PlanePoint p = q % 2 == 0 ? PlanePoint{query(rng), query(rng)}
                                      : PlanePoint{5.0 * lattice(rng), 2.5 * lattice(rng)};
      double distance = 0;
      const std::int32_t found = grid.Nearest(p, tolerance, distance);
      ASSERT_EQ(found, PlainNearest(points, p, tolerance))
          << "round " << round << " at " << p.x << "," << p.y;
      if (found >= 0) {
        const PlanePoint f = points[static_cast<std::size_t>(found)];
        EXPECT_DOUBLE_EQ(distance, std::hypot(p.x - f.x, p.y - f.y));
      }
    }
  }
}

TEST(PointGridTest, PlacesThatAreNoNumbersFindNothing) {
  const PointGrid grid({{0, 0}, {10, 10}}, 6);
  double distance = 0;
  EXPECT_EQ(grid.Nearest({std::nan(""), 0}, 3, distance), -1);
  EXPECT_EQ(grid.Nearest({1e300, -1e300}, 3, distance), -1);
  EXPECT_EQ(grid.Nearest({1, 1}, 3, distance), 0);
}

}  // namespace
}  // namespace markwise
