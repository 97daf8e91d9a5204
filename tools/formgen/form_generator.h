#pragma once

#include <FreeImage.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "formgen/form_layout.h"
#include "formgen/ground_truth.h"
#include "formgen/seeded_random.h"
#include "formgen/sheet_warp.h"

namespace markwise::formgen {

struct BitmapDeleter {
  void operator()(FIBITMAP* bitmap) const {
    if (bitmap != nullptr) FreeImage_Unload(bitmap);
  }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

// How one page is printed, filled in and scanned.
struct RenderOptions {
  int dpi = 300;                  // the same across and down, 1 to 1200
  std::set<int> filled;           // bubble indices blackened completely
  std::map<int, double> partial;  // bubble index -> share of the interior blackened
  int shiftX = 0;                 // pixels to the right
  int shiftY = 0;                 // pixels down
  double rotation = 0;            // degrees about the page centre, counter-clockwise as seen
  SheetWarp warp;                 // the rendered raster tilted, scaled and turned
  double noise = 0;               // chance that any one pixel is flipped
  std::uint64_t seed = 1;         // the noise pattern
};

// A rendered page: one bit per pixel, a set bit is ink (palette white, black);
// a scanned page (grey_scan.h) has eight-bit grey levels instead.
struct Page {
  Bitmap bitmap;
  GroundTruth truth;
};

// Draws the layout as scanned with the given options. Bubble centres are taken
// to whole pixels after scaling, rotation and shift; an outline pixel is ink
// when its distance from the centre lies within the outline band, so circles
// stay circles whatever the rotation. A filled bubble is a solid disc out to
// the outline's outer edge; a partial fill blackens that share of the interior
// pixels, column by column from the left. A bubble both filled and partial
// counts as filled; indices beyond the layout's bubbles are ignored. With a
// warp the page is drawn at twice the resolution and then warped (WarpSheet);
// the noise comes last. The bitmap is null when the dpi is out of range (up to
// 600 with a warp), the rotation is not a finite number, the warp is not valid
// or memory runs out.
Page RenderForm(const FormLayout& layout, const RenderOptions& options);

// The share of bubble `index` the options fill: 1 when filled, else its
// partial share (at most 1), else 0.
double BubbleFill(const RenderOptions& options, int index);

// Ink at page pixel (x, y), y counted from the top; false outside the page
// and on a grey page.
bool PageInk(FIBITMAP* page, int x, int y);

// Each of `count` bubbles is chosen with the given probability.
std::set<int> RandomFills(std::size_t count, double probability, std::uint64_t seed);

// The JPEG quality grey scans are saved at, as scanners write them.
inline constexpr int kScanJpegQuality = 80;

// Saves a rendered page by the extension of `path` (any case):
//   .tif  one bit, CCITT Group 4, min-is-white (a set bit is ink)
//   .bmp  one bit, palette black, white (ink is the clear bit)
//   .png  eight-bit grey       .jpg  eight-bit grey, best quality
//   .gif  eight-bit palette
// A grey page is saved in eight-bit grey in every format: LZW in a TIFF and
// JPEG at kScanJpegQuality. The resolution goes with every format that keeps
// one. On failure returns false and, when `reason` is given, says why in one
// line.
bool SavePage(FIBITMAP* page, const std::string& path, std::string* reason = nullptr);

// Dots per metre for a resolution in dots per inch (300 -> 11811).
unsigned DotsPerMetre(int dpi);

}  // namespace markwise::formgen
