#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/analysis/bilevel_image.h"
#include "engine/analysis/bubble_shift.h"
#include "engine/analysis/form_classification.h"
#include "engine/analysis/profile.h"
#include "engine/analysis/shift_refinement.h"

namespace markwise {

// One bubble as read from a page.
struct ReadMark {
  std::string Name;
  Shift shift;           // the shift it was read with
  bool Checked = false;  // filled in
  // FillTenths of the ink measured; none for a bubble without area, which
  // no threshold fills.
  std::optional<std::int32_t> fillTenths;
  // Where it was measured: grid centre (row counted from the bottom) and the
  // scaled radius, for drawing the mark over the page.
  std::int32_t cx = 0, cy = 0, r = 0;
};

// round(r x pi x r), the area a filled bubble of radius r is compared with.
std::int32_t BubbleArea(std::int32_t r);

// 100 x ink / area >= fillThreshold, as real numbers (compared exactly in
// whole numbers). A bubble without area (radius 0) is never filled.
bool IsFilled(std::int32_t ink, std::int32_t area, std::int16_t fillThreshold);

// 100 x ink / area in tenths, truncated toward zero: 635 for 63.59 %; 0 without
// area (which ReadMarks does not store). Truncation keeps FillTenths >= 10 x N exactly when
// IsFilled holds for threshold N, so a stored fill can be compared with a new threshold without the
// page.
std::int32_t FillTenths(std::int32_t ink, std::int32_t area);

// Whether a stored fill reaches a threshold, the same decision as IsFilled.
inline bool FillReaches(std::int32_t fillTenths, std::int16_t fillThreshold) {
  return fillTenths >= 10 * static_cast<std::int32_t>(fillThreshold);
}

// Reads every bubble of the profile, in profile order, at its scaled place
// plus the match's shift ((0, 0) where the match has none, as for a profile
// that no classification has visited). The ink is counted in a disc 2 pixels
// smaller in radius than the bubble, so that the printed outline does not
// count, while the area stays the whole bubble's.
std::vector<ReadMark> ReadMarks(const BilevelImage& page, const Profile& profile,
                                const ProfileMatch& match, std::int16_t fillThreshold);

// Page-view mark styles.
inline constexpr int kFilledMarkStyle = 3;
inline constexpr int kEmptyMarkStyle = 4;
inline constexpr int kSelectionMarkStyle = 1;
inline int MarkStyleOf(bool checked) {
  return checked ? kFilledMarkStyle : kEmptyMarkStyle;
}

// A bubble's square in the page view, in view pixels.
struct MarkSquare {
  std::int32_t left, top, width, height;

  friend bool operator==(const MarkSquare&, const MarkSquare&) = default;
};

// The square around grid centre (cx, cy) with radius r on a page of the given
// height, at zoom (per cent) and scroll position: left = round((cx - r) z) -
// scrollX, top = round((height - cy - r) z) - scrollY, width = height =
// round(2r z), z = zoom / 100. Products are rounded before the scroll is
// subtracted, so a mark redrawn after scrolling lands on the same pixels.
MarkSquare MarkSquareInView(std::int32_t cx, std::int32_t cy, std::int32_t r,
                            std::int32_t pageHeight, double zoomPercent, double scrollX,
                            double scrollY);

}  // namespace markwise
