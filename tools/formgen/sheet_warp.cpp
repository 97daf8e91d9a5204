/*
 * Makes the page a scanner would see from a one-bit render at twice the resolution. WarpSheet
 * inverts the scale and tilt in Bend to sample the fine page at four points per output pixel,
 * keeps ink where at least two samples agree, and places the pixel through Turned. Bend::Map and
 * Turned move the truth's bubble centres the same way, keeping image and truth aligned. NewPage
 * and SetInk write the one-bit result in FreeImage's bottom-up row order.
 */
#include "formgen/sheet_warp.h"

#include <cmath>
#include <cstring>

#include "formgen/form_generator.h"

namespace markwise::formgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Point {
  double x = 0;
  double y = 0;
};

// Scale then tilt about the page centre, in pixels of the page (row 0 at
// the top); the turn is applied separately, on whole pixels.
class Bend {
 public:
  Bend(const SheetWarp& warp, int width, int height)
      : warp_(warp),
        centre_{width / 2.0, height / 2.0},
        cos_(std::cos(warp.tilt * kPi / 180.0)),
        sin_(std::sin(warp.tilt * kPi / 180.0)) {}

  // Scales about the centre, then rotates. Unmap undoes this by rotating back first and dividing
  // by the scales after.
  Point Map(Point p) const {
    const double x = (p.x - centre_.x) * warp_.scaleX;
    const double y = (p.y - centre_.y) * warp_.scaleY;
    return {centre_.x + x * cos_ + y * sin_, centre_.y - x * sin_ + y * cos_};
  }
  Point Unmap(Point p) const {
    const double x = p.x - centre_.x;
    const double y = p.y - centre_.y;
    return {centre_.x + (x * cos_ - y * sin_) / warp_.scaleX,
            centre_.y + (x * sin_ + y * cos_) / warp_.scaleY};
  }

 private:
  SheetWarp warp_;
  Point centre_;
  double cos_;
  double sin_;
};

// Where pixel (x, y) of an unturned width x height page lands after the turn.
Point Turned(Point p, int turn, int width, int height) {
  switch (turn) {
    case 90:
      // For a 100 × 50 page, the top-right pixel (99, 0) lands at (0, 0) of the 50-wide result.
      return {p.y, width - 1 - p.x};
    case 180:
      return {width - 1 - p.x, height - 1 - p.y};
    case 270:
      return {height - 1 - p.y, p.x};
    default:
      return p;
  }
}

void SetInk(FIBITMAP* page, int height, int x, int y) {
  BYTE* row = FreeImage_GetScanLine(page, height - 1 - y);
  row[x >> 3] = static_cast<BYTE>(row[x >> 3] | (0x80u >> (x & 7)));
}

Bitmap NewPage(int width, int height) {
  Bitmap page(FreeImage_Allocate(width, height, 1));
  if (!page) return page;
  RGBQUAD* palette = FreeImage_GetPalette(page.get());
  // Index 0 is white, so zeroing the bits below leaves a blank page and a set bit is black.
  palette[0] = {255, 255, 255, 0};
  palette[1] = {0, 0, 0, 0};
  std::memset(
      FreeImage_GetBits(page.get()), 0,
      static_cast<std::size_t>(FreeImage_GetPitch(page.get())) * static_cast<std::size_t>(height));
  return page;
}

}  // namespace

bool SheetWarp::Valid() const {
  const bool turnOk = turn == 0 || turn == 90 || turn == 180 || turn == 270;
  // A NaN tilt or scale fails these comparisons, so it is invalid.
  return turnOk && std::isfinite(tilt) && std::abs(tilt) <= 45 && scaleX >= 0.5 && scaleX <= 2 &&
         scaleY >= 0.5 && scaleY <= 2;
}

