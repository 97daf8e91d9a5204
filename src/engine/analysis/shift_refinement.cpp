#include "engine/analysis/shift_refinement.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/analysis/bubble_search.h"
#include "engine/analysis/numeric.h"
#include "engine/analysis/ring_contrast.h"

namespace markwise {

namespace {

// Sizes the shift list so that every usable bubble has an entry; a profile
// that no classification visited reads with zero shifts.
void CoverAllBubbles(std::int32_t usable, ProfileMatch& match) {
  const auto size = static_cast<std::size_t>(usable);
  if (match.verariZhifts.size() < size) match.verariZhifts.resize(size);
}

struct Reference {
  std::int16_t low = 0, high = 0;  // least and greatest coordinate
  std::int16_t lowShift = 0, highShift = 0;

  void Start(std::int16_t at, std::int16_t shift) {
    low = high = at;
    lowShift = highShift = shift;
  }
  void Take(std::int16_t at, std::int16_t shift) {
    if (at < low) {
      low = at;
      lowShift = shift;
    }
    if (at > high) {
      high = at;
      highShift = shift;
    }
  }
  // Single precision, as the shifts of stored results were computed.
  float Slope() const {
    if (high == low) return 0.0f;
    return static_cast<float>(static_cast<double>(highShift - lowShift) /
                              static_cast<double>(high - low));
  }
  std::int16_t ShiftAt(std::int16_t at, float slope) const {
    const double along = ScaledProduct(at - low, slope);
    return RoundToInt16(at <= low ? lowShift - along : along + lowShift);
  }
};

struct FoundCircle {
  double L = 0, T = 0;
  Shift shift;
  std::int16_t R = 0;
};

// The bubbles with the least and greatest L + T and L - T; the first wins a tie.
std::vector<std::int32_t> CornerBubbles(const Profile& profile, std::int32_t usable) {
  std::int32_t corner[4] = {0, 0, 0, 0};
  auto sum = [&](std::int32_t j) {
    const OmrBubble& b = profile.Verariz[static_cast<std::size_t>(j)];
    return b.L + b.T;
  };
  auto difference = [&](std::int32_t j) {
    const OmrBubble& b = profile.Verariz[static_cast<std::size_t>(j)];
    return b.L - b.T;
  };
  for (std::int32_t j = 1; j < usable; ++j) {
    if (sum(j) < sum(corner[0])) corner[0] = j;
    if (sum(j) > sum(corner[1])) corner[1] = j;
    if (difference(j) < difference(corner[2])) corner[2] = j;
    if (difference(j) > difference(corner[3])) corner[3] = j;
  }
  std::vector<std::int32_t> corners(std::begin(corner), std::end(corner));
  std::sort(corners.begin(), corners.end());
  corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
  return corners;
}

FoundCircle CircleOf(const OmrBubble& bubble, Shift shift) {
  return {static_cast<double>(bubble.L), static_cast<double>(bubble.T), shift, bubble.R};
}

// The found samples, then the corner bubbles that were not sampled and whose
// circles the page shows.
std::vector<FoundCircle> FoundCircles(const BilevelImage& page, const Profile& profile,
                                      const ProfileMatch& match, std::int32_t usable) {
  std::vector<FoundCircle> circles;
  const std::vector<std::int32_t> sampled = SampledBubbles(profile);
  for (const std::int32_t j : sampled) {
    const auto index = static_cast<std::size_t>(j);
    if (index < match.found.size() && match.found[index]) {
      circles.push_back(CircleOf(profile.Verariz[index], match.verariZhifts[index]));
    }
  }
  BubbleSearch search(page);
  const PageScale scale = ScaleOf(page, profile);
  for (const std::int32_t j : CornerBubbles(profile, usable)) {
    if (std::binary_search(sampled.begin(), sampled.end(), j)) continue;
    const OmrBubble& bubble = profile.Verariz[static_cast<std::size_t>(j)];
    // Searched from the shift the bubble holds: (0, 0) after the plain
    // search, the predicted one when the form was placed on the page.
    const Shift from = match.verariZhifts[static_cast<std::size_t>(j)];
    ExpectedCircle circle = ExpectedCircleOf(bubble, scale, page.height);
    circle.cx += from.x;
    circle.cy += from.y;
    // A form found printed at another size is looked for at that size.
    if (match.printScale > 0) circle = AtPrintScale(circle, bubble, match.printScale);
    if (const auto shift =
            search.Find(circle, LazyNearby(profile, static_cast<std::size_t>(j), scale))) {
      circles.push_back(CircleOf(bubble, {static_cast<std::int16_t>(from.x + shift->x),
                                          static_cast<std::int16_t>(from.y + shift->y)}));
    }
  }
  return circles;
}

// shift = mean + b (L - meanL) + c (T - meanT), one such plane per axis.
struct ShiftPlanes {
  double meanL = 0, meanT = 0;
  double x0 = 0, xL = 0, xT = 0;
  double y0 = 0, yL = 0, yT = 0;

