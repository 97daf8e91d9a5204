#pragma once

#include <FreeImage.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "decode/freeimage_bitmap.h"
#include "engine/analysis/bilevel_image.h"
#include "scratch_folder.h"

namespace markwise {

// Whether the page has ink at column x, row y counted from the top.
using InkPattern = std::function<bool(int x, int yFromTop)>;

// How a page is stored: bits per pixel and, for one bit, which colour a set
// bit has (a two-entry colour map of ink then paper when neither).
enum class Storage { MinIsBlack, MinIsWhite, RedPalette };

struct PageDrawing {
  int width = 37;
  int height = 21;
  int bpp = 1;
  Storage storage = Storage::MinIsBlack;
  unsigned dotsPerMetreX = 11811;
  unsigned dotsPerMetreY = 11811;
};

inline void SetGrey(RGBQUAD& entry, int value) {
  entry.rgbRed = entry.rgbGreen = entry.rgbBlue = static_cast<BYTE>(value);
  entry.rgbReserved = 0;
}

// Ink black (or dark red) on white paper, in the storage asked for.
inline FiBitmap DrawPage(const PageDrawing& d, const InkPattern& ink) {
  InitialiseImageLibrary();
  FiBitmap page(FreeImage_Allocate(d.width, d.height, d.bpp));
  FreeImage_SetDotsPerMeterX(page.get(), d.dotsPerMetreX);
  FreeImage_SetDotsPerMeterY(page.get(), d.dotsPerMetreY);
  RGBQUAD* palette = FreeImage_GetPalette(page.get());
  if (d.bpp == 1) {
    const bool whiteFirst = d.storage == Storage::MinIsWhite;
    SetGrey(palette[whiteFirst ? 0 : 1], 255);
    SetGrey(palette[whiteFirst ? 1 : 0], 0);
    if (d.storage == Storage::RedPalette) palette[0].rgbRed = 160;
  } else if (d.bpp == 8) {
    for (int i = 0; i < 256; ++i) SetGrey(palette[i], i);
  }
  const unsigned inkBit = d.storage == Storage::MinIsWhite ? 1 : 0;
  for (int y = 0; y < d.height; ++y) {
    BYTE* row = FreeImage_GetScanLine(page.get(), d.height - 1 - y);
    for (int x = 0; x < d.width; ++x) {
      const bool dark = ink(x, y);
      if (d.bpp == 1) {
        if ((dark ? inkBit : 1 - inkBit) != 0) row[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
      } else if (d.bpp == 8) {
        row[x] = dark ? 0 : 255;
      } else {
        const int bytes = d.bpp / 8;
        for (int c = 0; c < bytes; ++c) row[x * bytes + c] = dark && c < 3 ? 0 : 255;
      }
    }
  }
  return page;
}

inline bool SaveAs(FIBITMAP* page, FREE_IMAGE_FORMAT format, const std::string& path) {
  int flags = 0;
  if (format == FIF_TIFF && FreeImage_GetBPP(page) == 1) flags = TIFF_CCITTFAX4;
  if (format == FIF_JPEG) flags = JPEG_QUALITYSUPERB;
  return FreeImage_Save(format, page, path.c_str(), flags) != FALSE;
}

// A PCX file (version 5, one plane, run-length coded), which the image
// library reads but cannot write. One bit: a set bit is paper, as the
// two-entry header palette black, white says (MinIsBlack), or ink under the
// palette white, black (MinIsWhite). Eight bits: a grey palette after the
// pixels, ink 0 and paper 255.
inline std::string PcxBytes(int width, int height, int bpp, const InkPattern& ink, int dpiX = 300,
                            int dpiY = 300, Storage storage = Storage::MinIsBlack) {
  const bool whiteFirst = bpp == 1 && storage == Storage::MinIsWhite;
  std::string data(128, '\0');
  auto put16 = [&data](std::size_t at, int value) {
    data[at] = static_cast<char>(value & 0xFF);
    data[at + 1] = static_cast<char>((value >> 8) & 0xFF);
  };
  data[0] = 0x0A;  // manufacturer
  data[1] = 5;     // version
  data[2] = 1;     // run-length coding
  data[3] = static_cast<char>(bpp);
  put16(8, width - 1);
  put16(10, height - 1);
  put16(12, dpiX);
  put16(14, dpiY);
  const std::size_t white = whiteFirst ? 16 : 16 + 3;
  data[white] = data[white + 1] = data[white + 2] = static_cast<char>(0xFF);
  data[65] = 1;  // planes
  const int bytesPerLine = ((width * bpp + 7) / 8 + 1) & ~1;
  put16(66, bytesPerLine);
  put16(68, bpp == 8 ? 2 : 1);
  for (int y = 0; y < height; ++y) {
    std::vector<unsigned char> row(static_cast<std::size_t>(bytesPerLine),
                                   bpp == 1 && !whiteFirst ? 0xFF : 0);
    for (int x = 0; x < width; ++x) {
      const auto bit = static_cast<unsigned char>(0x80 >> (x % 8));
      if (bpp == 1 && ink(x, y) && !whiteFirst) row[static_cast<std::size_t>(x / 8)] &= ~bit;
      if (bpp == 1 && ink(x, y) && whiteFirst) row[static_cast<std::size_t>(x / 8)] |= bit;
      if (bpp == 8) row[static_cast<std::size_t>(x)] = ink(x, y) ? 0 : 255;
    }
    for (std::size_t i = 0; i < row.size();) {
      std::size_t run = 1;
      while (i + run < row.size() && row[i + run] == row[i] && run < 63) ++run;
      if (run > 1 || row[i] >= 0xC0) data.push_back(static_cast<char>(0xC0 | run));
      data.push_back(static_cast<char>(row[i]));
      i += run;
    }
  }
  if (bpp == 8) {
    data.push_back(0x0C);
    for (int i = 0; i < 256; ++i) data.append(3, static_cast<char>(i));
  }
  return data;
}

// The 54-byte header of a BMP file with no pixels after it: what a damaged
// file claiming any size looks like to a reader of headers.
inline std::string BmpHeaderBytes(std::uint32_t width, std::uint32_t height, int bpp) {
  std::string bmp(54, '\0');
  auto put32 = [&bmp](std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bmp[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, 54);   // file size
  put32(10, 54);  // pixel offset
  put32(14, 40);  // info header size
  put32(18, width);
  put32(22, height);
  bmp[26] = 1;  // planes
  bmp[28] = static_cast<char>(bpp);
  return bmp;
}

// Whether the image shows pixel (x, y from the top) dark in a viewer: its
// colour, through the colour map where there is one, below mid grey.
inline bool LooksDark(FIBITMAP* image, int x, int yFromTop) {
  const int y = static_cast<int>(FreeImage_GetHeight(image)) - 1 - yFromTop;
  RGBQUAD colour{};
  if (FreeImage_GetBPP(image) <= 8) {
    BYTE index = 0;
    FreeImage_GetPixelIndex(image, static_cast<unsigned>(x), static_cast<unsigned>(y), &index);
    colour = FreeImage_GetPalette(image)[index];
  } else {
    FreeImage_GetPixelColor(image, static_cast<unsigned>(x), static_cast<unsigned>(y), &colour);
  }
  return colour.rgbRed * 299 + colour.rgbGreen * 587 + colour.rgbBlue * 114 < 128 * 1000;
}

// Ink of the grid at (x, y from the top).
inline bool GridInk(const BilevelImage& image, int x, int yFromTop) {
  return image.Ink(x, image.height - 1 - yFromTop);
}

}  // namespace markwise
