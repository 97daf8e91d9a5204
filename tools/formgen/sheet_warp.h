#pragma once

namespace markwise::formgen {

struct Page;  // form_generator.h

// How the printed raster is bent on its way to the scanner: a tilt, a print
// scale apart across and down ("fit to page", feed slip) and a quarter turn
// of the whole sheet. Unlike RenderOptions' rotation these act on the
// rendered page, as a real feeder does, not on the drawing.
struct SheetWarp {
  double tilt = 0;  // degrees about the page centre, counter-clockwise as seen
  double scaleX = 1;
  double scaleY = 1;
  int turn = 0;  // 0, 90, 180 or 270 degrees counter-clockwise as seen

  bool Any() const { return tilt != 0 || scaleX != 1 || scaleY != 1 || turn != 0; }
  bool Valid() const;
};

// The warped page: `fine`, rendered at twice the page's resolution, is
// scaled and tilted about its centre, reduced to the page's resolution (a
// pixel is ink when at least two of its four samples are) and then turned;
// a turn of 90 or 270 swaps width and height. The truth's centres follow the
// same mapping and its radii the mean scale. Null bitmap when `fine` has
// none, is not one bit deep or the warp is not valid.
Page WarpSheet(const Page& fine, const SheetWarp& warp, int dpi);

}  // namespace markwise::formgen
