#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "engine/analysis/bilevel_image.h"
#include "engine/analysis/bubble_shift.h"
#include "engine/analysis/profile.h"

namespace markwise {

// How far from its expected place a bubble's printed circle is looked for.
inline constexpr std::int32_t kSearchRange = 25;

// Page resolution over profile resolution, per axis; 1 where either is unknown
// (0 or less). Single precision on purpose: every result file written so far
// was computed with single-precision scales, and a double scale would move a
// centre by one pixel wherever L x scale falls near a half.
struct PageScale {
  float x = 1.0f;
  float y = 1.0f;
};
PageScale ScaleOf(const BilevelImage& page, const Profile& profile);

// value x scale with the product taken in single precision like the scale
// itself; returned as a double so that adding whole pixels to it is exact.
double ScaledProduct(std::int32_t value, float scale);

// A real page position rounded half to even and kept within +-2^24, far
// beyond any page, so that later offsets cannot overflow.
std::int32_t PagePosition(double value);

// Where a bubble's circle should be on the page before any shift.
struct ExpectedCircle {
  std::int32_t cx = 0;  // grid column
  std::int32_t cy = 0;  // grid row, counted from the bottom
  std::int32_t r = 0;
  std::int16_t ringLength = 0;  // outline pixels of a whole circle of radius r
  // False where the scaled radius lies between two whole ones: a thin outline
  // may then fall on the radius next to r, and r - 1 and r + 1 are tried with
  // their own ring lengths when r finds nothing.
  bool wholeRadius = true;
  std::int16_t lowerRingLength = 0, upperRingLength = 0;
};

// cx = round(L x scaleX), cy = max(0, round(height - T x scaleY)),
// r = round(R x scaleX), and the ring length of that radius (and of its two
// neighbours when R x scaleX is not whole).
ExpectedCircle ExpectedCircleOf(const OmrBubble& bubble, PageScale scale, std::int32_t pageHeight);

// The circle searched at the size the form was found printed at (page pixels
// per profile pixel): r = round(R x printScale), with r - 1 and r + 1 tried
// too, since a radius scaled twice rarely falls on a whole pixel.
ExpectedCircle AtPrintScale(ExpectedCircle circle, const OmrBubble& bubble, float printScale);

// The outline length to compare a ring count of radius r with. The length
// stored with the profile belongs to the profile's own radius; on a page of
// another resolution the searched radius differs and so must the length,
// or a smaller circle could never reach the ratio and a larger one would
// reach it off centre. A non-circular bubble's length is scaled instead.
std::int16_t SearchedRingLength(const OmrBubble& bubble, std::int32_t r, float scaleX);

// True when count / ringLength, as a single-precision ratio, reaches 0.7.
// The single-precision value of exactly 0.7 lies just below 0.7, so a ring
// of exactly 70 % does not count. A ring length of 0 or less never counts.
bool RingFound(std::int32_t count, std::int16_t ringLength);

// Whether a thin ring whose radius lies between two whole ones is at (x, y):
// its pixels round to both, r - 1 and r or r and r + 1, and together hold
// the ratio of a ring between them, though neither does alone (a one-pixel
// outline at 150 dpi, or printed a few per cent smaller). Needs the lower and
// upper ring lengths of a circle whose radius is not whole.
bool SplitRingThere(const BilevelImage& page, std::int32_t x, std::int32_t y,
                    const ExpectedCircle& circle);

// The offsets tried around an expected centre, in search order: (0, 0), then
// ring after ring from (-k, 0) up, right along the top, down, left along the
// bottom and up again to (-k, 0), which is thus tried twice. 8k + 1 per ring.
std::vector<Shift> RingWalk(std::int32_t range);

// Part of the ring of one radius: its pixels and the box around them.
struct BubbleSearchSector {
  std::int32_t x0, x1, y0, y1;  // offsets from the centre
  std::int32_t pixels;
};

struct NearbyDisc;
class LazyNearby;
struct BandShape;

// Looks for bubble circles on one page. The first offset of the ring walk
// whose ring count reaches the ratio, and whose ring stands out from the paper
// around it (RingStandsOut), wins. Offsets whose square cannot hold
// enough ink are passed over without a ring count: most of a form is white
// paper, and a circle that is not there would otherwise cost 2 626 counts.
class BubbleSearch {
 public:
  explicit BubbleSearch(const BilevelImage& page);

