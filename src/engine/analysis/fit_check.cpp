#include "engine/analysis/fit_check.h"

#include <algorithm>
#include <cmath>

#include "engine/analysis/bubble_search.h"
#include "engine/analysis/form_classification.h"
#include "engine/analysis/mark_reading.h"
#include "engine/analysis/ring_count.h"

namespace markwise {

namespace {

constexpr double kReferenceDpi = 300.0;
constexpr double kFoundWithin = 2.0;       // pixels at 300 dpi
constexpr double kResidualLimit = 1.0;     // pixels at 300 dpi
constexpr double kLeastTolerance = 1.5;    // a diagonal step at low resolution
constexpr std::int16_t kFilledShare = 50;  // per cent of the area

double ResolutionOf(const BilevelImage& page, const Profile& profile) {
  if (page.dpiX > 0) return page.dpiX;
  if (profile.DPI_X > 0) return profile.DPI_X;
  return kReferenceDpi;
}

// Whether the ring of `circle` reaches the ratio at (x, y) at its radius r.
bool RingThere(const BilevelImage& page, std::int32_t x, std::int32_t y,
               const ExpectedCircle& circle) {
  return RingFound(RingCount(x, y, circle.r, page), circle.ringLength);
}

// Whether it does at r - 1 or r + 1: a form printed a few per cent larger or
// smaller than its profile (fit to page), or a radius that scales to no whole
// number, has its rings a pixel off the scaled radius.
bool NearRingThere(const BilevelImage& page, std::int32_t x, std::int32_t y,
                   const ExpectedCircle& circle) {
  return (circle.r > 1 && RingFound(RingCount(x, y, circle.r - 1, page), circle.lowerRingLength)) ||
         RingFound(RingCount(x, y, circle.r + 1, page), circle.upperRingLength);
}

// Whether a thin ring whose radius lies between two whole ones is there: its
// pixels round to both, r - 1 and r or r and r + 1, and together hold the
// ratio of a ring between them, though neither does alone (a one-pixel
// outline at 150 dpi).
bool SplitRingThere(const BilevelImage& page, std::int32_t x, std::int32_t y,
                    const ExpectedCircle& circle) {
  const std::int32_t atR = RingCount(x, y, circle.r, page);
  const auto between = [&](std::int32_t other, std::int16_t otherLength) {
    const auto length = static_cast<std::int16_t>((circle.ringLength + otherLength) / 2);
    return RingFound(atR + RingCount(x, y, other, page), length);
  };
  return (circle.r > 1 && between(circle.r - 1, circle.lowerRingLength)) ||
         between(circle.r + 1, circle.upperRingLength);
}

// The first of `offsets` about the circle's place where its ring is, at r,
// else at r - 1 or r + 1, else split between two of those; the ring lengths of those are only
// worked out for a bubble whose ring is not at r, so a page that fits costs nothing more.
std::vector<Shift>::const_iterator RingOffset(const BilevelImage& page, const OmrBubble& bubble,
                                              PageScale scale, ExpectedCircle& circle,
                                              const std::vector<Shift>& offsets) {
  auto at = std::find_if(offsets.begin(), offsets.end(), [&](Shift o) {
    return RingThere(page, circle.cx + o.x, circle.cy + o.y, circle);
  });
  if (at != offsets.end()) return at;
  if (circle.wholeRadius) {
    circle.lowerRingLength = SearchedRingLength(bubble, circle.r - 1, scale.x);
    circle.upperRingLength = SearchedRingLength(bubble, circle.r + 1, scale.x);
  }
  at = std::find_if(offsets.begin(), offsets.end(), [&](Shift o) {
    return NearRingThere(page, circle.cx + o.x, circle.cy + o.y, circle);
  });
  if (at != offsets.end()) return at;
  return std::find_if(offsets.begin(), offsets.end(), [&](Shift o) {
    return SplitRingThere(page, circle.cx + o.x, circle.cy + o.y, circle);
  });
}

// The offsets within `tolerance`, nearest first.
std::vector<Shift> OffsetsWithin(double tolerance) {
  const auto reach = static_cast<std::int32_t>(std::floor(tolerance));
  std::vector<Shift> offsets;
  for (std::int32_t dy = -reach; dy <= reach; ++dy) {
    for (std::int32_t dx = -reach; dx <= reach; ++dx) {
      if (std::hypot(dx, dy) <= tolerance) {
        offsets.push_back({static_cast<std::int16_t>(dx), static_cast<std::int16_t>(dy)});
      }
    }
  }
  std::stable_sort(offsets.begin(), offsets.end(),
                   [](Shift a, Shift b) { return a.x * a.x + a.y * a.y < b.x * b.x + b.y * b.y; });
  return offsets;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  const std::size_t middle = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle),
                   values.end());
  const double upper = values[middle];
  if (values.size() % 2 == 1) return upper;
  const double lower =
      *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
  return (lower + upper) / 2.0;
}

}  // namespace

double FitCheck::FoundShare() const {
  if (bubbles <= 0) return 1.0;
  return static_cast<double>(found) / static_cast<double>(bubbles);
}

FitCheck CheckFit(const BilevelImage& page, const Profile& profile,
                  const std::vector<Shift>& shifts) {
  FitCheck fit;
  const double resolution = ResolutionOf(page, profile);
  fit.tolerance = std::max(kLeastTolerance, kFoundWithin * resolution / kReferenceDpi);
  fit.residualLimit = std::max(kResidualLimit, kResidualLimit * resolution / kReferenceDpi);
  const std::vector<Shift> offsets = OffsetsWithin(fit.tolerance);
  const PageScale scale = ScaleOf(page, profile);
  const std::int32_t usable = UsableBubbleCount(profile);
  std::vector<double> residuals;
  residuals.reserve(static_cast<std::size_t>(usable));
  for (std::int32_t j = 0; j < usable; ++j) {
    const auto index = static_cast<std::size_t>(j);
    const OmrBubble& bubble = profile.Verariz[index];
    const Shift shift = index < shifts.size() ? shifts[index] : Shift{};
    // The place reading measures, which is not clamped at the page's foot.
    ExpectedCircle circle = ExpectedCircleOf(bubble, scale, page.height);
    circle.cx = PagePosition(ScaledProduct(bubble.L, scale.x) + shift.x);
    circle.cy = PagePosition(page.height - ScaledProduct(bubble.T, scale.y) + shift.y);
    ++fit.bubbles;
    if (circle.ringLength <= 0) continue;
    const auto at = RingOffset(page, bubble, scale, circle, offsets);
    if (at != offsets.end()) {
      ++fit.found;
      residuals.push_back(std::hypot(at->x, at->y));
    } else if (IsFilled(DiscCount(circle.cx, circle.cy, circle.r - 2, page), BubbleArea(circle.r),
                        kFilledShare)) {
      ++fit.found;
    }
  }
  fit.medianResidual = Median(std::move(residuals));
  fit.passed =
      static_cast<std::int64_t>(fit.found) * 10 >= static_cast<std::int64_t>(fit.bubbles) * 9 &&
      fit.medianResidual <= fit.residualLimit;
  return fit;
}

bool BetterFit(const FitCheck& a, const FitCheck& b) {
  const std::int64_t left = static_cast<std::int64_t>(a.found) * std::max(1, b.bubbles);
  const std::int64_t right = static_cast<std::int64_t>(b.found) * std::max(1, a.bubbles);
  if (left != right) return left > right;
  return a.medianResidual < b.medianResidual;
}

bool EqualFit(const FitCheck& a, const FitCheck& b) {
  return !BetterFit(a, b) && !BetterFit(b, a);
}

}  // namespace markwise
