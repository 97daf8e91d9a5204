#include "engine/analysis/bubble_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <numbers>

#include "engine/analysis/numeric.h"
#include "engine/analysis/ring_contrast.h"
#include "engine/analysis/ring_count.h"

namespace markwise {

namespace {

constexpr std::int32_t kFarOff = 1 << 24;
// Beyond this radius the sector table would cost more than it saves.
constexpr std::int32_t kMaxSectorRadius = 200;

float AxisScale(std::int32_t pageDpi, std::int32_t profileDpi) {
  if (pageDpi <= 0 || profileDpi <= 0) return 1.0f;
  return static_cast<float>(static_cast<double>(pageDpi) / static_cast<double>(profileDpi));
}

// The least ring count that RingFound accepts; it grows with the count, so
// any bound below this proves the ring falls short.
std::int32_t MinFoundCount(std::int16_t ringLength) {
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
    for (std::int32_t b = 0; b < bits; ++b) reversed |= ((i >> b) & 1) << (bits - 1 - b);
    order.push_back(reversed);
  }
  return order;
}

// kLeadingInk[byte][i]: ink among the i + 1 leftmost pixels of a byte.
constexpr std::array<std::array<std::int32_t, 8>, 256> LeadingInkTable() {
  std::array<std::array<std::int32_t, 8>, 256> table{};
  for (std::size_t byte = 0; byte < 256; ++byte) {
    std::int32_t count = 0;
    for (std::size_t i = 0; i < 8; ++i) {
      count += static_cast<std::int32_t>((byte >> (7 - i)) & 1);
      table[byte][i] = count;
    }
  }
  return table;
}
constexpr auto kLeadingInk = LeadingInkTable();

// Splits ring pixels by angle into `count` sectors, the first starting
// `startTurn` of a full turn before the left end of the ring; the sectors
// come in SpreadOrder, empty ones left out.
std::vector<BubbleSearchSector> SplitRing(const std::vector<Shift>& pixels, std::int32_t r,
                                          std::int32_t count, double startTurn) {
  std::vector<BubbleSearchSector> sectors(static_cast<std::size_t>(count),
                                          BubbleSearchSector{r, -r, r, -r, 0});  // grown below
  for (const Shift& p : pixels) {
    double turn = (std::atan2(p.y, p.x) + std::numbers::pi) / (2.0 * std::numbers::pi) + startTurn;
    if (turn >= 1.0) turn -= 1.0;
    const auto index = std::clamp(static_cast<std::int32_t>(turn * count), 0, count - 1);
    BubbleSearchSector& s = sectors[static_cast<std::size_t>(index)];
    s.x0 = std::min<std::int32_t>(s.x0, p.x);
    s.x1 = std::max<std::int32_t>(s.x1, p.x);
    s.y0 = std::min<std::int32_t>(s.y0, p.y);
    s.y1 = std::max<std::int32_t>(s.y1, p.y);
    ++s.pixels;
  }
  std::vector<BubbleSearchSector> ordered;
  for (std::int32_t index : SpreadOrder(count)) {
    const BubbleSearchSector& s = sectors[static_cast<std::size_t>(index)];
    if (s.pixels > 0) ordered.push_back(s);
  }
  return ordered;
}

// The ring pixels as runs along the rows, each an exact box of its pixels.
std::vector<BubbleSearchSector> RowRuns(const std::vector<Shift>& pixels) {
  std::vector<BubbleSearchSector> runs;
  for (const Shift& p : pixels) {  // row by row, left to right
    if (!runs.empty() && runs.back().y0 == p.y && runs.back().x1 + 1 == p.x) {
      ++runs.back().x1;
      ++runs.back().pixels;
    } else {
      runs.push_back({p.x, p.x, p.y, p.y, 1});
    }
  }
  return runs;
}

// The walk of the fixed search range, made once.
const std::vector<Shift>& SearchWalk() {
  static const std::vector<Shift> walk = RingWalk(kSearchRange);
  return walk;
}

}  // namespace

