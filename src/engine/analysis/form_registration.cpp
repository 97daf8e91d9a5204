#include "engine/analysis/form_registration.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "engine/analysis/numeric.h"
#include "engine/analysis/point_grid.h"

namespace markwise {

namespace {

constexpr double kPi = 3.14159265358979;

double Distance(PlanePoint p, PlanePoint q) {
  return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y));
}

// Stops early, with inliers -1, once fewer than `needed` matches are left
// within reach: most hypotheses are wrong and show it after a few points.
PointRegistration Score(const AffineTransform& transform, const std::vector<PlanePoint>& form,
                        const PointGrid& grid, double tolerance, std::int32_t needed = 0) {
  PointRegistration result;
  result.transform = transform;
  result.partner.assign(form.size(), -1);
  auto left = static_cast<std::int32_t>(form.size());
  for (std::size_t i = 0; i < form.size(); ++i, --left) {
    if (result.inliers + left < needed) {
      result.inliers = -1;
      return result;
    }
    double distance = 0;
    const std::int32_t k = grid.Nearest(transform.Apply(form[i]), tolerance, distance);
    if (k < 0) continue;
    result.partner[i] = k;
    ++result.inliers;
    result.residual += distance;
  }
  return result;
}

// Every k-th of the form's bubbles, about kSampled of them spread over the
// form; none for a form too small to sample.
constexpr std::size_t kSampled = 24;
std::vector<std::size_t> SpreadSample(std::size_t count) {
  std::vector<std::size_t> sample;
  if (count < 2 * kSampled) return sample;
  const std::size_t stride = count / kSampled;
  for (std::size_t i = stride / 2; i < count; i += stride) sample.push_back(i);
  return sample;
}

// Whether a placement could match `needed` of the form's bubbles, judged on
// the sample: one that places under half that share of it is dropped before
// the full score. Most placements tried are wrong and place almost none; a
// placement that holds its share everywhere but in the sample is no form.
bool SampleCanReach(const AffineTransform& transform, const std::vector<PlanePoint>& form,
                    const std::vector<std::size_t>& sample, const PointGrid& grid, double tolerance,
                    std::int32_t needed) {
  if (sample.empty()) return true;
  const auto reaches = [&](std::int64_t hits) {
    return 2 * hits * static_cast<std::int64_t>(form.size()) >=
           static_cast<std::int64_t>(needed) * static_cast<std::int64_t>(sample.size());
  };
  std::int64_t hits = 0;
  auto left = static_cast<std::int64_t>(sample.size());
  for (const std::size_t i : sample) {
    // Settled once even every point left could not bring it there.
    if (!reaches(hits + left)) return false;
    --left;
    double distance = 0;
    if (grid.Nearest(transform.Apply(form[i]), tolerance, distance) >= 0) ++hits;
  }
  return reaches(hits);
}

bool Better(const PointRegistration& a, const PointRegistration& b) {
  if (a.inliers != b.inliers) return a.inliers > b.inliers;
  return a.residual < b.residual;
}

PointRegistration PolishWith(PointRegistration start, const std::vector<PlanePoint>& form,
                             const std::vector<PlanePoint>& found, const PointGrid& grid,
                             const RegistrationLimits& limits) {
  for (int round = 0; round < 2; ++round) {
    std::vector<PlanePoint> from, to;
    for (std::size_t i = 0; i < form.size(); ++i) {
      if (start.partner[i] < 0) continue;
      from.push_back(form[i]);
      to.push_back(found[static_cast<std::size_t>(start.partner[i])]);
    }
    const std::optional<AffineTransform> fitted = FitAffine(from, to);
    if (!fitted || !WithinLimits(*fitted, limits)) break;
    PointRegistration next = Score(*fitted, form, grid, limits.tolerance);
    if (next.inliers < start.inliers) break;
    start = std::move(next);
  }
  return start;
}

// A form triple: the anchor, a point about a quarter of the form away, and
// one across the line between them (-1 when the form is a single line).
struct Triple {
  std::int32_t anchor = 0, far = 0, across = -1;
};

