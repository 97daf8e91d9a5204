#include "engine/analysis/grid_steps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <utility>

#include "engine/analysis/form_classification.h"

namespace markwise {

std::vector<PlanePoint> FormPoints(const Profile& profile) {
  std::vector<PlanePoint> points;
  const std::int32_t usable = UsableBubbleCount(profile);
  for (std::int32_t j = 0; j < usable; ++j) {
    const OmrBubble& bubble = profile.Verariz[static_cast<std::size_t>(j)];
    points.push_back({static_cast<double>(bubble.L), -static_cast<double>(bubble.T)});
  }
  return points;
}

namespace {

// Steps within 45 degrees of each other run the same way: a row's step
// that rounds to 67 one time and 68 the next is one step.
bool SameWay(PlanePoint a, PlanePoint b) {
  const double dot = a.x * b.x + a.y * b.y;
  return 2.0 * dot * dot >= (a.x * a.x + a.y * a.y) * (b.x * b.x + b.y * b.y);
}

// The form's bubbles in column order, so that a bubble's neighbours are
// looked for near it and not across the whole form.
class ByColumn {
 public:
  explicit ByColumn(const std::vector<PlanePoint>& form) : form_(form), order_(form.size()) {
    for (std::size_t j = 0; j < order_.size(); ++j) order_[j] = j;
    std::stable_sort(order_.begin(), order_.end(),
                     [&](std::size_t a, std::size_t b) { return form[a].x < form[b].x; });
    place_.resize(order_.size());
    for (std::size_t k = 0; k < order_.size(); ++k) place_[order_[k]] = k;
  }

  // The step from bubble i to its nearest neighbour, or to the nearest that
  // does not lie the way of `across` when one is given; nothing for a lone
  // bubble. Of neighbours equally near, the first in the form's order.
  std::optional<PlanePoint> NearestStep(std::size_t i, std::optional<PlanePoint> across) const {
    double best = std::numeric_limits<double>::max();
    std::size_t bestIndex = 0;
    std::optional<PlanePoint> step;
    const auto consider = [&](std::size_t j) {
      const PlanePoint d{form_[j].x - form_[i].x, form_[j].y - form_[i].y};
      const double d2 = d.x * d.x + d.y * d.y;
      if (j == i || d2 <= 0 || d2 > best || (d2 == best && j > bestIndex)) return;
      if (across && SameWay(d, *across)) return;
      best = d2;
      bestIndex = j;
      step = d;
    };
    // Outward from the bubble's column on both sides, until the columns lie
    // farther off than the nearest found.
    const std::size_t at = place_[i];
    for (std::size_t k = at + 1; k < order_.size(); ++k) {
      const double dx = form_[order_[k]].x - form_[i].x;
      if (dx * dx > best) break;
      consider(order_[k]);
    }
    for (std::size_t k = at; k-- > 0;) {
      const double dx = form_[order_[k]].x - form_[i].x;
      if (dx * dx > best) break;
      consider(order_[k]);
    }
    // One sign for a step and its opposite.
    if (step && (step->x < 0 || (step->x == 0 && step->y < 0))) {
      step = PlanePoint{-step->x, -step->y};
    }
    return step;
  }

 private:
  const std::vector<PlanePoint>& form_;
  std::vector<std::size_t> order_;
  std::vector<std::size_t> place_;
};

}  // namespace

std::vector<PlanePoint> GridSteps(const std::vector<PlanePoint>& form) {
  // Each bubble's nearest neighbour, and its nearest across that way: a
  // form's columns may lie closer than its rows, and both are steps.
  std::map<std::pair<std::int64_t, std::int64_t>, std::int32_t> counts;
  const ByColumn columns(form);
  for (std::size_t i = 0; i < form.size(); ++i) {
    const std::optional<PlanePoint> step = columns.NearestStep(i, std::nullopt);
    if (!step) continue;
    ++counts[{std::llround(step->x), std::llround(step->y)}];
    if (const auto other = columns.NearestStep(i, step)) {
      ++counts[{std::llround(other->x), std::llround(other->y)}];
    }
  }
  std::vector<std::pair<std::int32_t, PlanePoint>> ranked;
  ranked.reserve(counts.size());
  for (const auto& [step, count] : counts) {
    ranked.push_back({count, {static_cast<double>(step.first), static_cast<double>(step.second)}});
  }
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  // The commonest step, and the commonest that runs another way.
  std::vector<PlanePoint> steps;
  for (const auto& [count, step] : ranked) {
    if (steps.size() == 2) break;
    if (steps.empty() || !SameWay(step, steps.front())) steps.push_back(step);
  }
  return steps;
}

}  // namespace markwise
