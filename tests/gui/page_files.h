#pragma once

#include <FreeImage.h>

#include <QString>
#include <string>

#include "decode/freeimage_bitmap.h"

namespace markwise::guitest {

// A white one-bit page of width x height with a black square of `side` at
// (x, y) counted from the top-left, stored as scanners store it: a set bit is
// black ink under a white-then-black palette.
inline FiBitmap DrawnPage(int width, int height, int x, int y, int side) {
  FiBitmap page(FreeImage_Allocate(width, height, 1));
  RGBQUAD* palette = FreeImage_GetPalette(page.get());
  palette[0] = RGBQUAD{255, 255, 255, 0};
  palette[1] = RGBQUAD{0, 0, 0, 0};
  for (int row = y; row < y + side && row < height; ++row) {
    BYTE* bits = FreeImage_GetScanLine(page.get(), height - 1 - row);
    for (int column = x; column < x + side && column < width; ++column) {
      bits[column / 8] = static_cast<BYTE>(bits[column / 8] | (0x80 >> (column % 8)));
    }
  }
  return page;
}

inline std::string SavePage(const QString& folder, const char* name, const FiBitmap& page) {
  const std::string path = (folder + "/" + name).toStdString();
  SaveGroup4Tiff(page.get(), path);
  return path;
}

// A multi-page TIFF with `count` pages, each with its square a little lower.
inline std::string SaveStrip(const QString& folder, const char* name, int count) {
  const std::string path = (folder + "/" + name).toStdString();
  FIMULTIBITMAP* strip = FreeImage_OpenMultiBitmap(FIF_TIFF, path.c_str(), TRUE, FALSE, TRUE, 0);
  for (int i = 0; i < count; ++i) {
    const FiBitmap page = DrawnPage(200, 300, 20, 20 + 40 * i, 30);
    FreeImage_AppendPage(strip, page.get());
  }
  FreeImage_CloseMultiBitmap(strip, TIFF_CCITTFAX4);
  return path;
}

}  // namespace markwise::guitest
