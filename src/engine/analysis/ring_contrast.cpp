#include "engine/analysis/ring_contrast.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/analysis/numeric.h"
#include "engine/analysis/ring_count.h"

namespace markwise {

namespace {

// The widest band reach whose rows fit one 64-bit load after up to 7
// skipped columns.
constexpr std::int64_t kMaskedReach = 28;

constexpr std::int32_t kBandFrom = 2;
constexpr std::int32_t kBandTo = kBandReach;
// Reach beyond both radii within which a neighbour can touch the band.
constexpr std::int32_t kNearbyReach = kBandTo + 2;

// Columns first .. last, relative to the centre.
struct Span {
  std::int64_t first = 0, last = -1;
};

// Takes `cut` out of every span; a span cut in its middle becomes two.
void CutSpans(std::vector<Span>& spans, Span cut) {
  const std::size_t count = spans.size();
  for (std::size_t i = 0; i < count; ++i) {
    const Span span = spans[i];
    if (span.first > span.last || cut.last < span.first || cut.first > span.last) continue;
    spans[i].last = cut.first - 1;
    if (cut.last < span.last) spans.push_back({cut.last + 1, span.last});
  }
}

// The band's spans in row offset dy, before the neighbours are taken out.
// Rounded distances follow the ring count's rule for a whole square: an
// offset lies at distance k when k*k - k + 1 <= dx*dx + dy*dy <= k*k + k.
void BandSpans(std::int64_t dy, std::int64_t lowSquared, std::int64_t highSquared,
               std::vector<Span>& spans) {
  spans.clear();
  const std::int64_t t = dy * dy;
  if (t > highSquared) return;
  const std::int64_t outer = FloorSqrt(highSquared - t);
  const std::int64_t inner = lowSquared > t ? CeilSqrt(lowSquared - t) : 0;
  if (inner > outer) return;
  if (inner == 0) {
    spans.push_back({-outer, outer});
  } else {
    spans.push_back({-outer, -inner});
    spans.push_back({inner, outer});
  }
}

// A neighbour covers the offsets within r' + 1 of its centre, by the same
// rounding: ox*ox + oy*oy <= k*k + k with k = r' + 1.
void CutNearby(std::int64_t dy, const std::vector<NearbyDisc>& nearby, std::vector<Span>& spans) {
  for (const NearbyDisc& n : nearby) {
    const std::int64_t oy = dy - n.dy, reach = std::int64_t{n.r} + 1;
    const std::int64_t room = reach * reach + reach - oy * oy;
    if (room < 0) continue;
    const std::int64_t half = FloorSqrt(room);
    CutSpans(spans, {n.dx - half, n.dx + half});
  }
}

// Columns lo .. hi of band row dy join a box.
void Extend(BandShape::Box& box, std::int64_t lo, std::int64_t hi, std::int64_t dy) {
  if (lo > hi) return;
  const auto x0 = static_cast<std::int32_t>(lo), x1 = static_cast<std::int32_t>(hi);
  const auto y = static_cast<std::int32_t>(dy);
  if (box.pixels == 0) {
    box.x0 = x0;
    box.x1 = x1;
    box.y0 = box.y1 = y;
  }
  box.x0 = std::min(box.x0, x0);
  box.x1 = std::max(box.x1, x1);
  box.y0 = std::min(box.y0, y);
  box.y1 = std::max(box.y1, y);
  box.pixels += hi - lo + 1;
}

// A run of the band joins the boxes of its sides: a pixel lies left or
// right where it is as far across as up or down (|dx| >= |dy|), else below
// or above.
void AddToBoxes(BandShape& shape, std::int64_t dy, std::int64_t first, std::int64_t last) {
  const std::int64_t a = std::abs(dy);
  Extend(shape.boxes[0], first, std::min(last, -std::max<std::int64_t>(a, 1)), dy);
  Extend(shape.boxes[1], std::max(first, a), last, dy);
  Extend(shape.boxes[dy < 0 ? 2 : 3], std::max(first, 1 - a), std::min(last, a - 1), dy);
}

}  // namespace

std::vector<NearbyDisc> NearbyDiscs(const Profile& profile, std::size_t index, PageScale scale) {
  std::vector<NearbyDisc> nearby;
  const OmrBubble& self = profile.Verariz[index];
  const std::int32_t r = RoundToInt32(ScaledProduct(self.R, scale.x));
  for (std::size_t j = 0; j < profile.Verariz.size(); ++j) {
    if (j == index) continue;
    const OmrBubble& other = profile.Verariz[j];
    // Most bubbles lie far off; they are passed over before any rounding.
    const double far =
        (std::abs(self.R) + std::abs(other.R)) * static_cast<double>(scale.x) + kNearbyReach + 2.0;
    if (std::abs((other.L - self.L) * static_cast<double>(scale.x)) > far ||
        std::abs((other.T - self.T) * static_cast<double>(scale.y)) > far) {
      continue;
    }
    const NearbyDisc disc{RoundToInt32(ScaledProduct(other.L - self.L, scale.x)),
                          -RoundToInt32(ScaledProduct(other.T - self.T, scale.y)),
                          RoundToInt32(ScaledProduct(other.R, scale.x))};
    const std::int64_t reach = static_cast<std::int64_t>(r) + disc.r + kNearbyReach;
    const std::int64_t dx = disc.dx, dy = disc.dy;
    if (dx * dx + dy * dy <= reach * reach) nearby.push_back(disc);
  }
  return nearby;
}

BandShape BandShapeOf(std::int32_t r, const std::vector<NearbyDisc>& nearby) {
  BandShape shape;
  if (r < 0) return shape;
  const std::int64_t low = std::int64_t{r} + kBandFrom, high = std::int64_t{r} + kBandTo;
  const std::int64_t lowSquared = low * low - low + 1, highSquared = high * high + high;
  std::vector<Span> spans;
  spans.reserve(nearby.size() + 2);
  shape.runs.reserve(static_cast<std::size_t>(4 * high + 2) + 2 * nearby.size());
  for (std::int64_t dy = -high; dy <= high; ++dy) {
    BandSpans(dy, lowSquared, highSquared, spans);
    CutNearby(dy, nearby, spans);
    for (const Span& span : spans) {
      if (span.first > span.last) continue;
      shape.runs.push_back({dy, span.first, span.last});
      shape.pixels += span.last - span.first + 1;
      AddToBoxes(shape, dy, span.first, span.last);
    }
  }
  shape.reach = static_cast<std::int32_t>(high);
  if (high <= kMaskedReach) {
    for (const BandShape::Run& run : shape.runs) {
      if (shape.rowMasks.empty() || shape.rowMasks.back().dy != run.dy) {
        shape.rowMasks.push_back({static_cast<std::int32_t>(run.dy), 0});
      }
      for (std::int64_t dx = run.first; dx <= run.last; ++dx) {
        shape.rowMasks.back().bits |= std::uint64_t{1} << (63 - (dx + high));
      }
    }
  }
  return shape;
}

namespace {

// A band whose rows fit one load each, wholly on the page, is counted a row
// at a time by its masks.
bool MasksServe(const BilevelImage& page, std::int32_t cx, std::int32_t cy,
                const BandShape& shape) {
  return !shape.rowMasks.empty() && cx - shape.reach >= 0 && cy - shape.reach >= 0 &&
         cx + shape.reach < page.width && cy + shape.reach < page.height;
}

// Calls visit(y, first, last) for each run of the band about (cx, cy), cut
// to the page, until visit returns false, which it then returns.
template <typename Visit>
bool VisitRunsOnPage(const BilevelImage& page, std::int32_t cx, std::int32_t cy,
                     const BandShape& shape, Visit visit) {
  for (const BandShape::Run& run : shape.runs) {
    const std::int64_t y = std::int64_t{cy} + run.dy;
    if (y < 0 || y >= page.height) continue;
    const std::int64_t first = std::max<std::int64_t>(0, cx + run.first);
    const std::int64_t last = std::min<std::int64_t>(page.width - 1, cx + run.last);
    if (first > last) continue;
    if (!visit(static_cast<std::int32_t>(y), first, last)) return false;
  }
  return true;
}

}  // namespace

BandInk CountBand(const BilevelImage& page, std::int32_t cx, std::int32_t cy,
                  const BandShape& shape) {
  BandInk band;
  if (MasksServe(page, cx, cy, shape)) {
    band.pixels = static_cast<std::int32_t>(shape.pixels);
    for (const BandShape::RowMask& row : shape.rowMasks) {
      band.ink += MaskedRowInk(page, cy + row.dy, std::int64_t{cx} - shape.reach, row.bits);
    }
    return band;
  }
  VisitRunsOnPage(page, cx, cy, shape, [&](std::int32_t y, std::int64_t first, std::int64_t last) {
    band.pixels += static_cast<std::int32_t>(last - first + 1);
    band.ink += RowInk(page, y, first, last);
    return true;
  });
  return band;
}

BandInk OuterBandInk(const BilevelImage& page, std::int32_t cx, std::int32_t cy, std::int32_t r,
                     const std::vector<NearbyDisc>& nearby) {
  return CountBand(page, cx, cy, BandShapeOf(r, nearby));
}

const BandShape& LazyNearby::Band(std::int32_t r) const {
  if (bandRadius_ != r || !bandReady_) {
    band_ = BandShapeOf(r, Discs());
    bandRadius_ = r;
    bandReady_ = true;
  }
  return band_;
}

bool RingStandsOut(const BilevelImage& page, std::int32_t cx, std::int32_t cy,
                   const BandShape& shape) {
  // The pixels on the page first, so that the ink can be counted only until
  // it is too much: a search passes over many rings inside solid marks.
  const bool whole = cx - shape.reach >= 0 && cy - shape.reach >= 0 &&
                     cx + shape.reach < page.width && cy + shape.reach < page.height;
  std::int64_t pixels = shape.pixels;
  if (!whole) {
    pixels = 0;
    VisitRunsOnPage(page, cx, cy, shape, [&](std::int32_t, std::int64_t first, std::int64_t last) {
      pixels += last - first + 1;
      return true;
    });
  }
  std::int64_t ink = 0;
  if (MasksServe(page, cx, cy, shape)) {
    for (const BandShape::RowMask& row : shape.rowMasks) {
      ink += MaskedRowInk(page, cy + row.dy, std::int64_t{cx} - shape.reach, row.bits);
      if (ink * 10 > pixels * 3) return false;
    }
    return true;
  }
  return VisitRunsOnPage(page, cx, cy, shape,
                         [&](std::int32_t y, std::int64_t first, std::int64_t last) {
                           ink += RowInk(page, y, first, last);
                           return ink * 10 <= pixels * 3;
                         });
}

bool RingStandsOut(const BilevelImage& page, std::int32_t cx, std::int32_t cy, std::int32_t r,
                   const std::vector<NearbyDisc>& nearby) {
  return RingStandsOut(page, cx, cy, BandShapeOf(r, nearby));
}

}  // namespace markwise
