#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/analysis/bilevel_image.h"
#include "engine/analysis/bubble_search.h"
#include "engine/analysis/profile.h"

namespace markwise {

// The band outside a ring (see OuterBandInk) ends this many pixels past it.
inline constexpr std::int32_t kBandReach = 4;

// Another bubble of the same form near a searched one: its centre relative to
// the searched centre and its radius, in page pixels. It moves with the
// searched circle, so one list serves every offset of a search.
struct NearbyDisc {
  std::int32_t dx = 0, dy = 0, r = 0;
};

// The bubbles of the profile whose rings could reach the band outside
// bubble `index` (centres within R + R' + 6 scaled pixels), as placed on a
// page of the given scale. Grid rows count upward, so dy = -(T' - T) x scaleY.
std::vector<NearbyDisc> NearbyDiscs(const Profile& profile, std::size_t index, PageScale scale);

// The band outside a ring of one radius (see OuterBandInk) less the
// neighbours' discs, as runs of columns per row offset from the centre.
struct BandShape {
  struct Run {
    std::int64_t dy = 0, first = 0, last = -1;
  };
  std::vector<Run> runs;
  std::int64_t pixels = 0;  // in all the runs
  std::int32_t reach = 0;   // no run lies farther from the centre in x or y
  // The band split four ways (left, right, below, above), each with the
  // box about its pixels: a box's ink less its pixels outside the band is
  // ink the band cannot avoid.
  struct Box {
    std::int32_t x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    std::int64_t pixels = 0;
  };
  std::array<Box, 4> boxes;
  // Each row's runs as one mask, the column `reach` left of the centre in
  // the top bit, where a row of the band fits one 64-bit load (a reach of
  // 28 at most); none otherwise.
  struct RowMask {
    std::int32_t dy = 0;
    std::uint64_t bits = 0;
  };
  std::vector<RowMask> rowMasks;
};
BandShape BandShapeOf(std::int32_t r, const std::vector<NearbyDisc>& nearby);

// A bubble's neighbours, worked out the first time they are asked for: a
// search finds its ring once or not at all, and most never ask.
class LazyNearby {
 public:
  LazyNearby() : ready_(true) {}
  explicit LazyNearby(std::vector<NearbyDisc> discs) : discs_(std::move(discs)), ready_(true) {}
  LazyNearby(const Profile& profile, std::size_t index, PageScale scale)
      : profile_(&profile), index_(index), scale_(scale) {}

  const std::vector<NearbyDisc>& Discs() const {
    if (!ready_) {
      discs_ = NearbyDiscs(*profile_, index_, scale_);
      ready_ = true;
    }
    return discs_;
  }

  // The band for radius r; a search asks for one radius at many offsets.
  const BandShape& Band(std::int32_t r) const;

 private:
  const Profile* profile_ = nullptr;
  std::size_t index_ = 0;
  PageScale scale_;
  mutable std::vector<NearbyDisc> discs_;
  mutable bool ready_ = false;
  mutable BandShape band_;
  mutable std::int32_t bandRadius_ = 0;
  mutable bool bandReady_ = false;
};

// Ink and pixels of the band just outside a ring of radius r: rounded
// distances r + 2 to r + 4 from (cx, cy), leaving out pixels off the page and
// those within r' + 1 of a nearby bubble's centre (its ring and what it holds).
struct BandInk {
  std::int32_t ink = 0;
  std::int32_t pixels = 0;
};
// Ink and pixels of a band of that shape about (cx, cy), leaving out what
// lies off the page.
BandInk CountBand(const BilevelImage& page, std::int32_t cx, std::int32_t cy,
                  const BandShape& shape);
BandInk OuterBandInk(const BilevelImage& page, std::int32_t cx, std::int32_t cy, std::int32_t r,
                     const std::vector<NearbyDisc>& nearby);

// A printed ring stands out from the paper around it: at most 30 % of the
// band outside it is ink. Solid ink, bars and dense print pass any ring test
// but fail this one. A band wholly off the page or covered by neighbours
// cannot object.
bool RingStandsOut(const BilevelImage& page, std::int32_t cx, std::int32_t cy, std::int32_t r,
                   const std::vector<NearbyDisc>& nearby);
bool RingStandsOut(const BilevelImage& page, std::int32_t cx, std::int32_t cy,
                   const BandShape& shape);

}  // namespace markwise
