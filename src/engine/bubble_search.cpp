/*
 * Finds printed bubbles on a bilevel page near where a profile places them. ExpectedCircleOf turns
 * a profile bubble into a page centre, radius and ring length. BubbleSearch::Find then tries
 * centre shifts in RingWalk order and returns the first whose ring count reaches 70% of that
 * length. For radii from 1 to kMaxSectorRadius, Find first builds a summed-area ink table over the
 * window the search can reach. It uses that table to reject shifts cheaply, first by the ink in
 * the bounding square and then by per-sector bounds from a ring table cached per radius in rings_.
 * Only shifts that pass both tests pay for RingCount; other radii go to FindPlain.
 */
#include "engine/bubble_search.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/numeric.h"
#include "engine/ring_count.h"

namespace markwise {

namespace {

// PagePosition clamps rounded coordinates to ±2^24, so sums such as cx - reach stay far inside
// int32 range.
constexpr std::int32_t kFarOff = 1 << 24;
// Beyond this radius the sector table would cost more than it saves.
constexpr std::int32_t kMaxSectorRadius = 200;

// Page DPI over profile DPI, so 300 against 200 gives 1.5; a missing or non-positive DPI on either
// side leaves the axis unscaled.
float AxisScale(std::int32_t pageDpi, std::int32_t profileDpi) {
  if (pageDpi <= 0 || profileDpi <= 0) return 1.0f;
  return static_cast<float>(static_cast<double>(pageDpi) / static_cast<double>(profileDpi));
}

// The least ring count that RingFound accepts; it grows with the count, so
// any bound below this proves the ring falls short.
std::int32_t MinFoundCount(std::int16_t ringLength) {
  // Starts just below 70% with integer division, so the loop runs only a few steps; ringLength
  // must be positive or no count is ever accepted and the loop never ends. For length 10 it starts
  // at 6, and 7 fails (see RingFound), so it returns 8.
  std::int32_t count = std::max(0, ringLength * 7 / 10 - 1);
  while (!RingFound(count, ringLength)) ++count;
  return count;
}

// Sector order that visits opposite sides early, so that a ring lying off
// the circle is usually rejected after two or three sectors.
std::vector<std::int32_t> SpreadOrder(std::int32_t sectors) {
  std::vector<std::int32_t> order;
  std::int32_t bits = 0;
  while ((1 << bits) < sectors) ++bits;
  for (std::int32_t i = 0; i < sectors; ++i) {
    std::int32_t reversed = 0;
    // Reverses the low bits of i; for 8 sectors the order is 0,4,2,6,1,5,3,7, and since SectorsFor
    // passes only 8 or 16 each index appears exactly once.
    for (std::int32_t b = 0; b < bits; ++b) reversed |= ((i >> b) & 1) << (bits - 1 - b);
    order.push_back(reversed);
  }
  return order;
}

}  // namespace

PageScale ScaleOf(const BilevelImage& page, const Profile& profile) {
  return {AxisScale(page.dpiX, profile.DPI_X), AxisScale(page.dpiY, profile.DPI_Y)};
}

// The product is taken in float and only then widened, so it carries float precision.
double ScaledProduct(std::int32_t value, float scale) {
  return static_cast<double>(static_cast<float>(value) * scale);
}

std::int32_t PagePosition(double value) {
  return std::clamp(RoundToInt32(value), -kFarOff, kFarOff);
}

// With nonzero B the stored ring length is scaled by the x scale; otherwise an unchanged radius
// keeps the stored length, and a new one is recomputed by RingLengthOf on a copy carrying that
// radius.
std::int16_t SearchedRingLength(const OmrBubble& bubble, std::int32_t r, float scaleX) {
  if (bubble.B != 0) return RoundToInt16(ScaledProduct(bubble.RingLength, scaleX));
  if (r == bubble.R) return bubble.RingLength;
  OmrBubble searched = bubble;
  searched.R = RoundToInt16(r);
  return RingLengthOf(searched);
}

ExpectedCircle ExpectedCircleOf(const OmrBubble& bubble, PageScale scale, std::int32_t pageHeight) {
  ExpectedCircle circle;
  circle.cx = PagePosition(ScaledProduct(bubble.L, scale.x));
  // The T coordinate is flipped against the page height and kept non-negative; for height 3300, T
  // 100 and y scale 1.5 this gives 3150.
  circle.cy = std::max(0, PagePosition(pageHeight - ScaledProduct(bubble.T, scale.y)));
  // The radius follows the x scale only.
  circle.r = RoundToInt16(ScaledProduct(bubble.R, scale.x));
  circle.ringLength = SearchedRingLength(bubble, circle.r, scale.x);
  return circle;
}

bool RingFound(std::int32_t count, std::int16_t ringLength) {
  if (ringLength <= 0) return false;
  // The ratio is rounded to float before the double comparison, so 7 of 10 gives 0.69999999 and is
  // rejected, while 8 of 10 is accepted.
  const auto ratio = static_cast<float>(static_cast<double>(count) / ringLength);
  return static_cast<double>(ratio) >= 0.7;
}

// Lists (0,0) and then, for each k up to range, the border of the square at distance k, starting
// at (-k,0): up the left side, across the top, down the right, back along the bottom and up the
// left side again.
std::vector<Shift> RingWalk(std::int32_t range) {
  std::vector<Shift> walk{{0, 0}};
  for (std::int32_t k = 1; k <= range; ++k) {
    std::int32_t dx = -k, dy = 0, steps = 0;
    walk.push_back({static_cast<std::int16_t>(dx), static_cast<std::int16_t>(dy)});
    for (;;) {
      // The step limit keeps the walk from climbing the left side twice.
      if (dx == -k && dy < k && steps < k + 2) {
        ++dy;
      } else if (dx < k && dy == k) {
        ++dx;
      } else if (dx == k && dy > -k) {
        --dy;
      } else if (dx > -k && dy == -k) {
        --dx;
      } else if (dx == -k && dy < 0) {
        ++dy;
      } else {
        break;
      }
      ++steps;
      walk.push_back({static_cast<std::int16_t>(dx), static_cast<std::int16_t>(dy)});
    }
  }
  return walk;
}

// The walk is built once and shared by every Find call.
BubbleSearch::BubbleSearch(const BilevelImage& page) : page_(page), walk_(RingWalk(kSearchRange)) {}

std::optional<Shift> BubbleSearch::Find(const ExpectedCircle& circle) {
  if (circle.ringLength <= 0) return std::nullopt;
  const std::int32_t r = circle.r;
  if (r <= 0 || r > kMaxSectorRadius) return FindPlain(circle);
  // Any count below minCount fails RingFound, so the bounds below only need to show a shift cannot
  // reach it.
  const std::int32_t minCount = MinFoundCount(circle.ringLength);

  // Every square the walk can visit lies within reach of the expected centre, so the table covers
  // all InkIn queries below.
  const std::int32_t reach = kSearchRange + r;
  const std::int32_t wx0 = std::max(0, circle.cx - reach);
  const std::int32_t wx1 = std::min(page_.width - 1, circle.cx + reach);
  const std::int32_t wy0 = std::max(0, circle.cy - reach);
  const std::int32_t wy1 = std::min(page_.height - 1, circle.cy + reach);
  if (wx0 > wx1 || wy0 > wy1) return std::nullopt;  // no page pixel in reach: all counts 0
  // Rebuilt on each call, because the window moves with the circle.
  BuildInkTable(wx0, wx1, wy0, wy1);
  const RingSectors& ring = SectorsFor(r);

  for (const Shift& offset : walk_) {
    const std::int32_t x = circle.cx + offset.x;
    const std::int32_t y = circle.cy + offset.y;
    const std::int32_t x0 = std::max(0, x - r), x1 = std::min(page_.width - 1, x + r);
    const std::int32_t y0 = std::max(0, y - r), y1 = std::min(page_.height - 1, y + r);
    // Ring pixels lie inside the clipped square, so its ink bounds the ring count from above.
    if (InkIn(x0, x1, y0, y1) < minCount) continue;
    // Only a square that the page does not clip holds the ring as tabulated.
    const bool whole = x0 == x - r && x1 == x + r && y0 == y - r && y1 == y + r;
    if (whole && !SectorsCanReach(ring, x, y, minCount)) continue;
    // The first shift in walk order that passes wins.
    if (RingFound(RingCount(x, y, r, page_), circle.ringLength)) return offset;
  }
  return std::nullopt;
}

// Calls RingCount at every shift with no pruning.
std::optional<Shift> BubbleSearch::FindPlain(const ExpectedCircle& circle) const {
  for (const Shift& offset : walk_) {
    const std::int32_t count =
        RingCount(circle.cx + offset.x, circle.cy + offset.y, circle.r, page_);
    if (RingFound(count, circle.ringLength)) return offset;
  }
  return std::nullopt;
}

// table_ has one zero row and column in front, so table_[(row+1)*stride + col+1] holds the ink in
// the window from its corner to (col,row), and InkIn needs no edge tests.
void BubbleSearch::BuildInkTable(std::int32_t x0, std::int32_t x1, std::int32_t y0,
                                 std::int32_t y1) {
  tableX0_ = x0;
  tableY0_ = y0;
  tableWidth_ = x1 - x0 + 1;
  tableHeight_ = y1 - y0 + 1;
  const auto stride = static_cast<std::size_t>(tableWidth_) + 1;
  table_.assign(stride * (static_cast<std::size_t>(tableHeight_) + 1), 0);
  for (std::int32_t row = 0; row < tableHeight_; ++row) {
    std::int32_t rowInk = 0;
    const std::size_t above = static_cast<std::size_t>(row) * stride;
    const std::size_t here = above + stride;
    for (std::int32_t col = 0; col < tableWidth_; ++col) {
      rowInk += page_.Ink(x0 + col, y0 + row) ? 1 : 0;
      const auto c = static_cast<std::size_t>(col) + 1;
      table_[here + c] = table_[above + c] + rowInk;
    }
  }
}

// Inclusive rectangle, which must lie inside the table window; an empty one counts 0. The sum is
// taken by inclusion and exclusion of four corners.
std::int32_t BubbleSearch::InkIn(std::int32_t x0, std::int32_t x1, std::int32_t y0,
                                 std::int32_t y1) const {
  if (x0 > x1 || y0 > y1) return 0;
  const auto stride = static_cast<std::size_t>(tableWidth_) + 1;
  const auto left = static_cast<std::size_t>(x0 - tableX0_);
  const auto right = static_cast<std::size_t>(x1 - tableX0_) + 1;
  const auto bottom = static_cast<std::size_t>(y0 - tableY0_) * stride;
  const auto top = (static_cast<std::size_t>(y1 - tableY0_) + 1) * stride;
  return table_[top + right] - table_[top + left] - table_[bottom + right] + table_[bottom + left];
}

bool BubbleSearch::SectorsCanReach(const RingSectors& ring, std::int32_t x, std::int32_t y,
                                   std::int32_t minCount) const {
  // With 40 ring pixels and minCount 29, at most 11 may be missing: two empty 5-pixel sectors and
  // a third with only 3 of its 5 make 12 and reject the shift.
  const std::int32_t allowedMissing = ring.pixels - minCount;
  std::int32_t missing = 0;
  for (const Sector& s : ring.sectors) {
    const std::int32_t ink = InkIn(x + s.x0, x + s.x1, y + s.y0, y + s.y1);
    // A sector's box also holds pixels off the ring, so its ink is capped at the sector's pixel
    // count.
    missing += s.pixels - std::min(s.pixels, ink);
    if (missing > allowedMissing) return false;
  }
  return true;
}

const BubbleSearch::RingSectors& BubbleSearch::SectorsFor(std::int32_t r) {
  if (auto it = rings_.find(r); it != rings_.end()) return it->second;
  // Ring pixels exactly as the ring count finds them around an unclipped centre.
  std::vector<Shift> pixels;
  for (std::int32_t dy = -r; dy <= r; ++dy) {
    for (std::int32_t dx = -r; dx <= r; ++dx) {
      // Pixels whose distance rounds half-to-even to r.
      const double d = RoundHalfEven(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
      if (d == static_cast<double>(r)) {
        pixels.push_back({static_cast<std::int16_t>(dx), static_cast<std::int16_t>(dy)});
      }
    }
  }
  const std::int32_t count = pixels.size() >= 32 ? 16 : 8;
  std::vector<Sector> sectors(static_cast<std::size_t>(count),
                              Sector{r, -r, r, -r, 0});  // empty boxes, grown below
  for (const Shift& p : pixels) {
    // Fraction of a turn from 0 to 1. A pixel at (-r,0) gives exactly 1, which would index past
    // the end, so the index is clamped to the last sector.
    const double turn = (std::atan2(p.y, p.x) + std::numbers::pi) / (2.0 * std::numbers::pi);
    const auto index = std::clamp(static_cast<std::int32_t>(turn * count), 0, count - 1);
    Sector& s = sectors[static_cast<std::size_t>(index)];
    s.x0 = std::min<std::int32_t>(s.x0, p.x);
    s.x1 = std::max<std::int32_t>(s.x1, p.x);
    s.y0 = std::min<std::int32_t>(s.y0, p.y);
    s.y1 = std::max<std::int32_t>(s.y1, p.y);
    ++s.pixels;
  }
  RingSectors ring;
  ring.pixels = static_cast<std::int32_t>(pixels.size());
  for (std::int32_t index : SpreadOrder(count)) {
    const Sector& s = sectors[static_cast<std::size_t>(index)];
    // Sectors that got no pixels are dropped, and the rest follow the order from SpreadOrder.
    if (s.pixels > 0) ring.sectors.push_back(s);
  }
  return rings_.emplace(r, std::move(ring)).first->second;
}

}  // namespace markwise
