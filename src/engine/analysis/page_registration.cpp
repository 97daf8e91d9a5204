#include "engine/analysis/page_registration.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <utility>

#include "engine/analysis/bubble_detection.h"
#include "engine/analysis/bubble_search.h"
#include "engine/analysis/form_classification.h"
#include "engine/analysis/grid_steps.h"
#include "engine/analysis/numeric.h"
#include "engine/analysis/ring_count.h"

namespace markwise {

namespace {

// Radii from which the halved page is searched: its rings are then 4 or more.
constexpr std::int32_t kHalvedFrom = 8;
// The print beside the bubbles tells one turn from another when it favours
// it by 3 % of the places looked at; bleed-through from the back of the
// sheet and labels cut off at the page's edge leave less.
constexpr std::int64_t kLabelsTellPerMille = 30;
// The sheet's place tells when one turn puts it an eighth of the page's
// shorter side nearer the middle than any other does.
constexpr std::int32_t kSheetTellsShare = 8;

// Each pair of bits of a byte OR-ed into one: 8 pixels -> 4.
std::array<std::uint8_t, 256> PairTable() {
  std::array<std::uint8_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    unsigned nibble = 0;
    for (unsigned pair = 0; pair < 4; ++pair) {
      if ((byte >> (6 - 2 * pair) & 3u) != 0) nibble |= 8u >> pair;
    }
    table[byte] = static_cast<std::uint8_t>(nibble);
  }
  return table;
}

// 64 pixels, the first in the top bit, to 32: each pair ORed into one, the
// pairs' bits then gathered in halving steps.
std::uint32_t HalvedWord(std::uint64_t x) {
  x = (x | (x << 1)) & 0xAAAAAAAAAAAAAAAAull;
  x = (x | (x << 1)) & 0xCCCCCCCCCCCCCCCCull;
  x = (x | (x << 2)) & 0xF0F0F0F0F0F0F0F0ull;
  x = (x | (x << 4)) & 0xFF00FF00FF00FF00ull;
  x = (x | (x << 8)) & 0xFFFF0000FFFF0000ull;
  x = (x | (x << 16)) & 0xFFFFFFFF00000000ull;
  return static_cast<std::uint32_t>(x >> 32);
}

// The radius most of the profile's bubbles have.
std::int16_t CommonRadius(const Profile& profile) {
  std::map<std::int16_t, std::int32_t> counts;
  const std::int32_t usable = UsableBubbleCount(profile);
  for (std::int32_t j = 0; j < usable; ++j) {
    ++counts[profile.Verariz[static_cast<std::size_t>(j)].R];
  }
  std::int16_t radius = 0;
  std::int32_t most = 0;
  for (const auto& [r, count] : counts) {
    if (count > most) {
      most = count;
      radius = r;
    }
  }
  return radius;
}

// Whether a printed ring of about radius r lies within 2 pixels of (x, y):
// the circle search passes over rings it cannot tell apart, near the edges
// and where print touches them.
bool RingNear(const BilevelImage& page, std::int32_t x, std::int32_t y, std::int32_t r) {
  // Most places asked about are paper: too little ink in the square that
  // every ring tried lies in, and none of them can be found there.
  const std::int32_t reach = r + 1 + 2;
  const std::int32_t x0 = std::max(0, x - reach), x1 = std::min(page.width - 1, x + reach);
  std::int32_t ink = 0;
  for (std::int32_t row = std::max(0, y - reach); row <= std::min(page.height - 1, y + reach);
       ++row) {
    ink += RowInk(page, row, x0, x1);
  }
  // Well below the ratio of the shortest ring tried: a bound, not a test.
  const std::int32_t shortest = RoundToInt32(2 * 3.14159265358979 * std::max(2, r - 1));
  if (10 * ink < 6 * shortest) return false;
  for (std::int32_t radius = std::max(2, r - 1); radius <= r + 1; ++radius) {
    const auto length = static_cast<std::int16_t>(RoundToInt32(2 * 3.14159265358979 * radius));
    for (std::int32_t dy = -2; dy <= 2; ++dy) {
      for (std::int32_t dx = -2; dx <= 2; ++dx) {
        if (RingFound(RingCount(x + dx, y + dy, radius, page), length)) return true;
      }
    }
  }
  return false;
}

// Bubbles the placement puts on a found circle, on a printed ring the
// search missed or on a filled disc, which the circle search passes over.
// Once it is plain that no more than `toBeat` are, the count stops there.
std::int32_t PlacedBubbles(const BilevelImage& page, const std::vector<PlanePoint>& form,
                           std::int16_t formRadius, const PointRegistration& registration,
                           std::int32_t toBeat = -1) {
  const AffineTransform& t = registration.transform;
  const std::int32_t r = RoundToInt32(formRadius * std::sqrt(std::abs(t.Determinant())));
  const std::int32_t disc = r - 2;
  // Pixels of a whole disc of that radius, as DiscCount measures it.
  const double whole = 3.14159265358979 * (disc + 0.5) * (disc + 0.5);
  std::int32_t placed = 0;
  for (const std::int32_t partner : registration.partner) placed += partner >= 0 ? 1 : 0;
  auto unsure = static_cast<std::int32_t>(form.size()) - placed;
  for (std::size_t i = 0; i < form.size(); ++i) {
    if (registration.partner[i] >= 0) continue;
    // Looking at the bubbles on no circle costs most.
    if (placed + unsure <= toBeat) break;
    --unsure;
    const PlanePoint at = t.Apply(form[i]);
    const std::int32_t x = RoundToInt32(at.x), y = RoundToInt32(at.y);
    if (x < 0 || y < 0 || x >= page.width || y >= page.height) continue;
    if ((disc >= 2 && DiscCount(x, y, disc, page) >= 0.8 * whole) || RingNear(page, x, y, r)) {
      ++placed;
    }
  }
  return placed;
}

}  // namespace

