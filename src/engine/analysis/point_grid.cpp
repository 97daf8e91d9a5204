/*
 * Lays out the cells that Near and Nearest search: the points' bounding box sets the origin and
 * the cell counts, then a counting sort stores each point with its index cell by cell, so entries
 * start_[c] up to start_[c+1] hold cell c.
 */
#include "engine/analysis/point_grid.h"

#include <utility>

namespace markwise {

PointGrid::PointGrid(std::vector<PlanePoint> points, double cell)
    : points_(std::move(points)), perCell_(1.0 / cell) {
  const std::vector<PlanePoint>& all = points_;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const PlanePoint p = all[i];
    // The first point seeds the box; with no points it stays at the origin and the grid is one
    // empty cell.
    if (i == 0) {
      x0 = x1 = p.x;
      y0 = y1 = p.y;
    }
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  x0_ = x0;
  y0_ = y0;
  // The points' own cells, worked out as CellX and CellY do.
  columns_ = static_cast<std::int32_t>((x1 - x0) * perCell_) + 1;
  rows_ = static_cast<std::int32_t>((y1 - y0) * perCell_) + 1;
  start_.assign(static_cast<std::size_t>(columns_ * rows_) + 1, 0);
  // Each count goes one slot further on, so the running sum below leaves start_[c] as the first
  // entry of cell c.
  for (const PlanePoint p : all) ++start_[Cell(CellX(p.x), CellY(p.y)) + 1];
  for (std::size_t i = 1; i < start_.size(); ++i) start_[i] += start_[i - 1];
  cells_.resize(all.size());
  std::vector<std::int32_t> next(start_.begin(), start_.end() - 1);
  for (std::size_t i = 0; i < all.size(); ++i) {
    const std::size_t c = Cell(CellX(all[i].x), CellY(all[i].y));
    cells_[static_cast<std::size_t>(next[c]++)] = {all[i], static_cast<std::int32_t>(i)};
  }
}

}  // namespace markwise