// The diagonal of the box around the form's points.
double FormExtent(const std::vector<PlanePoint>& form) {
  double x0 = form[0].x, x1 = x0, y0 = form[0].y, y1 = y0;
  for (const PlanePoint p : form) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return std::hypot(x1 - x0, y1 - y0);
}

std::vector<Triple> Triples(const std::vector<PlanePoint>& form, std::size_t count) {
  const double reach = 0.3 * FormExtent(form);
  std::vector<Triple> triples;
  const std::size_t n = form.size();
  const std::size_t anchors = std::min(count, n);
  for (std::size_t a = 0; a < anchors; ++a) {
    // Anchors spread through the form's order, which runs down the page.
    const std::size_t i = (a * n) / anchors + (n / anchors) / 2;
    const PlanePoint p = form[i];
    Triple triple{static_cast<std::int32_t>(i), -1, -1};
    double best = std::numeric_limits<double>::max();
    for (std::size_t j = 0; j < n; ++j) {
      const double miss = std::abs(Distance(p, form[j]) - reach);
      if (j != i && Distance(p, form[j]) > 0 && miss < best) {
        best = miss;
        triple.far = static_cast<std::int32_t>(j);
      }
    }
    if (triple.far < 0) continue;
    const PlanePoint q = form[static_cast<std::size_t>(triple.far)];
    const double length = Distance(p, q);
    const PlanePoint target{p.x - (q.y - p.y), p.y + (q.x - p.x)};
    best = std::numeric_limits<double>::max();
    for (std::size_t m = 0; m < n; ++m) {
      const PlanePoint r = form[m];
      const double off = std::abs((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x)) / length;
      if (off < 0.4 * length) continue;
      const double miss = Distance(r, target);
      if (miss < best) {
        best = miss;
        triple.across = static_cast<std::int32_t>(m);
      }
    }
    triples.push_back(triple);
  }
  return triples;
}

// The vector turned back by quarter turns into the first quadrant, x > 0 and
// y >= 0; the zero vector as (1, 0).
PlanePoint FirstQuadrant(double vx, double vy) {
  if (vx == 0 && vy == 0) return {1, 0};
  for (int turns = 0; turns < 4 && !(vx > 0 && vy >= 0); ++turns) {
    const double x = vx;
    vx = vy;
    vy = -x;
  }
  return {vx, vy};
}

// Degrees of a direction modulo a quarter turn, 0 up to 90.
double QuarterPhase(double vx, double vy) {
  const PlanePoint v = FirstQuadrant(vx, vy);
  const double phase = std::atan2(v.y, v.x) * 180.0 / kPi;
  return phase >= 90.0 ? 0.0 : phase;
}

// A direction modulo a quarter turn as y / (x + y) of its vector turned into
// the first quadrant: 0 up to 1, rising with the angle, and no arc tangent
// for each of thousands of pairs. It only chooses the pairs looked at,
// within a margin; the test of each pair is exact.
double QuarterSlope(double vx, double vy) {
  const PlanePoint v = FirstQuadrant(vx, vy);
  return v.y / (v.x + v.y);
}

// QuarterSlope of the direction `degrees` (0 .. 90) from the x axis.
double SlopeOfDegrees(double degrees) {
  if (degrees >= 90.0) return 1.0;
  const double t = std::tan(degrees * kPi / 180.0);
  return t / (1.0 + t);
}

// Two found points and the vector between them.
struct FoundPair {
  std::int32_t k = 0, l = 0;
  double vx = 0, vy = 0, d2 = 0;
  double slope = 0;  // QuarterSlope of the vector
};