PageScale ScaleOf(const BilevelImage& page, const Profile& profile) {
  return {AxisScale(page.dpiX, profile.DPI_X), AxisScale(page.dpiY, profile.DPI_Y)};
}

double ScaledProduct(std::int32_t value, float scale) {
  return static_cast<double>(static_cast<float>(value) * scale);
}

std::int32_t PagePosition(double value) {
  return std::clamp(RoundToInt32(value), -kFarOff, kFarOff);
}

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
  circle.cy = std::max(0, PagePosition(pageHeight - ScaledProduct(bubble.T, scale.y)));
  circle.r = RoundToInt16(ScaledProduct(bubble.R, scale.x));
  circle.ringLength = SearchedRingLength(bubble, circle.r, scale.x);
  if (bubble.B == 0 && ScaledProduct(bubble.R, scale.x) != static_cast<double>(circle.r)) {
    circle.wholeRadius = false;
    circle.lowerRingLength = SearchedRingLength(bubble, circle.r - 1, scale.x);
    circle.upperRingLength = SearchedRingLength(bubble, circle.r + 1, scale.x);
  }
  return circle;
}

ExpectedCircle AtPrintScale(ExpectedCircle circle, const OmrBubble& bubble, float printScale) {
  circle.r = RoundToInt32(bubble.R * static_cast<double>(printScale));
  circle.ringLength = SearchedRingLength(bubble, circle.r, printScale);
  circle.wholeRadius = bubble.B != 0;
  if (!circle.wholeRadius) {
    circle.lowerRingLength = SearchedRingLength(bubble, circle.r - 1, printScale);
    circle.upperRingLength = SearchedRingLength(bubble, circle.r + 1, printScale);
  }
  return circle;
}

bool RingFound(std::int32_t count, std::int16_t ringLength) {
  if (ringLength <= 0) return false;
  const auto ratio = static_cast<float>(static_cast<double>(count) / ringLength);
  return static_cast<double>(ratio) >= 0.7;
}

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

std::vector<Shift> RingWalk(std::int32_t range) {
  std::vector<Shift> walk{{0, 0}};
  for (std::int32_t k = 1; k <= range; ++k) {
    std::int32_t dx = -k, dy = 0, steps = 0;
    walk.push_back({static_cast<std::int16_t>(dx), static_cast<std::int16_t>(dy)});
    for (;;) {
      // Up the left side from the middle at the start and from the bottom
      // corner at the end; the step limit keeps the walk from climbing it twice.
      if (dx == -k && (dy < 0 || (dy < k && steps < k + 2))) {
        ++dy;
      } else if (dx < k && dy == k) {
        ++dx;
      } else if (dx == k && dy > -k) {
        --dy;
      } else if (dx > -k && dy == -k) {
        --dx;
      } else {
        break;
      }
      ++steps;
      walk.push_back({static_cast<std::int16_t>(dx), static_cast<std::int16_t>(dy)});
    }
  }
  return walk;
}

BubbleSearch::BubbleSearch(const BilevelImage& page) : page_(page), walk_(SearchWalk()) {}

std::optional<Shift> BubbleSearch::Find(const ExpectedCircle& circle) {
  return Find(circle, LazyNearby());
}

std::optional<Shift> BubbleSearch::Find(const ExpectedCircle& circle,
                                        const std::vector<NearbyDisc>& nearby) {
  return Find(circle, LazyNearby(nearby));
}

std::optional<Shift> BubbleSearch::Find(const ExpectedCircle& circle, const LazyNearby& nearby) {
  if (const auto shift = FindAtRadius(circle, nearby)) return shift;
  if (circle.wholeRadius) return std::nullopt;
  std::optional<Shift> best;
  for (const std::int32_t step : {-1, 1}) {
    ExpectedCircle other = circle;
    other.r = circle.r + step;
    other.ringLength = step < 0 ? circle.lowerRingLength : circle.upperRingLength;
    if (other.r < 1) continue;
    const auto shift = FindAtRadius(other, nearby);
    if (!shift) continue;
    const auto ring = [](Shift s) { return std::max(std::abs(s.x), std::abs(s.y)); };
    if (!best || ring(*shift) < ring(*best)) best = shift;
  }
  return best;
}

