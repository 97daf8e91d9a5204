#pragma once

#include <optional>
#include <vector>

namespace markwise {

// A point of the plane in real-valued pixels.
struct PlanePoint {
  double x = 0;
  double y = 0;
};

// p -> (a x + b y + c, d x + e y + f): where a form's places land on a page
// that is shifted, turned, tilted and printed at another scale.
struct AffineTransform {
  double a = 1, b = 0, c = 0;
  double d = 0, e = 1, f = 0;

  PlanePoint Apply(PlanePoint p) const { return {a * p.x + b * p.y + c, d * p.x + e * p.y + f}; }
  // This transform applied after `first`.
  AffineTransform After(const AffineTransform& first) const;
  // Angle of the image of the x axis, degrees counter-clockwise in (-180, 180].
  double AngleDegrees() const;
  // Lengths of the images of the unit x and y vectors.
  double ScaleX() const;
  double ScaleY() const;
  double Determinant() const { return a * e - b * d; }
};

// The rotation, uniform scale and shift that take p0 to q0 and p1 to q1;
// nothing when p0 and p1 coincide.
std::optional<AffineTransform> SimilarityFromPair(PlanePoint p0, PlanePoint p1, PlanePoint q0,
                                                  PlanePoint q1);

// The transform that takes from[i] to to[i] for three points; nothing when
// the three `from` points lie on one line.
std::optional<AffineTransform> AffineFromTriple(const PlanePoint (&from)[3],
                                                const PlanePoint (&to)[3]);

// The transform that takes `from` nearest to `to` in the least-squares
// sense; nothing with fewer than three pairs or all `from` on one line.
std::optional<AffineTransform> FitAffine(const std::vector<PlanePoint>& from,
                                         const std::vector<PlanePoint>& to);

}  // namespace markwise
