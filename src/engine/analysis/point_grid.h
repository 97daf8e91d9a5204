#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/analysis/affine_transform.h"
#include "engine/analysis/numeric.h"

namespace markwise {

// Points bucketed in square cells, for nearest-point queries.
class PointGrid {
 public:
  // Cells of `cell` pixels; the points are kept.
  PointGrid(std::vector<PlanePoint> points, double cell);

  const std::vector<PlanePoint>& Points() const { return points_; }

  // Calls visit(index, point) for every point within `reach` of p (and a few
  // more).
  template <typename Visit>
  void Near(PlanePoint p, double reach, Visit visit) const {
    if (points_.empty()) return;
    const std::int32_t cx0 = std::max(0, CellX(p.x - reach));
    const std::int32_t cx1 = std::min(columns_ - 1, CellX(p.x + reach));
    const std::int32_t cy0 = std::max(0, CellY(p.y - reach));
    const std::int32_t cy1 = std::min(rows_ - 1, CellY(p.y + reach));
    for (std::int32_t cy = cy0; cy <= cy1; ++cy) {
      for (std::int32_t cx = cx0; cx <= cx1; ++cx) {
        const std::size_t c = Cell(cx, cy);
        for (std::int32_t k = start_[c]; k < start_[c + 1]; ++k) {
          const Entry& entry = cells_[static_cast<std::size_t>(k)];
          visit(entry.index, entry.point);
        }
      }
    }
  }

  // The nearest point within `reach`, or -1; the lower index on a tie.
  std::int32_t Nearest(PlanePoint p, double reach, double& distance) const {
    std::int32_t best = -1;
    double best2 = reach * reach;
    Near(p, reach, [&](std::int32_t i, PlanePoint q) {
      const double d2 = (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y);
      if (d2 <= best2 && (best < 0 || d2 < best2 || i < best)) {
        best = i;
        best2 = d2;
      }
    });
    distance = best < 0 ? reach : std::sqrt(best2);
    return best;
  }

 private:
  std::int32_t CellX(double x) const { return CellOf((x - x0_) * perCell_, columns_); }
  std::int32_t CellY(double y) const { return CellOf((y - y0_) * perCell_, rows_); }
  // The cell of a place `cells` cells from the origin, -1 .. count. Any
  // rounding serves that rises with the place: a point within reach of a
  // query then lies in a cell the query visits.
  static std::int32_t CellOf(double cells, std::int32_t count) {
    if (!(cells >= 0)) return -1;
    return cells >= count ? count : static_cast<std::int32_t>(cells);
  }
  std::size_t Cell(std::int32_t cx, std::int32_t cy) const {
    return static_cast<std::size_t>(cy) * static_cast<std::size_t>(columns_) +
           static_cast<std::size_t>(cx);
  }

  std::vector<PlanePoint> points_;
  double perCell_;  // cells per pixel
  double x0_ = 0, y0_ = 0;
  std::int32_t columns_ = 1, rows_ = 1;
  // The points again, cell by cell, with their indices.
  struct Entry {
    PlanePoint point;
    std::int32_t index = 0;
  };
  std::vector<std::int32_t> start_;
  std::vector<Entry> cells_;
};

}  // namespace markwise