bool BubbleSearch::RingAt(std::int32_t x, std::int32_t y, const ExpectedCircle& circle,
                          const LazyNearby& nearby) const {
  // The band first: the places the sector test lets through nearly all hold
  // a ring, most of them inside a filled mark, whose band is ink at once.
  return RingStandsOut(page_, x, y, nearby.Band(circle.r)) &&
         RingFound(RingCount(x, y, circle.r, page_), circle.ringLength);
}

std::optional<Shift> BubbleSearch::FindAtRadius(const ExpectedCircle& circle,
                                                const LazyNearby& nearby) {
  if (circle.ringLength <= 0) return std::nullopt;
  const std::int32_t r = circle.r;
  const std::int32_t minCount = MinFoundCount(circle.ringLength);
  // Too little ink within reach for any ring: the usual case for a profile
  // whose bubbles lie where this page is blank.
  if (InkNear(circle.cx, circle.cy, kSearchRange + std::max(0, r)) < minCount) {
    return std::nullopt;
  }
  // The expected place first: a page that fits its profile costs one count.
  if (RingAt(circle.cx, circle.cy, circle, nearby)) return Shift{};
  if (r <= 0 || r > kMaxSectorRadius) return FindPlain(circle, nearby);
  // Wide enough for the band outside the ring too.
  BuildInkTable(circle.cx, circle.cy, kSearchRange + r + kBandReach);
  const RingSectors& ring = SectorsFor(r);
  MarkLiveBlocks(circle, ring, minCount);
  for (std::size_t i = 1; i < walk_.size(); ++i) {
    const Shift offset = walk_[i];
    if (!live_[BlockOf(offset.x) * kBlocks + BlockOf(offset.y)]) continue;
    const std::int32_t x = circle.cx + offset.x;
    const std::int32_t y = circle.cy + offset.y;
    const std::int32_t x0 = std::max(0, x - r), x1 = std::min(page_.width - 1, x + r);
    const std::int32_t y0 = std::max(0, y - r), y1 = std::min(page_.height - 1, y + r);
    if (InkIn(x0, x1, y0, y1) < minCount) continue;
    // Only a square that the page does not clip holds the ring as tabulated.
    const bool whole = x0 == x - r && x1 == x + r && y0 == y - r && y1 == y + r;
    // The four arcs first: cheap, and enough for most places off a circle.
    // Then the band, which settles places inside filled marks; then finer
    // sectors and the exact runs, which leave the ring count only the places
    // where the ring does hold enough ink.
    if (whole) {
      if (!SplitCanReach(ring.quarters, ring.pixels, x, y, minCount)) continue;
      if (BandSurelyInked(x, y, nearby.Band(r))) continue;
      if (!SplitCanReach(ring.sectors, ring.pixels, x, y, minCount) ||
          !SplitCanReach(ring.runs, ring.pixels, x, y, minCount)) {
        continue;
      }
    }
    if (RingAt(x, y, circle, nearby)) return offset;
  }
  return std::nullopt;
}

void BubbleSearch::MarkLiveBlocks(const ExpectedCircle& circle, const RingSectors& ring,
                                  std::int32_t minCount) {
  // A block of centres whose squares together hold too little ink, or whose
  // quarter arcs, each widened by the block, do, cannot hold a ring that
  // reaches the ratio, wherever in the block it lies.
  const std::int32_t r = circle.r;
  for (std::size_t bx = 0; bx < kBlocks; ++bx) {
    const std::int32_t dx0 = -kSearchRange + static_cast<std::int32_t>(bx) * kBlockSize;
    const std::int32_t dx1 = std::min(kSearchRange, dx0 + kBlockSize - 1);
    const std::int32_t left = circle.cx + dx0, right = circle.cx + dx1;
    for (std::size_t by = 0; by < kBlocks; ++by) {
      const std::int32_t dy0 = -kSearchRange + static_cast<std::int32_t>(by) * kBlockSize;
      const std::int32_t dy1 = std::min(kSearchRange, dy0 + kBlockSize - 1);
      const std::int32_t bottom = circle.cy + dy0, top = circle.cy + dy1;
      bool& live = live_[bx * kBlocks + by];
      live = InkIn(std::max(0, left - r), std::min(page_.width - 1, right + r),
                   std::max(0, bottom - r), std::min(page_.height - 1, top + r)) >= minCount;
      const bool whole =
          left - r >= 0 && right + r < page_.width && bottom - r >= 0 && top + r < page_.height;
      if (!live || !whole) continue;
      std::int32_t missing = 0;
      for (const Sector& q : ring.quarters) {
        const std::int32_t ink = InkIn(left + q.x0, right + q.x1, bottom + q.y0, top + q.y1);
        missing += q.pixels - std::min(q.pixels, ink);
      }
      live = missing <= ring.pixels - minCount;
    }
  }
}

