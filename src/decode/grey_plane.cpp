/*
 * Gives the engine a tightly packed eight-bit grey copy of a standard bitmap. An eight-bit
 * min-is-black page is copied as it is; any other standard page of at least four bits is converted
 * to grey by the library first.
 */
#include "decode/grey_plane.h"

#include <cstring>

#include "decode/freeimage_bitmap.h"

namespace markwise {

namespace {

bool IsPlainGrey(FIBITMAP* bitmap) {
  return FreeImage_GetBPP(bitmap) == 8 && FreeImage_GetColorType(bitmap) == FIC_MINISBLACK;
}

GreyImage CopyRows(FIBITMAP* grey) {
  GreyImage image;
  image.width = static_cast<std::int32_t>(FreeImage_GetWidth(grey));
  image.height = static_cast<std::int32_t>(FreeImage_GetHeight(grey));
  image.levels.resize(static_cast<std::size_t>(image.width) *
                      static_cast<std::size_t>(image.height));
  // Each row copies width bytes, which drops the library's row padding. Scan line y goes to
  // Row(y).
  for (std::int32_t y = 0; y < image.height; ++y) {
    std::memcpy(image.Row(y), FreeImage_GetScanLine(grey, y),
                static_cast<std::size_t>(image.width));
  }
  return image;
}

}  // namespace

std::optional<GreyImage> GreyPlaneOf(FIBITMAP* bitmap) {
  if (bitmap == nullptr || !FreeImage_HasPixels(bitmap) ||
      FreeImage_GetImageType(bitmap) != FIT_BITMAP || FreeImage_GetBPP(bitmap) < 4) {
    return std::nullopt;
  }
  if (IsPlainGrey(bitmap)) return CopyRows(bitmap);
  const FiBitmap grey(FreeImage_ConvertToGreyscale(bitmap));
  // The converted result is checked again, since the conversion may not yield plain eight-bit
  // grey.
  if (!grey || !IsPlainGrey(grey.get())) return std::nullopt;
  return CopyRows(grey.get());
}

}  // namespace markwise
