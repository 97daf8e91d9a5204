/*
 * Builds, combines and measures affine maps of the plane. After composes two maps, and the angle
 * and scales read where the map sends the unit axes. Three builders find a map from point pairs: a
 * similarity that fits two pairs exactly, an affine map that fits three pairs exactly, and a
 * least-squares fit for three or more pairs. Each builder returns nothing when its points do not
 * settle the map.
 */
#include "engine/analysis/affine_transform.h"

#include <cmath>

namespace markwise {

namespace {

constexpr double kPi = 3.14159265358979;

}  // namespace

AffineTransform AffineTransform::After(const AffineTransform& first) const {
  // The linear parts multiply as 2x2 matrices, and first's shift passes through this linear part
  // before this shift is added; e.g. first shifting by (1, 0), then scaling by 2, gives c = 2.
  return {a * first.a + b * first.d, a * first.b + b * first.e, a * first.c + b * first.f + c,
          d * first.a + e * first.d, d * first.b + e * first.e, d * first.c + e * first.f + f};
}

double AffineTransform::AngleDegrees() const {
  return std::atan2(d, a) * 180.0 / kPi;
}

double AffineTransform::ScaleX() const {
  return std::sqrt(a * a + d * d);
}

double AffineTransform::ScaleY() const {
  return std::sqrt(b * b + e * e);
}

std::optional<AffineTransform> SimilarityFromPair(PlanePoint p0, PlanePoint p1, PlanePoint q0,
                                                  PlanePoint q1) {
  const double px = p1.x - p0.x, py = p1.y - p0.y;
  const double qx = q1.x - q0.x, qy = q1.y - q0.y;
  const double length2 = px * px + py * py;
  // Negated so that a NaN length also returns nothing.
  if (!(length2 > 0)) return std::nullopt;
  // q = s R p as complex numbers: s R = q / p.
  const double cosine = (qx * px + qy * py) / length2;
  const double sine = (qy * px - qx * py) / length2;
  AffineTransform t{cosine, -sine, 0, sine, cosine, 0};
  const PlanePoint moved = t.Apply(p0);
  // The shift is fixed after the turn so that p0 lands on q0; p1 then lands on q1, since p1 - p0
  // maps to q1 - q0.
  t.c = q0.x - moved.x;
  t.f = q0.y - moved.y;
  return t;
}

std::optional<AffineTransform> AffineFromTriple(const PlanePoint (&from)[3],
                                                const PlanePoint (&to)[3]) {
  const double ux = from[1].x - from[0].x, uy = from[1].y - from[0].y;
  const double vx = from[2].x - from[0].x, vy = from[2].y - from[0].y;
  const double det = ux * vy - uy * vx;
  // Both sides grow with the square of the points' scale, so this test for a flat triangle does
  // not depend on size.
  if (!(std::abs(det) > 1e-9 * (ux * ux + uy * uy + vx * vx + vy * vy))) return std::nullopt;
  const double gx = to[1].x - to[0].x, gy = to[1].y - to[0].y;
  const double hx = to[2].x - to[0].x, hy = to[2].y - to[0].y;
  // [g h] = M [u v], so M = [g h] [u v]^-1.
  AffineTransform t;
  // Cramer's rule for the inverse of [u v].
  t.a = (gx * vy - hx * uy) / det;
  t.b = (hx * ux - gx * vx) / det;
  t.d = (gy * vy - hy * uy) / det;
  t.e = (hy * ux - gy * vx) / det;
  t.c = to[0].x - (t.a * from[0].x + t.b * from[0].y);
  t.f = to[0].y - (t.d * from[0].x + t.e * from[0].y);
  return t;
}

std::optional<AffineTransform> FitAffine(const std::vector<PlanePoint>& from,
                                         const std::vector<PlanePoint>& to) {
  const std::size_t n = from.size();
  if (n < 3 || to.size() != n) return std::nullopt;
  PlanePoint meanFrom, meanTo;
  for (std::size_t i = 0; i < n; ++i) {
    meanFrom = {meanFrom.x + from[i].x / static_cast<double>(n),
                meanFrom.y + from[i].y / static_cast<double>(n)};
    meanTo = {meanTo.x + to[i].x / static_cast<double>(n),
              meanTo.y + to[i].y / static_cast<double>(n)};
  }
  // Centring on the means leaves only the linear part to fit; the shift comes back from the means
  // at the end.
  double sxx = 0, sxy = 0, syy = 0, sxu = 0, syu = 0, sxv = 0, syv = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double x = from[i].x - meanFrom.x, y = from[i].y - meanFrom.y;
    const double u = to[i].x - meanTo.x, v = to[i].y - meanTo.y;
    sxx += x * x;
    sxy += x * y;
    syy += y * y;
    sxu += x * u;
    syu += y * u;
    sxv += x * v;
    syv += y * v;
  }
  const double det = sxx * syy - sxy * sxy;
  if (!(det > 1e-9 * (sxx + syy) * (sxx + syy))) return std::nullopt;
  AffineTransform t;
  // The normal equations for each output row, solved by Cramer's rule.
  t.a = (sxu * syy - syu * sxy) / det;
  t.b = (syu * sxx - sxu * sxy) / det;
  t.d = (sxv * syy - syv * sxy) / det;
  t.e = (syv * sxx - sxv * sxy) / det;
  t.c = meanTo.x - (t.a * meanFrom.x + t.b * meanFrom.y);
  t.f = meanTo.y - (t.d * meanFrom.x + t.e * meanFrom.y);
  return t;
}

}  // namespace markwise