LabelInk LabelSide(const BilevelImage& page, const std::vector<PlanePoint>& form,
                   std::int16_t formRadius, double reach, const AffineTransform& t) {
  // Samples half a radius apart: print is strokes a radius or so wide, and
  // only the sign of the sum counts.
  const double step = std::max(2.0, 0.5 * formRadius);
  // The page place of a form offset, rounded the plain way: a tally, not a
  // measurement any result carries. Off the page is white; on it, truncation
  // rounds down.
  const double width = page.gridWidth, height = page.height;
  const auto inkAt = [&](double x, double y) {
    const double column = x + 0.5, row = y + 0.5;
    if (!(column >= 0 && row >= 0 && column < width && row < height)) return 0;
    return page.Ink(static_cast<std::int32_t>(column), static_cast<std::int32_t>(row)) ? 1 : 0;
  };
  // The bubbles of a form row sample the same line, and where their samples
  // fall on the same form place (bubbles a whole number of steps apart) the
  // place is the same to the last bit: it is looked at once. Places are kept
  // by half form pixels, which is what bubble places and steps come in.
  std::vector<std::size_t> byRow(form.size());
  for (std::size_t i = 0; i < byRow.size(); ++i) byRow[i] = i;
  std::stable_sort(byRow.begin(), byRow.end(),
                   [&form](std::size_t a, std::size_t b) { return form[a].y < form[b].y; });
  std::vector<std::uint32_t> seen;  // the pass a place was last looked at in
  std::vector<std::uint8_t> inked;
  std::uint32_t pass = 0;
  LabelInk ink;
  for (std::size_t first = 0; first < byRow.size();) {
    std::size_t end = first;
    double lowest = form[byRow[first]].x, highest = lowest;
    while (end < byRow.size() && form[byRow[end]].y == form[byRow[first]].y) {
      lowest = std::min(lowest, form[byRow[end]].x);
      highest = std::max(highest, form[byRow[end]].x);
      ++end;
    }
    const double origin = std::floor(2 * (lowest - reach)) - 1;
    const auto places = static_cast<std::size_t>(2 * (highest + reach) - origin) + 2;
    if (seen.size() < places) {
      seen.resize(places, 0);
      inked.resize(places, 0);
    }
    const double y = form[byRow[first]].y;
    for (const double m : {-0.5 * formRadius, 0.0, 0.5 * formRadius}) {
      ++pass;
      // t.Apply({x, y + m}) term by term, the row's share once.
      const double along = t.b * (y + m), down = t.e * (y + m);
      const auto inkOf = [&](double x) {
        const double half = 2 * x - origin;  // within the row's places
        const auto place = static_cast<std::size_t>(half);
        if (static_cast<double>(place) != half) {
          return inkAt(t.a * x + along + t.c, t.d * x + down + t.f);
        }
        if (seen[place] != pass) {
          seen[place] = pass;
          inked[place] =
              static_cast<std::uint8_t>(inkAt(t.a * x + along + t.c, t.d * x + down + t.f));
        }
        return static_cast<int>(inked[place]);
      };
      for (std::size_t i = first; i < end; ++i) {
        const double px = form[byRow[i]].x;
        for (double k = 2.0 * formRadius; k <= reach; k += step) {
          ink.side += inkOf(px - k) - inkOf(px + k);
          ++ink.samples;
        }
      }
    }
    first = end;
  }
  return ink;
}

