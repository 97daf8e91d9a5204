/*
 * Reads each usable bubble of a matched profile from the page. A bubble is scaled onto the page
 * and moved by the match's shift. The ink in its inner disc is then compared with the bubble's
 * full area at the fill threshold. The fill is also kept in tenths, so a later threshold can be
 * judged without the page. MarkSquareInView maps a mark's place onto the zoomed, scrolled view.
 */
#include "engine/analysis/mark_reading.h"

#include "engine/analysis/bubble_search.h"
#include "engine/analysis/numeric.h"
#include "engine/analysis/ring_count.h"

namespace markwise {

namespace {

constexpr double kPi = 3.14159265358979;

}  // namespace

std::int32_t BubbleArea(std::int32_t r) {
  return RoundToInt32(static_cast<double>(r) * kPi * static_cast<double>(r));
}

// For example, ink 200, area 314 and threshold 63 give 20000 >= 19782, so the bubble is filled.
// The 64-bit products cannot overflow for any int32 inputs.
bool IsFilled(std::int32_t ink, std::int32_t area, std::int16_t fillThreshold) {
  if (area <= 0) return false;
  // area > 0, so 100 ink / area >= t  <=>  100 ink >= t area, without rounding.
  return 100 * static_cast<std::int64_t>(ink) >=
         static_cast<std::int64_t>(fillThreshold) * static_cast<std::int64_t>(area);
}

// Here ink 200 and area 314 give 200000 / 314 = 636. FillReaches(636, 63) then holds, just as
// IsFilled did.
std::int32_t FillTenths(std::int32_t ink, std::int32_t area) {
  if (area <= 0) return 0;
  // Integer division truncates toward zero; ink is never negative.
  return static_cast<std::int32_t>(1000 * static_cast<std::int64_t>(ink) /
                                   static_cast<std::int64_t>(area));
}

std::vector<ReadMark> ReadMarks(const BilevelImage& page, const Profile& profile,
                                const ProfileMatch& match, std::int16_t fillThreshold) {
  const PageScale scale = ScaleOf(page, profile);
  const std::int32_t usable = UsableBubbleCount(profile);
  std::vector<ReadMark> marks;
  marks.reserve(static_cast<std::size_t>(usable));
  for (std::int32_t j = 0; j < usable; ++j) {
    const auto index = static_cast<std::size_t>(j);
    const OmrBubble& bubble = profile.Verariz[index];
    ReadMark mark;
    mark.Name = bubble.Name;
    if (index < match.verariZhifts.size()) mark.shift = match.verariZhifts[index];
    mark.cx = PagePosition(ScaledProduct(bubble.L, scale.x) + mark.shift.x);
    // The profile's T counts from the top while page rows count from the bottom, so the centre row
    // is the page height minus the scaled T.
    mark.cy = PagePosition(page.height - ScaledProduct(bubble.T, scale.y) + mark.shift.y);
    mark.r = RoundToInt16(ScaledProduct(bubble.R, scale.x));
    const std::int32_t ink = DiscCount(mark.cx, mark.cy, mark.r - 2, page);
    const std::int32_t area = BubbleArea(mark.r);
    mark.Checked = IsFilled(ink, area, fillThreshold);
    if (area > 0) mark.fillTenths = FillTenths(ink, area);
    marks.push_back(std::move(mark));
  }
  return marks;
}

MarkSquare MarkSquareInView(std::int32_t cx, std::int32_t cy, std::int32_t r,
                            std::int32_t pageHeight, double zoomPercent, double scrollX,
                            double scrollY) {
  const double z = zoomPercent / 100.0;
  const auto left = static_cast<double>(static_cast<std::int64_t>(cx) - r);
  // Widening to 64 bits before subtracting keeps pageHeight - cy - r from overflowing for extreme
  // inputs.
  const auto top = static_cast<double>(static_cast<std::int64_t>(pageHeight) - cy - r);
  const std::int32_t size = RoundToInt32(2.0 * r * z);
  return {RoundToInt32(RoundToInt32(left * z) - scrollX),
          RoundToInt32(RoundToInt32(top * z) - scrollY), size, size};
}

}  // namespace markwise