Page WarpSheet(const Page& fine, const SheetWarp& warp, int dpi) {
  Page page;
  if (!fine.bitmap || FreeImage_GetBPP(fine.bitmap.get()) != 1 || !warp.Valid()) return page;
  FIBITMAP* source = fine.bitmap.get();
  const int fineWidth = static_cast<int>(FreeImage_GetWidth(source));
  const int fineHeight = static_cast<int>(FreeImage_GetHeight(source));
  // Integer halving drops an odd last fine column or row.
  const int width = fineWidth / 2;
  const int height = fineHeight / 2;
  const bool across = warp.turn == 90 || warp.turn == 270;
  page.bitmap = NewPage(across ? height : width, across ? width : height);
  if (!page.bitmap) return page;
  FreeImage_SetDotsPerMeterX(page.bitmap.get(), DotsPerMetre(dpi));
  FreeImage_SetDotsPerMeterY(page.bitmap.get(), DotsPerMetre(dpi));
  const Bend bend(warp, width, height);
  // The output's row count, which SetInk needs to flip rows.
  const int outHeight = across ? width : height;
  const BYTE* bits = FreeImage_GetBits(source);
  const std::size_t pitch = FreeImage_GetPitch(source);
  // Fine pixel (fx, fy), rows counted from the top.
  const auto fineInk = [&](double x, double y) {
    const int fx = static_cast<int>(std::floor(x));
    const int fy = static_cast<int>(std::floor(y));
    // Samples outside the fine page read as paper.
    if (fx < 0 || fy < 0 || fx >= fineWidth || fy >= fineHeight) return false;
    const BYTE* row = bits + static_cast<std::size_t>(fineHeight - 1 - fy) * pitch;
    return (row[fx >> 3] & (0x80u >> (fx & 7))) != 0;
  };
  // The mapping is affine: along a row each sample moves by a fixed step.
  const Point origin = bend.Unmap({0, 0});
  const Point alongX = bend.Unmap({1, 0});
  // The step is in page pixels and is doubled below to move in fine pixels.
  const Point stepX{alongX.x - origin.x, alongX.y - origin.y};
  constexpr Point kSubs[4] = {{-0.25, -0.25}, {0.25, -0.25}, {-0.25, 0.25}, {0.25, 0.25}};
  for (int y = 0; y < height; ++y) {
    Point at[4];
    for (int i = 0; i < 4; ++i) {
      // Places are pixel centres: fine pixel j's centre lies at j / 2 - 1/4.
      const Point u = bend.Unmap({kSubs[i].x, y + kSubs[i].y});
      // A page position u is fine position 2u + 1. With no warp, the samples at x ± 0.25 become 2x
      // + 0.5 and 2x + 1.5, which floor to fine columns 2x and 2x + 1, so the four samples cover
      // exactly that pixel's 2 × 2 fine block.
      at[i] = {2 * u.x + 1, 2 * u.y + 1};
    }
    for (int x = 0; x < width; ++x) {
      int ink = 0;
      for (Point& p : at) {
        ink += fineInk(p.x, p.y) ? 1 : 0;
        p = {p.x + 2 * stepX.x, p.y + 2 * stepX.y};
      }
      // Two of four samples is enough for ink, so ties count as ink.
      if (ink < 2) continue;
      const Point t =
          Turned({static_cast<double>(x), static_cast<double>(y)}, warp.turn, width, height);
      SetInk(page.bitmap.get(), outHeight, static_cast<int>(t.x), static_cast<int>(t.y));
    }
  }
  page.truth = fine.truth;
  page.truth.dpi = dpi;
  page.truth.width = across ? height : width;
  page.truth.height = across ? width : height;
  page.truth.shiftX /= 2;
  page.truth.shiftY /= 2;
  const double meanScale = std::sqrt(warp.scaleX * warp.scaleY);
  for (TruthBubble& bubble : page.truth.bubbles) {
    // The same centre rule as the samples: fine pixel 41 sits at page position 20.25 before the
    // bend.
    const Point p = bend.Map({bubble.x / 2.0 - 0.25, bubble.y / 2.0 - 0.25});
    const Point t = Turned(p, warp.turn, width, height);
    bubble.x = static_cast<int>(std::lrint(t.x));
    bubble.y = static_cast<int>(std::lrint(t.y));
    // The radius is halved and scaled by the geometric mean. Scales of 1.2 and 0.8 give
    // sqrt(0.96), about 0.98.
    bubble.radius = bubble.radius / 2 * meanScale;
  }
  return page;
}

}  // namespace markwise::formgen