std::optional<Shift> BubbleSearch::FindPlain(const ExpectedCircle& circle,
                                             const LazyNearby& nearby) const {
  for (std::size_t i = 1; i < walk_.size(); ++i) {
    const Shift offset = walk_[i];
    if (RingAt(circle.cx + offset.x, circle.cy + offset.y, circle, nearby)) return offset;
  }
  return std::nullopt;
}

std::int32_t BubbleSearch::InkNear(std::int32_t cx, std::int32_t cy, std::int32_t reach) const {
  const std::int32_t x0 = std::max(0, cx - reach), x1 = std::min(page_.width - 1, cx + reach);
  const std::int32_t y0 = std::max(0, cy - reach), y1 = std::min(page_.height - 1, cy + reach);
  if (x0 > x1 || y0 > y1) return 0;
  const auto first = static_cast<std::size_t>(x0 >> 3), last = static_cast<std::size_t>(x1 >> 3);
  const auto leftMask = static_cast<std::uint8_t>(0xFFu >> (x0 & 7));
  const auto rightMask = static_cast<std::uint8_t>(0xFFu << (7 - (x1 & 7)));
  // A table rather than std::popcount: without a target flag for the popcnt
  // instruction the latter is a library call per byte.
  auto inkOf = [](std::uint8_t byte) { return kLeadingInk[byte][7]; };
  std::int32_t ink = 0;
  for (std::int32_t y = y0; y <= y1; ++y) {
    const std::uint8_t* row =
        page_.bits.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(page_.pitch);
    if (first == last) {
      ink += inkOf(static_cast<std::uint8_t>(row[first] & leftMask & rightMask));
      continue;
    }
    ink += inkOf(static_cast<std::uint8_t>(row[first] & leftMask));
    for (std::size_t b = first + 1; b < last; ++b) ink += inkOf(row[b]);
    ink += inkOf(static_cast<std::uint8_t>(row[last] & rightMask));
  }
  return ink;
}

void BubbleSearch::BuildInkTable(std::int32_t cx, std::int32_t cy, std::int32_t reach) {
  tableX0_ = std::max(0, cx - reach);
  tableY0_ = std::max(0, cy - reach);
  tableWidth_ = std::min(page_.width - 1, cx + reach) - tableX0_ + 1;
  tableHeight_ = std::min(page_.height - 1, cy + reach) - tableY0_ + 1;
  const auto stride = static_cast<std::size_t>(tableWidth_) + 1;
  // Only the first row and column need zeros; every other entry is written.
  table_.resize(std::max(table_.size(), stride * (static_cast<std::size_t>(tableHeight_) + 1)));
  std::fill_n(table_.begin(), stride, 0);
  for (std::int32_t row = 0; row < tableHeight_; ++row) {
    table_[static_cast<std::size_t>(row + 1) * stride] = 0;
    const std::uint8_t* bits = page_.bits.data() + static_cast<std::size_t>(tableY0_ + row) *
                                                       static_cast<std::size_t>(page_.pitch);
    const std::int32_t* above = table_.data() + static_cast<std::size_t>(row) * stride + 1;
    std::int32_t* here = table_.data() + static_cast<std::size_t>(row + 1) * stride + 1;
    std::int32_t rowInk = 0;
    std::int32_t col = 0;
    auto single = [&](std::int32_t x) {
      rowInk += (bits[x >> 3] >> (7 - (x & 7))) & 1;
      here[col] = above[col] + rowInk;
      ++col;
    };
    while (col < tableWidth_ && ((tableX0_ + col) & 7) != 0) single(tableX0_ + col);
    // Whole bytes at a time: most of them are white.
    for (; col + 8 <= tableWidth_; col += 8) {
      const std::array<std::int32_t, 8>& prefix = kLeadingInk[bits[(tableX0_ + col) >> 3]];
#pragma GCC unroll 8
      for (std::size_t i = 0; i < 8; ++i) {
        const auto at = static_cast<std::size_t>(col) + i;
        here[at] = above[at] + rowInk + prefix[i];
      }
      rowInk += prefix[7];
    }
    while (col < tableWidth_) single(tableX0_ + col);
  }
}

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