// The ordered pairs of found points as far apart as the triples' first two
// points could be printed: worked out once, looked through per triple.
std::vector<FoundPair> PairsApart(const std::vector<PlanePoint>& found,
                                  const std::vector<Triple>& triples,
                                  const std::vector<PlanePoint>& form, double lowScale,
                                  double highScale, double tolerance) {
  double shortest = std::numeric_limits<double>::max(), longest = 0;
  for (const Triple& triple : triples) {
    const double length = Distance(form[static_cast<std::size_t>(triple.anchor)],
                                   form[static_cast<std::size_t>(triple.far)]);
    shortest = std::min(shortest, std::max(0.0, length * lowScale - tolerance));
    longest = std::max(longest, length * highScale + tolerance);
  }
  std::vector<FoundPair> pairs;
  for (std::size_t k = 0; k < found.size(); ++k) {
    for (std::size_t l = 0; l < found.size(); ++l) {
      const double vx = found[l].x - found[k].x, vy = found[l].y - found[k].y;
      const double d2 = vx * vx + vy * vy;
      if (d2 < shortest * shortest || d2 > longest * longest) continue;
      pairs.push_back({static_cast<std::int32_t>(k), static_cast<std::int32_t>(l), vx, vy, d2,
                       QuarterSlope(vx, vy)});
    }
  }
  // By direction, so that a triple looks only at the pairs lying along or
  // across its own; ties keep the points' order.
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const FoundPair& a, const FoundPair& b) { return a.slope < b.slope; });
  return pairs;
}

// Calls visit(pair) for the pairs whose direction lies within `width`
// degrees of `phase` (QuarterPhase), round the quarter turn.
template <typename Visit>
void PairsAlong(const std::vector<FoundPair>& pairs, double phase, double width, Visit visit) {
  const auto visitRange = [&](double from, double to) {
    const double low = SlopeOfDegrees(from), high = SlopeOfDegrees(to);
    auto it = std::lower_bound(pairs.begin(), pairs.end(), low,
                               [](const FoundPair& pair, double v) { return pair.slope < v; });
    for (; it != pairs.end() && it->slope <= high; ++it) visit(*it);
  };
  if (width >= 45.0) {
    visitRange(0.0, 90.0);
    return;
  }
  const double from = phase - width, to = phase + width;
  if (from < 0.0) {
    visitRange(0.0, to);
    visitRange(from + 90.0, 90.0);
  } else if (to >= 90.0) {
    visitRange(0.0, to - 90.0);
    visitRange(from, 90.0);
  } else {
    visitRange(from, to);
  }
}

// Degrees from `angle` to the nearest of base, base + 90, base + 180, base + 270.
double OffQuarter(double angle, double base) {
  const double turned = std::fmod(std::fmod(angle - base, 90.0) + 90.0, 90.0);
  return std::min(turned, 90.0 - turned);
}

}  // namespace

std::int32_t PointRegistration::QuarterTurn() const {
  const double angle = transform.AngleDegrees();
  const auto quarter = static_cast<std::int32_t>(std::lround(angle / 90.0));
  return ((quarter % 4) + 4) % 4 * 90;
}

bool WithinLimits(const AffineTransform& t, const RegistrationLimits& limits) {
  if (!(t.Determinant() > 0)) return false;
  const double sx = t.ScaleX() / limits.expectedScale;
  const double sy = t.ScaleY() / limits.expectedScale;
  if (!(sx >= limits.minScale && sx <= limits.maxScale && sy >= limits.minScale &&
        sy <= limits.maxScale)) {
    return false;
  }
  if (std::abs(sx / sy - 1) > limits.maxAnisotropy) return false;
  if (OffQuarter(t.AngleDegrees(), 0) > limits.maxTilt) return false;
  // The image of the y axis, turned back a quarter, lies along that of x.
  const double skew = std::atan2(t.a * t.b + t.d * t.e, t.Determinant()) * 180.0 / kPi;
  return std::abs(skew) <= limits.maxSkew;
}

PointGrid FoundPointGrid(const std::vector<PlanePoint>& found, const RegistrationLimits& limits) {
  return {found, std::max(1.0, 2 * limits.tolerance)};
}

PointRegistration ScorePlacement(const AffineTransform& transform,
                                 const std::vector<PlanePoint>& form, const PointGrid& found,
                                 const RegistrationLimits& limits) {
  return Score(transform, form, found, limits.tolerance);
}