namespace {

// How far the middle of the form's sheet lies from the middle of the page,
// taking the sheet as large as the page (turned with the form): a feeder
// shifts a sheet a little, and a form turned the wrong way round puts its
// sheet far off wherever its bubbles do not sit in the middle.
double SheetOffset(const BilevelImage& page, const FormPlacement& placement, double scale) {
  const bool across = placement.rotation == 90 || placement.rotation == 270;
  const double width = across ? page.height : page.width;
  const double height = across ? page.width : page.height;
  const PlanePoint middle = placement.transform.Apply({width / 2.0 / scale, -height / 2.0 / scale});
  return std::hypot(middle.x - page.width / 2.0, middle.y - page.height / 2.0);
}

// A form whose bubbles repeat at even steps fits nearly as well a row or a
// column off, where only the bubbles at its ends miss: the placement moves a
// step at a time along the form's rows and columns while that places more
// of its bubbles.
PointRegistration StepToMostPlaced(const BilevelImage& page, const std::vector<PlanePoint>& form,
                                   std::int16_t formRadius, const PointGrid& grid,
                                   const RegistrationLimits& limits,
                                   const std::vector<PlanePoint>& steps, PointRegistration start,
                                   std::int32_t& placed) {
  placed = PlacedBubbles(page, form, formRadius, start);
  for (int moves = 0; moves < 4; ++moves) {
    bool moved = false;
    for (const PlanePoint step : steps) {
      for (const double sign : {1.0, -1.0}) {
        const AffineTransform along{1, 0, sign * step.x, 0, 1, sign * step.y};
        PointRegistration next = ScorePlacement(start.transform.After(along), form, grid, limits);
        const std::int32_t count = PlacedBubbles(page, form, formRadius, next, placed);
        if (count <= placed) continue;
        placed = count;
        start = std::move(next);
        moved = true;
      }
    }
    if (!moved) break;
  }
  return start;
}

// Of placements that fit alike (a form whose bubbles lie symmetrically fits
// turned too), the one the print beside the bubbles and the place of the
// sheet point to. Where only one of the two tells, it decides; where they
// disagree or neither tells, the placement the labels favour is kept with
// its turn in doubt, for the operator to look at.
FormPlacement ChooseTurn(const BilevelImage& page, const std::vector<PlanePoint>& form,
                         std::int16_t formRadius, double labelReach, double scale,
                         std::vector<FormPlacement> close) {
  struct Rival {
    std::size_t index;
    LabelInk labels;
    double offset;
  };
  std::vector<Rival> rivals;
  for (std::size_t i = 0; i < close.size(); ++i) {
    rivals.push_back({i, LabelSide(page, form, formRadius, labelReach, close[i].transform),
                      SheetOffset(page, close[i], scale)});
  }
  if (rivals.size() < 2) return close.front();
  const auto byLabels = [](const Rival& a, const Rival& b) {
    return a.labels.side > b.labels.side;
  };
  const auto byOffset = [](const Rival& a, const Rival& b) { return a.offset < b.offset; };
  std::stable_sort(rivals.begin(), rivals.end(), byLabels);
  const Rival labelled = rivals[0];
  const bool labelsTell = (labelled.labels.side - rivals[1].labels.side) * 1000 >=
                          kLabelsTellPerMille * labelled.labels.samples;
  std::stable_sort(rivals.begin(), rivals.end(), byOffset);
  const Rival placed = rivals[0];
  const bool sheetTells = rivals[1].offset - placed.offset >=
                          static_cast<double>(std::min(page.width, page.height)) / kSheetTellsShare;
  FormPlacement chosen = close[labelled.index];
  if (sheetTells && (!labelsTell || placed.index == labelled.index)) {
    chosen = close[placed.index];
  } else if (!labelsTell || sheetTells) {
    chosen.turnInDoubt = true;
  }
  return chosen;
}

}  // namespace

BilevelImage HalvePage(const BilevelImage& page) {
  static const std::array<std::uint8_t, 256> kPairs = PairTable();
  BilevelImage half =
      BilevelImage::Blank(page.width / 2, page.height / 2, page.dpiX / 2, page.dpiY / 2);
  // Only the bytes that hold the halved page's pixels: one more would spill
  // into the next row of a page whose halved width fills its row.
  const auto sourceBytes = static_cast<std::size_t>((2 * half.width + 7) / 8);
  for (std::int32_t y = 0; y < half.height; ++y) {
    const std::uint8_t* low =
        page.bits.data() + static_cast<std::size_t>(2 * y) * static_cast<std::size_t>(page.pitch);
    const std::uint8_t* high = low + static_cast<std::size_t>(page.pitch);
    std::uint8_t* out =
        half.bits.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(half.pitch);
    std::size_t k = 0;
    // Eight bytes of both rows at a time, white ones passed over: most of a
    // page is paper.
    for (; k + 8 <= sourceBytes; k += 8) {
      std::uint64_t lowWord = 0, highWord = 0;
      std::memcpy(&lowWord, low + k, 8);
      std::memcpy(&highWord, high + k, 8);
      if ((lowWord | highWord) == 0) continue;
      const std::uint32_t halved = HalvedWord(__builtin_bswap64(lowWord | highWord));
      const std::uint32_t stored = __builtin_bswap32(halved);
      std::memcpy(out + k / 2, &stored, 4);
    }
    for (; k < sourceBytes; ++k) {
      const std::uint8_t nibble = kPairs[low[k] | high[k]];
      if (nibble == 0) continue;
      out[k / 2] = static_cast<std::uint8_t>(out[k / 2] | (k % 2 == 0 ? nibble << 4 : nibble));
    }
  }
  return half;
}