bool BubbleSearch::BandSurelyInked(std::int32_t x, std::int32_t y, const BandShape& band) const {
  if (x - band.reach < tableX0_ || y - band.reach < tableY0_ ||
      x + band.reach >= tableX0_ + tableWidth_ || y + band.reach >= tableY0_ + tableHeight_) {
    return false;
  }
  std::int64_t inked = 0;
  for (const BandShape::Box& box : band.boxes) {
    if (box.pixels == 0) continue;
    const std::int64_t area = std::int64_t{box.x1 - box.x0 + 1} * std::int64_t{box.y1 - box.y0 + 1};
    const std::int64_t ink = InkIn(x + box.x0, x + box.x1, y + box.y0, y + box.y1);
    inked += std::max<std::int64_t>(0, ink - (area - box.pixels));
  }
  return inked * 10 > band.pixels * 3;
}

bool BubbleSearch::SplitCanReach(const std::vector<Sector>& split, std::int32_t ringPixels,
                                 std::int32_t x, std::int32_t y, std::int32_t minCount) const {
  const std::int32_t allowedMissing = ringPixels - minCount;
  std::int32_t missing = 0;
  for (const Sector& s : split) {
    const std::int32_t ink = InkIn(x + s.x0, x + s.x1, y + s.y0, y + s.y1);
    missing += s.pixels - std::min(s.pixels, ink);
    if (missing > allowedMissing) return false;
  }
  return true;
}

const BubbleSearch::RingSectors& BubbleSearch::SectorsFor(std::int32_t r) {
  if (auto it = rings_.find(r); it != rings_.end()) return *it->second;
  return *rings_.emplace(r, &SharedSectors(r)).first->second;
}

// Worked out once per radius for the whole program: every page's search asks
// for the same few radii, and the angles cost more than many searches.
const BubbleSearch::RingSectors& BubbleSearch::SharedSectors(std::int32_t r) {
  static std::mutex guard;
  static std::map<std::int32_t, RingSectors> shared;  // never shrinks: references stay
  const std::lock_guard<std::mutex> hold(guard);
  if (auto it = shared.find(r); it != shared.end()) return it->second;
  // Ring pixels exactly as the ring count finds them around an unclipped centre.
  std::vector<Shift> pixels;
  for (std::int32_t dy = -r; dy <= r; ++dy) {
    for (std::int32_t dx = -r; dx <= r; ++dx) {
      const double d = RoundHalfEven(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
      if (d == static_cast<double>(r)) {
        pixels.push_back({static_cast<std::int16_t>(dx), static_cast<std::int16_t>(dy)});
      }
    }
  }
  RingSectors ring;
  ring.pixels = static_cast<std::int32_t>(pixels.size());
  // Quarters centred on the axes have flat boxes that hug their arcs.
  ring.quarters = SplitRing(pixels, r, 4, 0.125);
  ring.sectors = SplitRing(pixels, r, pixels.size() >= 32 ? 16 : 8, 0.0);
  ring.runs = RowRuns(pixels);
  return shared.emplace(r, std::move(ring)).first->second;
}

}  // namespace markwise
