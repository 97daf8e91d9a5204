/*
 * Checks GridSteps, which finds the two steps of a bubble grid, against a plain search written
 * here. For each point, the plain search takes the step to its nearest neighbour and the nearest
 * step across that one, then counts them by rounded value. It keeps the most common step and the
 * most common one not along it. One test traces a quiz block whose columns lie closer than its
 * rows; the other compares both searches on 300 generated forms.
 */
#include "engine/analysis/grid_steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace markwise {
namespace {

// True when the vectors lie within 45 degrees of one line, either way, because 2(a·b)² ≥ |a|²|b|²
// means cos² ≥ 1/2.
bool SameWay(PlanePoint a, PlanePoint b) {
  const double dot = a.x * b.x + a.y * b.y;
  return 2.0 * dot * dot >= (a.x * a.x + a.y * a.y) * (b.x * b.x + b.y * b.y);
}

// Every other bubble looked at, the first of equally near ones kept.
std::optional<PlanePoint> PlainNearestStep(const std::vector<PlanePoint>& form, std::size_t i,
                                           std::optional<PlanePoint> across) {
  double best = std::numeric_limits<double>::max();
  std::optional<PlanePoint> step;
  for (std::size_t j = 0; j < form.size(); ++j) {
    const PlanePoint d{form[j].x - form[i].x, form[j].y - form[i].y};
    const double d2 = d.x * d.x + d.y * d.y;
    // Skips the point itself, points at the same place, and points no nearer than the best so far,
    // so ties keep the first. When across is given, it also skips points along it.
    if (j == i || d2 <= 0 || d2 >= best || (across && SameWay(d, *across))) continue;
    best = d2;
    step = d;
  }
  // Turns the step so x is positive, or y is positive when x is 0, so a step and its opposite
  // count alike.
  if (step && (step->x < 0 || (step->x == 0 && step->y < 0))) step = PlanePoint{-step->x, -step->y};
  return step;
}

std::vector<PlanePoint> PlainGridSteps(const std::vector<PlanePoint>& form) {
  std::map<std::pair<std::int64_t, std::int64_t>, std::int32_t> counts;
  for (std::size_t i = 0; i < form.size(); ++i) {
    const auto step = PlainNearestStep(form, i, std::nullopt);
    if (!step) continue;
    // Rounds to whole pixels, so jittered steps of 67.4 and 66.8 both count as 67.
    ++counts[{std::llround(step->x), std::llround(step->y)}];
    if (const auto other = PlainNearestStep(form, i, step)) {
      ++counts[{std::llround(other->x), std::llround(other->y)}];
    }
  }
  std::vector<std::pair<std::int32_t, PlanePoint>> ranked;
  for (const auto& [step, count] : counts) {
    ranked.push_back({count, {static_cast<double>(step.first), static_cast<double>(step.second)}});
  }
  // The stable sort keeps the map's order, by x then y, among equal counts.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<PlanePoint> steps;
  for (const auto& [count, step] : ranked) {
    if (steps.size() == 2) break;
    // Keeps at most two steps: the most common, then the most common one not within 45 degrees of
    // it.
    if (steps.empty() || !SameWay(step, steps.front())) steps.push_back(step);
  }
  return steps;
}

void ExpectSteps(const std::vector<PlanePoint>& got, const std::vector<PlanePoint>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(got[k].x, want[k].x) << k;
    EXPECT_EQ(got[k].y, want[k].y) << k;
  }
}

// A quiz block: five columns 67 or 68 apart, rows 75 apart. The columns lie
// closer, and the row is a step all the same.
TEST(GridSteps, TheRowStepWhereColumnsLieCloser) {
  // Traced: each row's nearest steps are 68, 67, 67 (the tie at 435 goes to 368, listed first), 67
  // and 68, and every point's across step is 75. So 75 counts 50, 67 counts 30 and 68 counts 20.
  std::vector<PlanePoint> form;
  for (int row = 0; row < 10; ++row) {
    for (const int x : {300, 368, 435, 502, 570}) form.push_back({double(x), -450.0 - 75 * row});
  }
  std::vector<std::pair<double, double>> steps;
  for (const PlanePoint step : GridSteps(form)) steps.push_back({step.x, step.y});
  std::sort(steps.begin(), steps.end());
  EXPECT_EQ(steps, (std::vector<std::pair<double, double>>{{0, 75}, {67, 0}}));
}

// Grids of every shape, jittered, with strays and repeated places; and
// points at random: the column-ordered search gives the plain one's steps.
TEST(GridSteps, AgreesWithThePlainSearch) {
  std::mt19937 random(1312);
  for (int round = 0; round < 300; ++round) {
    std::vector<PlanePoint> form;
    // Every third round scatters 1 to 40 points at random; the other rounds build grids, jittered
    // by up to a pixel when round % 3 is 1.
    if (round % 3 == 2) {
      std::uniform_int_distribution<int> at(0, 400);
      const int count = 1 + round % 40;
      for (int k = 0; k < count; ++k) form.push_back({double(at(random)), double(-at(random))});
    } else {
      std::uniform_int_distribution<int> size(1, 12), spacing(20, 80), jitter(-1, 1);
      const int columns = size(random), rows = size(random);
      const int dx = spacing(random), dy = spacing(random);
      for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < columns; ++col) {
          form.push_back({double(100 + col * dx + (round % 3 == 1 ? jitter(random) : 0)),
                          double(-100 - row * dy + (round % 3 == 1 ? jitter(random) : 0))});
        }
      }
      // The repeated point checks that zero-length steps are skipped.
      if (!form.empty()) form.push_back(form.front());
      std::shuffle(form.begin(), form.end(), random);
    }
    SCOPED_TRACE(round);
    // ExpectSteps demands the same steps in the same order, exactly.
    ExpectSteps(GridSteps(form), PlainGridSteps(form));
  }
}

}  // namespace
}  // namespace markwise
