#include "engine/analysis/fit_check.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>

#include "engine/analysis/bubble_search.h"
#include "engine/analysis/form_classification.h"
#include "engine/analysis/grid_steps.h"
#include "engine/analysis/mark_reading.h"
#include "engine/analysis/numeric.h"
#include "engine/analysis/placed_bubbles.h"
#include "engine/analysis/ring_contrast.h"
#include "engine/analysis/ring_count.h"

namespace markwise {

namespace {

constexpr double kReferenceDpi = 300.0;
constexpr double kFoundWithin = 2.0;       // pixels at 300 dpi
constexpr double kResidualLimit = 1.0;     // pixels at 300 dpi
constexpr double kLeastTolerance = 1.5;    // a diagonal step at low resolution
constexpr std::int16_t kFilledShare = 50;  // per cent of the area
// Per cent of the band outside a ring that may be ink, round a ring and
// round a solid mark.
constexpr std::int64_t kRingBandShare = 30;
constexpr std::int64_t kSolidBandShare = 15;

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

// Where a bubble's ring was found: the offset from its place and the radius
// of the ring (the larger one for a ring split between two).
struct RingAt {
  Shift offset;
  std::int32_t r = 0;
};

// The first of `offsets` about the circle's place where its ring is, at r,
// else at r - 1 or r + 1, else split between two of those; the ring lengths of those are only
// worked out for a bubble whose ring is not at r, so a page that fits costs nothing more.
std::optional<RingAt> FindRing(const BilevelImage& page, const OmrBubble& bubble, float scale,
                               ExpectedCircle& circle, const std::vector<Shift>& offsets) {
  const auto at = std::find_if(offsets.begin(), offsets.end(), [&](Shift o) {
    return RingThere(page, circle.cx + o.x, circle.cy + o.y, circle);
  });
  if (at != offsets.end()) return RingAt{*at, circle.r};
  if (circle.wholeRadius) {
    circle.lowerRingLength = SearchedRingLength(bubble, circle.r - 1, scale);
    circle.upperRingLength = SearchedRingLength(bubble, circle.r + 1, scale);
  }
  for (const Shift o : offsets) {
    const std::int32_t x = circle.cx + o.x, y = circle.cy + o.y;
    if (circle.r > 1 && RingFound(RingCount(x, y, circle.r - 1, page), circle.lowerRingLength)) {
      return RingAt{o, circle.r - 1};
    }
    if (RingFound(RingCount(x, y, circle.r + 1, page), circle.upperRingLength)) {
      return RingAt{o, circle.r + 1};
    }
  }
  for (const Shift o : offsets) {
    if (SplitRingThere(page, circle.cx + o.x, circle.cy + o.y, circle)) {
      return RingAt{o, circle.r + 1};
    }
  }
  return std::nullopt;
}

// The bands outside the rings of one page's bubbles, by radius and
// neighbours: the bubbles of a grid share them. Above 300 dpi a printed
// outline is thicker and the band starts as much further out (a pixel per
// 150 dpi), or a ring's own outer edge and a filled bubble's rim would count
// as ink around it.
class BandCache {
 public:
  explicit BandCache(double resolution)
      : farther_(std::max(0, RoundToInt32(2.0 * (resolution / kReferenceDpi - 1.0)))) {}

  const BandShape& Of(std::int32_t r, const std::vector<NearbyDisc>& nearby) {
    key_.assign({r});
    for (const NearbyDisc& disc : nearby) key_.insert(key_.end(), {disc.dx, disc.dy, disc.r});
    auto [at, added] = shapes_.try_emplace(key_);
    if (added) at->second = BandShapeOf(r + farther_, nearby);
    return at->second;
  }