PointRegistration ScorePlacement(const AffineTransform& transform,
                                 const std::vector<PlanePoint>& form,
                                 const std::vector<PlanePoint>& found,
                                 const RegistrationLimits& limits) {
  return Score(transform, form, FoundPointGrid(found, limits), limits.tolerance);
}

PointRegistration Polish(PointRegistration start, const std::vector<PlanePoint>& form,
                         const std::vector<PlanePoint>& found, const RegistrationLimits& limits) {
  return PolishWith(std::move(start), form, found, FoundPointGrid(found, limits), limits);
}

std::vector<PointRegistration> RegisterPointsPerTurn(const std::vector<PlanePoint>& form,
                                                     const std::vector<PlanePoint>& found,
                                                     const RegistrationLimits& limits) {
  if (form.size() < 3 || found.size() < 3) return {};
  const double tolerance = limits.tolerance;
  const PointGrid grid = FoundPointGrid(found, limits);
  const double lowScale = limits.expectedScale * limits.minScale;
  const double highScale = limits.expectedScale * limits.maxScale;
  // How far the direction of a form vector may turn beyond the tilt when the
  // axes scale apart or skew.
  const double angleSlack =
      limits.maxTilt + limits.maxSkew + std::atan(limits.maxAnisotropy) * 180.0 / kPi;
  const std::vector<std::size_t> sample = SpreadSample(form.size());
  // The best per quarter turn: a form whose bubbles lie symmetrically fits
  // as well turned half round, and only the page's other ink can tell.
  std::array<std::optional<PointRegistration>, 4> best;
  std::int32_t bestInliers = 0;  // over all turns
  bool improved = false;
  const auto foundSize = static_cast<std::int32_t>(found.size());
  auto consider = [&](const AffineTransform& t) {
    if (!WithinLimits(t, limits)) return;
    PointRegistration sketch;
    sketch.transform = t;
    std::optional<PointRegistration>& slot =
        best[static_cast<std::size_t>(sketch.QuarterTurn() / 90)];
    // A placement matching less than half of what the best one does is of
    // no interest in any turn, which ends most scorings after a few points.
    const std::int32_t needed =
        std::max({slot ? slot->inliers : 3, bestInliers / 2, limits.minInliers, 3});
    if (!SampleCanReach(t, form, sample, grid, tolerance, needed)) return;
    PointRegistration scored = Score(t, form, grid, tolerance, needed);
    if (scored.inliers >= 3 && (!slot || Better(scored, *slot))) {
      bestInliers = std::max(bestInliers, scored.inliers);
      // Once every circle found is placed, only more points placed count as
      // progress: the same points a little closer is what the polish below
      // does anyway. Before, a closer placement of a form that has circles
      // left over often leads on to one that places them.
      if (!slot || scored.inliers > slot->inliers || bestInliers < foundSize) improved = true;
      slot = std::move(scored);
    }
  };
  // Third points are looked for in windows wider than the grid's cells.
  const double widest = 0.5 * (limits.maxAnisotropy * 2 + 0.06) * FormExtent(form);
  const PointGrid coarse(found, std::max(2 * tolerance, widest));
  const std::vector<Triple> triples = Triples(form, 12);
  const std::vector<FoundPair> pairs =
      PairsApart(found, triples, form, lowScale, highScale, tolerance);
  std::int32_t stale = 0, tried = 0;
  const auto formSize = static_cast<std::int32_t>(form.size());
  for (const Triple& triple : triples) {
    // Once most bubbles are placed and four more triples found nothing
    // better, the rest will not either; once nearly all are, or every circle
    // found is (filled bubbles are none), one more. Nearly every circle is
    // not enough: a small form placed a column off can keep all but two.
    if (stale >= 4 && 10 * bestInliers >= 6 * formSize) break;
    if (stale >= 1 && (10 * bestInliers >= 9 * formSize || bestInliers >= foundSize)) break;
    // Half the anchors, spread down the form, lie on no found circle in any
    // placement worth having: the form is not on this page.
    if (tried++ >= 6 && bestInliers < limits.minInliers) break;
    improved = false;
    const PlanePoint p = form[static_cast<std::size_t>(triple.anchor)];
    const PlanePoint q = form[static_cast<std::size_t>(triple.far)];
    const double length = Distance(p, q);
    const PlanePoint direction{(q.x - p.x) / length, (q.y - p.y) / length};
    const double nearest = std::max(0.0, length * lowScale - tolerance);
    const double farthest = length * highScale + tolerance;
    const double slack = std::tan((angleSlack + tolerance / length * 180.0 / kPi) * kPi / 180.0);
    // A little wider than the slack; the test below is the exact one.
    const double width = std::atan(slack) * 180.0 / kPi + 1e-6;
    PairsAlong(pairs, QuarterPhase(direction.x, direction.y), width, [&](const FoundPair& pair) {
      if (pair.d2 < nearest * nearest || pair.d2 > farthest * farthest) return;
      // Along or across the form's direction within the slack: the smaller
      // of the two components is small against the larger.
      const double along = std::abs(pair.vx * direction.x + pair.vy * direction.y);
      const double across = std::abs(pair.vx * direction.y - pair.vy * direction.x);
      if (std::min(along, across) > slack * std::max(along, across)) return;
      const PlanePoint pk = found[static_cast<std::size_t>(pair.k)];
      const PlanePoint ql = found[static_cast<std::size_t>(pair.l)];
      const std::optional<AffineTransform> similar = SimilarityFromPair(p, q, pk, ql);
      if (!similar) return;
      if (triple.across < 0) {
        consider(*similar);
        return;
      }
      const PlanePoint r = form[static_cast<std::size_t>(triple.across)];
      const PlanePoint guess = similar->Apply(r);
      const double window = Distance(p, r) * (2 * limits.maxAnisotropy + 0.06) + 2 * tolerance;
      // The window only narrows the thirds tried; the limits are the test.
      const double window2 = window * window;
      coarse.Near(guess, window, [&](std::int32_t, PlanePoint rm) {
        const double dx = rm.x - guess.x, dy = rm.y - guess.y;
        if (dx * dx + dy * dy > window2) return;
        const PlanePoint from[3] = {p, q, r};
        const PlanePoint to[3] = {pk, ql, rm};
        if (const auto t = AffineFromTriple(from, to)) consider(*t);
      });
    });
    stale = improved ? 0 : stale + 1;
  }
  // A form whose bubbles lie symmetrically fits as well turned about its
  // middle: those placements are tried directly, since the search may have
  // come upon them only a row off.
  std::optional<PointRegistration> overall;
  for (const std::optional<PointRegistration>& slot : best) {
    if (slot && (!overall || Better(*slot, *overall))) overall = slot;
  }
  if (overall) {
    PlanePoint middle;
    for (const PlanePoint p : form) {
      middle = {middle.x + p.x / static_cast<double>(form.size()),
                middle.y + p.y / static_cast<double>(form.size())};
    }
    for (const AffineTransform quarter :
         {AffineTransform{0, -1, 0, 1, 0, 0}, AffineTransform{-1, 0, 0, 0, -1, 0},
          AffineTransform{0, 1, 0, -1, 0, 0}}) {
      const AffineTransform toMiddle{1, 0, -middle.x, 0, 1, -middle.y};
      const AffineTransform back{1, 0, middle.x, 0, 1, middle.y};
      consider(overall->transform.After(back.After(quarter.After(toMiddle))));
    }
  }
  std::vector<PointRegistration> placements;
  for (std::optional<PointRegistration>& slot : best) {
    if (slot) placements.push_back(PolishWith(std::move(*slot), form, found, grid, limits));
  }
  std::stable_sort(placements.begin(), placements.end(), Better);
  return placements;
}

std::optional<PointRegistration> RegisterPoints(const std::vector<PlanePoint>& form,
                                                const std::vector<PlanePoint>& found,
                                                const RegistrationLimits& limits) {
  std::vector<PointRegistration> placements = RegisterPointsPerTurn(form, found, limits);
  if (placements.empty()) return std::nullopt;
  return std::move(placements.front());
}

}  // namespace markwise
