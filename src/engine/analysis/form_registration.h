#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/analysis/affine_transform.h"
#include "engine/analysis/point_grid.h"

namespace markwise {

// What a placement of a form on a page may be: any shift, a quarter turn
// (0, 90, 180 or 270 degrees) plus a tilt, and per axis a scale around the
// expected one.
struct RegistrationLimits {
  double expectedScale = 1;  // page pixels per form pixel from the resolutions
  double minScale = 0.86;    // of the expected scale, each axis on its own
  double maxScale = 1.14;
  double maxTilt = 6;           // degrees away from the nearest quarter turn
  double maxSkew = 3;           // degrees the axes' images lie away from square
  double maxAnisotropy = 0.08;  // |scale x / scale y - 1|
  double tolerance = 8;         // a form point matches a found point this close, page pixels
  std::int32_t minInliers = 3;  // placements matching fewer form points are of no use
};

// A placement and the form points it puts onto found points.
struct PointRegistration {
  AffineTransform transform;          // form point -> page point
  std::vector<std::int32_t> partner;  // per form point: the found point, or -1
  std::int32_t inliers = 0;
  double residual = 0;  // summed distance of the matched pairs

  // The quarter turn nearest to the transform's angle, 0 .. 270.
  std::int32_t QuarterTurn() const;
};

// True when the transform is a placement the limits allow.
bool WithinLimits(const AffineTransform& transform, const RegistrationLimits& limits);

// Matches every form point to the nearest found point within the tolerance
// of its image (a found point may serve several form points) and totals them.
PointRegistration ScorePlacement(const AffineTransform& transform,
                                 const std::vector<PlanePoint>& form,
                                 const std::vector<PlanePoint>& found,
                                 const RegistrationLimits& limits);

// The found points in the grid ScorePlacement looks them up in, made once
// for many placements scored against the same points.
PointGrid FoundPointGrid(const std::vector<PlanePoint>& found, const RegistrationLimits& limits);
PointRegistration ScorePlacement(const AffineTransform& transform,
                                 const std::vector<PlanePoint>& form, const PointGrid& found,
                                 const RegistrationLimits& limits);

// Least squares on the matched pairs, then matched again, twice; the result
// is kept only while it matches at least as many points within the limits.
PointRegistration Polish(PointRegistration start, const std::vector<PlanePoint>& form,
                         const std::vector<PlanePoint>& found, const RegistrationLimits& limits);

// Where the form points lie among the found points (circles found on the
// page, some missing, some foreign): the placement within the limits that
// matches the most form points, the least summed distance breaking a tie,
// polished. Hypotheses come from triples of form points spread over the form
// (an anchor, one at a quarter of the form's extent and one across from it)
// matched to found points in the ring and the window the limits leave for
// them, so that a page costs a few thousand placements, each scored in a
// grid of the found points. Nothing when no placement matches three points.
std::optional<PointRegistration> RegisterPoints(const std::vector<PlanePoint>& form,
                                                const std::vector<PlanePoint>& found,
                                                const RegistrationLimits& limits);

// The same search, keeping the best placement of each quarter turn: the
// placements found, polished, best first.
std::vector<PointRegistration> RegisterPointsPerTurn(const std::vector<PlanePoint>& form,
                                                     const std::vector<PlanePoint>& found,
                                                     const RegistrationLimits& limits);

}  // namespace markwise