InkGrid& PageCircles::Bridged(bool halved) {
  std::unique_ptr<InkGrid>& grid = halved ? half_ : full_;
  if (!grid) {
    grid = std::make_unique<InkGrid>(halved ? HalvePage(page_) : page_);
    BridgeGaps(*grid);
  }
  return *grid;
}

const std::vector<PlanePoint>& PageCircles::Of(std::int32_t radius) {
  const auto known = found_.find(radius);
  if (known != found_.end()) return known->second;
  std::vector<PlanePoint>& centres = found_[radius];
  const bool halved = radius >= kHalvedFrom;
  const InkGrid& grid = Bridged(halved);
  const std::int32_t searched = halved ? RoundToInt32(radius / 2.0) : radius;
  for (const DetectedBubble& b : FindCircles(grid, static_cast<std::int16_t>(searched))) {
    // A halved pixel covers two of the page's; its centre lies between them.
    centres.push_back(halved ? PlanePoint{2.0 * b.x + 0.5, 2.0 * b.y + 0.5}
                             : PlanePoint{static_cast<double>(b.x), static_cast<double>(b.y)});
  }
  return centres;
}

std::optional<FormPlacement> PlaceForm(const BilevelImage& page, const Profile& profile,
                                       PageCircles& circles) {
  const std::vector<PlanePoint> form = FormPoints(profile);
  if (form.size() < 3) return std::nullopt;
  const PageScale scale = ScaleOf(page, profile);
  const double expected = (static_cast<double>(scale.x) + static_cast<double>(scale.y)) / 2;
  const std::int16_t formRadius = CommonRadius(profile);
  const std::int32_t radius = RoundToInt32(formRadius * expected);
  if (radius < 3) return std::nullopt;
  RegistrationLimits limits;
  limits.expectedScale = expected;
  limits.tolerance = std::max(3.0, 0.6 * radius);
  // Fewer than a quarter of the form's circles are not looked at below.
  limits.minInliers = static_cast<std::int32_t>((form.size() + 3) / 4);
  const std::vector<PointRegistration> found =
      RegisterPointsPerTurn(form, circles.Of(radius), limits);
  // A page that shows under a quarter of the form's circles holds another
  // form, or too little of this one to place; looking closer costs more.
  if (found.empty() || 4 * found.front().inliers < static_cast<std::int32_t>(form.size())) {
    return std::nullopt;
  }
  // An inch of the form, or 40 radii where the profile gives no resolution.
  const double labelReach = profile.DPI_X > 0 ? profile.DPI_X : 40.0 * formRadius;
  // Placements about as good as the best: a form whose bubbles lie
  // symmetrically fits turned half round too, and only its print beside the
  // bubbles tells which way is up.
  std::vector<FormPlacement> placed;
  std::int32_t mostInliers = 0;
  const std::vector<PlanePoint> steps = GridSteps(form);
  const PointGrid grid = FoundPointGrid(circles.Of(radius), limits);
  for (const PointRegistration& candidate : found) {
    // Placements on half the circles of the best or fewer are no rivals.
    if (2 * candidate.inliers <= found.front().inliers) continue;
    std::int32_t inliers = 0;
    const PointRegistration registration =
        StepToMostPlaced(page, form, formRadius, grid, limits, steps, candidate, inliers);
    mostInliers = std::max(mostInliers, inliers);
    placed.push_back({registration.transform, registration.QuarterTurn(), inliers,
                      static_cast<std::int32_t>(form.size())});
  }
  // Rivals place about as many bubbles as the one that places most: filled
  // or smudged bubbles are no circles, so the circles alone can favour a
  // turn that puts a symmetric part of the form onto itself.
  std::vector<FormPlacement> close;
  for (const FormPlacement& placement : placed) {
    if (placement.inliers >= mostInliers - std::max<std::int32_t>(2, mostInliers / 33)) {
      close.push_back(placement);
    }
  }
  if (close.size() == 1) return close.front();
  return ChooseTurn(page, form, formRadius, labelReach, expected, std::move(close));
}

}  // namespace markwise