  Shift At(const OmrBubble& bubble) const {
    const double l = bubble.L - meanL, t = bubble.T - meanT;
    return {Whole(x0 + xL * l + xT * t), Whole(y0 + yL * l + yT * t)};
  }

  // Rounds half to even after snapping to 2^-20 pixel, so that the solver's
  // last-bit noise cannot push an exact half, as whole-pixel samples often
  // give, to the other side.
  static std::int16_t Whole(double value) {
    constexpr double kQuantum = 1048576.0;
    return RoundToInt16(RoundHalfEven(value * kQuantum) / kQuantum);
  }
};

// Extent of the circles across the line that fits them best.
double SpreadAcrossLine(const std::vector<FoundCircle>& circles, double meanL, double meanT,
                        double sLL, double sLT, double sTT) {
  const double angle = 0.5 * std::atan2(2.0 * sLT, sLL - sTT);  // of the line
  const double nL = -std::sin(angle), nT = std::cos(angle);
  double low = 0, high = 0;
  for (const FoundCircle& c : circles) {
    const double across = (c.L - meanL) * nL + (c.T - meanT) * nT;
    low = std::min(low, across);
    high = std::max(high, across);
  }
  return high - low;
}

std::optional<ShiftPlanes> FitPlanes(const std::vector<FoundCircle>& circles) {
  if (circles.size() < 3) return std::nullopt;
  const auto n = static_cast<double>(circles.size());
  ShiftPlanes planes;
  std::int16_t largestR = 0;
  for (const FoundCircle& c : circles) {
    planes.meanL += c.L / n;
    planes.meanT += c.T / n;
    planes.x0 += c.shift.x / n;
    planes.y0 += c.shift.y / n;
    largestR = std::max(largestR, c.R);
  }
  double sLL = 0, sLT = 0, sTT = 0, sLx = 0, sTx = 0, sLy = 0, sTy = 0;
  for (const FoundCircle& c : circles) {
    const double l = c.L - planes.meanL, t = c.T - planes.meanT;
    sLL += l * l;
    sLT += l * t;
    sTT += t * t;
    sLx += l * (c.shift.x - planes.x0);
    sTx += t * (c.shift.x - planes.x0);
    sLy += l * (c.shift.y - planes.y0);
    sTy += t * (c.shift.y - planes.y0);
  }
  const double diameter = std::max(1.0, 2.0 * largestR);
  if (SpreadAcrossLine(circles, planes.meanL, planes.meanT, sLL, sLT, sTT) < diameter) {
    return std::nullopt;
  }
  const double det = sLL * sTT - sLT * sLT;
  if (!(det > 0.0)) return std::nullopt;
  planes.xL = (sLx * sTT - sTx * sLT) / det;
  planes.xT = (sTx * sLL - sLx * sLT) / det;
  planes.yL = (sLy * sTT - sTy * sLT) / det;
  planes.yT = (sTy * sLL - sLy * sLT) / det;
  return planes;
}

}  // namespace

void RefineShiftsLinear(const Profile& profile, ProfileMatch& match) {
  const std::int32_t usable = UsableBubbleCount(profile);
  if (usable == 0) return;
  CoverAllBubbles(usable, match);
  Reference alongL, alongT;
  bool first = true;
  for (const std::int32_t j : SampledBubbles(profile)) {
    const auto index = static_cast<std::size_t>(j);
    const OmrBubble& bubble = profile.Verariz[index];
    const Shift shift = match.verariZhifts[index];
    if (first) {
      alongL.Start(bubble.L, shift.x);
      alongT.Start(bubble.T, shift.y);
      first = false;
    } else {
      alongL.Take(bubble.L, shift.x);
      alongT.Take(bubble.T, shift.y);
    }
  }
  const float slopeX = alongL.Slope(), slopeY = alongT.Slope();
  for (std::int32_t j = 0; j < usable; ++j) {
    const auto index = static_cast<std::size_t>(j);
    const OmrBubble& bubble = profile.Verariz[index];
    match.verariZhifts[index] = {alongL.ShiftAt(bubble.L, slopeX),
                                 alongT.ShiftAt(bubble.T, slopeY)};
  }
}

void RefineShifts(const BilevelImage& page, const Profile& profile, ProfileMatch& match) {
  const std::int32_t usable = UsableBubbleCount(profile);
  if (usable == 0) return;
  CoverAllBubbles(usable, match);
  const auto planes = FitPlanes(FoundCircles(page, profile, match, usable));
  if (!planes) {
    // A placed form's shifts already follow its tilt and scale, which the
    // along-the-axes line below cannot.
    if (match.printScale <= 0) RefineShiftsLinear(profile, match);
    return;
  }
  for (std::int32_t j = 0; j < usable; ++j) {
    const auto index = static_cast<std::size_t>(j);
    match.verariZhifts[index] = planes->At(profile.Verariz[index]);
  }
}

}  // namespace markwise
