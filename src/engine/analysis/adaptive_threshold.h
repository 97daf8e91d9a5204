#pragma once

#include <cstdint>

#include "engine/analysis/bilevel_image.h"
#include "engine/analysis/grey_image.h"

namespace markwise {

// The automatic threshold: each pixel of a grey page is judged against the
// paper around it, so that light pencil reads as ink on a page lit unevenly,
// where one level for the whole page would take a dim corner's paper for ink
// or the bright middle's pencil for paper.
//
// The page is cut into square blocks (8 pixels at 300 dpi). Of each block:
//   mean   the floor of the mean of its pixels' levels; min, its darkest level;
//   paper  the highest mean of the blocks within `reach` blocks of it either
//          way (a window of about a third of an inch: a few bubbles wide, so
//          that a filled bubble or a printed bar never covers it), but not
//          below half the page's paper (the median of all blocks' paper), so
//          that a large solid print does not pass for paper;
//   ratio  min(255, floor(256 min / paper)); the block is dark when its ratio
//          is below kDarkRatio.
// The print's level as a share of the paper, rho in 256ths, is the ratio at
// index floor(count / 10) of the dark blocks' ratios in ascending order: the
// darkest print seen against its own paper, whatever the lighting. A page
// without a dark block has no print, and its noise stays paper.
// A block's threshold, in 256ths of a level, lies kInkShare / 64 of the way
// from its paper down to the print:
//   T = floor(paper * (256 * 64 - kInkShare * (256 - rho)) / 64).
// Block corners take the floor of the mean threshold of the up to four blocks
// that meet there, and pixels between corners are interpolated bilinearly:
// the pixel at (u, v) from corner (i, j) of a block of side b, with corners
// N00, N10, N01, N11, is ink when
//   level * 256 * b * b < (b-u)(b-v) N00 + u(b-v) N10 + (b-u)v N01 + uv N11.
struct ThresholdGrid {
  std::int32_t blockShift = 3;  // blocks are 1 << blockShift pixels square
  std::int32_t reach = 6;       // the paper window's half-width, in blocks

  std::int32_t Block() const { return 1 << blockShift; }
};

// Share of the paper-to-print contrast, in 64ths, a pixel must be darker than
// its paper by to be ink: above an erasure smudge, below light pencil.
inline constexpr std::int32_t kInkShare = 24;
// Blocks whose darkest pixel is below 179/256 (70 %) of their paper hold print
// or marks; bleed-through and paper texture stay above it.
inline constexpr std::int32_t kDarkRatio = 179;
// Resolution taken for a page whose file states none.
inline constexpr std::int32_t kAssumedDpi = 300;

// Block side: the power of two nearest to 8 pixels at 300 dpi (2 to 64);
// reach: a sixth of an inch in blocks, at least 1. dpi 0 is taken as 300.
ThresholdGrid ThresholdGridFor(std::int32_t dpi);

// Ink as the set bit, in the BilevelImage layout, of the same size and
// resolution as the grey page; the grid is chosen by the page's resolution
// across.
BilevelImage AdaptiveThreshold(const GreyImage& page);

}  // namespace markwise
