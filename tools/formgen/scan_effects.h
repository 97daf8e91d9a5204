#pragma once

#include <cstdint>
#include <vector>

#include "formgen/form_generator.h"

namespace markwise::formgen {

// Real-valued samples over the page, row 0 at the top, for drawing a scan:
// the sheet's reflectance (1 paper, 0 black) or grey levels.
struct Plane {
  int width = 0;
  int height = 0;
  std::vector<float> values;

  Plane(int w, int h, float fill)
      : width(w),
        height(h),
        values(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}
  float& At(int x, int y) { return values[Index(x, y)]; }
  float At(int x, int y) const { return values[Index(x, y)]; }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }

 private:
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
           static_cast<std::size_t>(x);
  }
};

// The ink of a one-bit page as coverage, 1 where it is set, mirrored left to
// right when `mirrored` (the print on the other side of the sheet as seen
// through it).
Plane InkCoverage(FIBITMAP* page, bool mirrored);

// Paper fibres: blotches a few pixels across and a finer grain, each varying
// the reflectance by about `amount` (a standard deviation), multiplied in.
void AddPaperTexture(Plane& reflectance, double amount, std::uint64_t seed);

// Light that falls off toward corner `corner` (0 top left, 1 top right, 2
// bottom left, 3 bottom right): full at the opposite corner, 1 - falloff at
// that one, growing with the square of the distance.
void DimTowardCorner(Plane& plane, double falloff, int corner);

// Gaussian blur of standard deviation `sigma` pixels; the edges repeat.
void Blur(Plane& plane, double sigma);

// Grey levels with sensor noise of `noise` levels (a standard deviation),
// rounded to an eight-bit grey bitmap at `dpi` (palette black to white).
Bitmap GreyBitmap(const Plane& levels, double noise, std::uint64_t seed, int dpi);

}  // namespace markwise::formgen