  // The shift at which the circle was found, or nothing. `nearby`: the
  // form's other bubbles close to this one, whose rings the band outside it
  // leaves out. Where the radius is not whole and r finds nothing, the nearer
  // of the places found with r - 1 and r + 1 (the smaller radius on a tie).
  std::optional<Shift> Find(const ExpectedCircle& circle);
  std::optional<Shift> Find(const ExpectedCircle& circle, const std::vector<NearbyDisc>& nearby);
  std::optional<Shift> Find(const ExpectedCircle& circle, const LazyNearby& nearby);

 private:
  // Ring pixels of one radius split by angle into sectors, each with the
  // box around it, so that the ink of a box bounds the ring's share there.
  using Sector = BubbleSearchSector;
  struct RingSectors {
    std::int32_t pixels = 0;  // ring pixels of the radius
    std::vector<Sector> quarters;
    std::vector<Sector> sectors;
    std::vector<Sector> runs;
  };

  // Offsets are judged in blocks of kBlockSize x kBlockSize first: small
  // blocks bound the ring more tightly, and 4 measured fastest.
  static constexpr std::int32_t kBlockSize = 4;
  static constexpr std::size_t kBlocks = (2 * kSearchRange + kBlockSize) / kBlockSize;
  static std::size_t BlockOf(std::int32_t offset) {
    return static_cast<std::size_t>((offset + kSearchRange) / kBlockSize);
  }

  std::optional<Shift> FindAtRadius(const ExpectedCircle& circle, const LazyNearby& nearby);
  std::optional<Shift> FindPlain(const ExpectedCircle& circle, const LazyNearby& nearby) const;
  // The ring of radius r at (x, y) reaches the ratio and stands out.
  bool RingAt(std::int32_t x, std::int32_t y, const ExpectedCircle& circle,
              const LazyNearby& nearby) const;
  // Ink of the page within `reach` of (cx, cy), in either direction.
  std::int32_t InkNear(std::int32_t cx, std::int32_t cy, std::int32_t reach) const;
  // Tabulates that ink for boxes of any size; the page must reach that close.
  void BuildInkTable(std::int32_t cx, std::int32_t cy, std::int32_t reach);

  std::int32_t InkIn(std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1) const;
  // Whether the band outside a ring at (x, y) surely holds over 30 % ink, by
  // its four boxes in the ink table (BandShape::boxes): inside a filled mark
  // every place holds a ring, and this settles them in a few lookups. False
  // where the band leaves the table.
  bool BandSurelyInked(std::int32_t x, std::int32_t y, const BandShape& band) const;
  // Whether the ring at (x, y) can hold minCount ink, by the ink in the boxes
  // of one split of it (quarters, sectors or runs).
  bool SplitCanReach(const std::vector<Sector>& split, std::int32_t ringPixels, std::int32_t x,
                     std::int32_t y, std::int32_t minCount) const;
  const RingSectors& SectorsFor(std::int32_t r);
  static const RingSectors& SharedSectors(std::int32_t r);
  void MarkLiveBlocks(const ExpectedCircle& circle, const RingSectors& ring, std::int32_t minCount);

  const BilevelImage& page_;
  const std::vector<Shift>& walk_;
  std::map<std::int32_t, const RingSectors*> rings_;
  // Summed-area table of ink over the window of the current search.
  std::int32_t tableX0_ = 0, tableY0_ = 0, tableWidth_ = 0, tableHeight_ = 0;
  std::vector<std::int32_t> table_;
  std::array<bool, kBlocks * kBlocks> live_{};
};

}  // namespace markwise