 private:
  std::int32_t farther_;
  std::vector<std::int32_t> key_;
  std::map<std::vector<std::int32_t>, BandShape> shapes_;
};

// The paper around a ring at (x, y) is clear enough: at most 30 % of the band
// outside it ink, as the classification asks of a ring, and at most 15 % round
// a solid one. A filled bubble is a round mark with paper all round it; a
// label bar under a misplaced bubble holds a ring just as solid and leaves
// paper on three sides, which passes the looser rule at low resolutions.
bool StandsOut(const BilevelImage& page, std::int32_t x, std::int32_t y, std::int32_t r,
               const BandShape& band) {
  const BandInk ink = CountBand(page, x, y, band);
  const std::int64_t share = std::int64_t{ink.ink} * 100;
  if (share <= kSolidBandShare * std::int64_t{ink.pixels}) return true;
  if (share > kRingBandShare * std::int64_t{ink.pixels}) return false;
  return r <= 2 || !IsFilled(DiscCount(x, y, r - 2, page), BubbleArea(r), kFilledShare);
}

// A filled bubble whose ring the ink hides: half its disc is ink, it is ink
// all round just inside its outline, and the band around it is paper, as
// around a printed ring. A label, a bar or a block of print under a
// misplaced bubble fills its disc too, but not as a round mark does.
bool FilledDiscThere(const BilevelImage& page, const ExpectedCircle& circle,
                     const std::vector<NearbyDisc>& nearby, BandCache& bands) {
  return circle.r > 2 &&
         IsFilled(DiscCount(circle.cx, circle.cy, circle.r - 2, page), BubbleArea(circle.r),
                  kFilledShare) &&
         RingFound(RingCount(circle.cx, circle.cy, circle.r - 1, page), circle.lowerRingLength) &&
         StandsOut(page, circle.cx, circle.cy, circle.r, bands.Of(circle.r, nearby));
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

bool CutByEdge(const BilevelImage& page, const ExpectedCircle& circle) {
  return circle.cx - circle.r < 0 || circle.cy - circle.r < 0 ||
         circle.cx + circle.r >= page.width || circle.cy + circle.r >= page.height;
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

namespace {

// How one bubble meets the page where it is placed: its ring found (with
// the residual) or its disc filled, or neither.
struct BubbleFit {
  bool found = false;
  std::optional<double> residual;
};

// The fit check's searches, set up once per page.
struct FitSearch {
  const BilevelImage& page;
  const Profile& profile;
  const PlacedBubbles& placed;
  std::vector<Shift> offsets;
  float lengthScale = 1.0f;
  BandCache& bands;

  BubbleFit At(std::size_t j, Shift moved = {}) const {
    ExpectedCircle circle = placed.Circles()[j];
    circle.cx += moved.x;
    circle.cy += moved.y;
    if (circle.ringLength <= 0) return {};
    // A ring counts only where it stands out from the paper around it, as
    // the classification's rings do: a misplaced form's bubbles land on
    // labels and bars that hold any ring. Its neighbours are taken as they
    // lie, turned and scaled with the form (and moved with it).
    const std::vector<NearbyDisc> nearby = placed.NearbyOf(j);
    const auto ring = FindRing(page, profile.Verariz[j], lengthScale, circle, offsets);
    if (ring && StandsOut(page, circle.cx + ring->offset.x, circle.cy + ring->offset.y, ring->r,
                          bands.Of(ring->r, nearby))) {
      return {true, std::hypot(ring->offset.x, ring->offset.y)};
    }
    if (circle.lowerRingLength <= 0) {
      circle.lowerRingLength = SearchedRingLength(profile.Verariz[j], circle.r - 1, lengthScale);
    }
    return {FilledDiscThere(page, circle, nearby, bands), std::nullopt};
  }
};

// A grid step of the form, in form pixels, and as it lies on the page.
struct Step {
  PlanePoint form;
  Shift page;
};

// The form's bubbles by their place, (L, -T) rounded and packed into one key.
using FormIndex = std::unordered_map<std::int64_t, std::size_t>;

std::int64_t PlaceKey(PlanePoint p) {
  return std::llround(p.x) * (std::int64_t{1} << 32) + std::llround(p.y);
}

FormIndex IndexOf(const std::vector<PlanePoint>& form) {
  FormIndex at;
  at.reserve(form.size());
  for (std::size_t j = 0; j < form.size(); ++j) at.emplace(PlaceKey(form[j]), j);
  return at;
}

bool HasBubbleAt(const FormIndex& at, PlanePoint p) {
  return at.count(PlaceKey(p)) != 0;
}

// The form's row and column steps as they lie on the page: for each grid
// step of the profile, the median page offset between the bubbles that step
// apart, which turns and scales with the placement.
std::vector<Step> PageSteps(const std::vector<PlanePoint>& form, const FormIndex& at,
                            const PlacedBubbles& placed) {
  std::vector<Step> steps;
  for (const PlanePoint step : GridSteps(form)) {
    std::vector<double> dx, dy;
    for (std::size_t i = 0; i < form.size(); ++i) {
      const auto next = at.find(PlaceKey({form[i].x + step.x, form[i].y + step.y}));
      if (next == at.end()) continue;
      const ExpectedCircle& a = placed.Circles()[i];
      const ExpectedCircle& b = placed.Circles()[next->second];
      dx.push_back(b.cx - a.cx);
      dy.push_back(b.cy - a.cy);
    }
    if (dx.empty()) continue;
    steps.push_back(
        {step, {RoundToInt16(Median(std::move(dx))), RoundToInt16(Median(std::move(dy)))}});
  }
  return steps;
}

// Whether the form moved by one step finds more of its bubbles. Moved, a
// bubble lands where the one a step on lies now and fares as that one did;
// only the bubbles with none a step on land anywhere new, and only those
// with none a step back lose the place they had.
bool MovedFindsMore(const FitSearch& search, const std::vector<PlanePoint>& form,
                    const FormIndex& at, const std::vector<bool>& found, PlanePoint step,
                    Shift pageStep) {
  std::int32_t lost = 0;
  std::vector<std::size_t> landingNew;
  for (std::size_t j = 0; j < form.size(); ++j) {
    if (found[j] && !HasBubbleAt(at, {form[j].x - step.x, form[j].y - step.y})) ++lost;
    if (!HasBubbleAt(at, {form[j].x + step.x, form[j].y + step.y})) landingNew.push_back(j);
  }
  // Looked at until the outcome is sure: a placement in its place loses its
  // first row for a row of paper, and the first miss settles it.
  auto left = static_cast<std::int32_t>(landingNew.size());
  std::int32_t gained = 0;
  for (const std::size_t j : landingNew) {
    if (gained > lost || gained + left <= lost) break;
    --left;
    if (search.At(j, pageStep).found) ++gained;
  }
  return gained > lost;
}

}  // namespace

FitCheck CheckFit(const BilevelImage& page, const Profile& profile,
                  const std::vector<Shift>& shifts) {
  FitCheck fit;
  const double resolution = ResolutionOf(page, profile);
  fit.tolerance = std::max(kLeastTolerance, kFoundWithin * resolution / kReferenceDpi);
  fit.residualLimit = std::max(kResidualLimit, kResidualLimit * resolution / kReferenceDpi);
  const PlacedBubbles placed(page, profile, shifts);
  BandCache bands(resolution);
  const FitSearch search{
      page,
      profile,
      placed,
      OffsetsWithin(fit.tolerance),
      static_cast<float>(static_cast<double>(ScaleOf(page, profile).x) * placed.PrintRatio()),
      bands};
  std::vector<bool> found(placed.Circles().size(), false);
  std::vector<double> residuals;
  residuals.reserve(placed.Circles().size());
  for (std::size_t j = 0; j < placed.Circles().size(); ++j) {
    ++fit.bubbles;
    if (CutByEdge(page, placed.Circles()[j])) ++fit.cut;
    const BubbleFit bubble = search.At(j);
    found[j] = bubble.found;
    if (bubble.found) ++fit.found;
    if (bubble.residual) residuals.push_back(*bubble.residual);
  }
  fit.medianResidual = Median(std::move(residuals));
  fit.passed =
      static_cast<std::int64_t>(fit.found) * 10 >= static_cast<std::int64_t>(fit.bubbles) * 9 &&
      fit.medianResidual <= fit.residualLimit && fit.cut == 0;
  // A form whose bubbles repeat at even steps fits nearly as well a row or a
  // column off, where only the bubbles at one end miss: a placement that does
  // not find them all is compared with the placements a step away.
  if (!fit.passed || fit.found >= fit.bubbles) return fit;
  const std::vector<PlanePoint> form = FormPoints(profile);
  const FormIndex at = IndexOf(form);
  for (const Step& step : PageSteps(form, at, placed)) {
    for (const int sign : {1, -1}) {
      const PlanePoint formStep{sign * step.form.x, sign * step.form.y};
      const Shift pageStep{static_cast<std::int16_t>(sign * step.page.x),
                           static_cast<std::int16_t>(sign * step.page.y)};
      if (MovedFindsMore(search, form, at, found, formStep, pageStep)) {
        fit.betterAStepOver = true;
        fit.passed = false;
        return fit;
      }
    }
  }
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
