/*
 * Wraps the image library for the program. A one-time setup captures the library's and libtiff's
 * messages into a short trace shared by all threads. Around that sit loading through the program's
 * decoding path, conversions of resolution between dots per metre and dots per inch, and
 * conversions between the library's bitmaps and the engine's BilevelImage in both directions.
 * Bilevel images keep the library's own row layout: pitch bytes per row, bottom row first.
 * InitialiseImageLibrary has to run before the library is used; SaveGroup4Tiff calls it itself.
 */
#include "decode/freeimage_bitmap.h"

#include "decode/decode_protocol.h"
#include "decode/image_decoding.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>

namespace markwise {

namespace {

// Shared by every thread and guarded by traceMutex. At most the 32 newest lines are kept, and the
// oldest is dropped first.
std::mutex traceMutex;
std::deque<std::string> trace;

// Each line is prefixed with the format's number. A null message is kept as the prefix alone.
void KeepMessage(FREE_IMAGE_FORMAT format, const char* message) {
  std::lock_guard lock(traceMutex);
  std::string line = std::to_string(static_cast<int>(format)) + ": ";
  line += message != nullptr ? message : "";
  trace.push_back(std::move(line));
  if (trace.size() > 32) trace.pop_front();
}

// The printf-style message is formatted into a fixed buffer, and vsnprintf cuts longer text at 511
// characters. The module name prefixes it when given, and the line is filed under FIF_TIFF.
void KeepTiffMessage(const char* module, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  std::string line = module != nullptr ? std::string(module) + ": " + text : std::string(text);
  KeepMessage(FIF_TIFF, line.c_str());
}

}  // namespace

void InitialiseImageLibrary() {
  static std::once_flag once;
  // call_once makes concurrent first callers wait until every handler is set, so no message
  // escapes to stderr in between.
  std::call_once(once, [] {
    FreeImage_Initialise(FALSE);
    FreeImage_SetOutputMessage(&KeepMessage);
    // libtiff writes to stderr by default: dozens of "unknown tag" lines per page.
    TIFFSetErrorHandler(&KeepTiffMessage);
    TIFFSetWarningHandler(&KeepTiffMessage);
  });
}

bool ImageLibraryAvailable() {
  const char* version = FreeImage_GetVersion();
  return version != nullptr && *version != '\0';
}

std::string ImageLibraryTrace() {
  std::lock_guard lock(traceMutex);
  std::string text;
  for (const std::string& line : trace) text += line + "\n";
  return text;
}

// Only the bitmap is kept. DecodeImageFile's failure kind and reason are dropped, so a caller sees
// only null.
FiBitmap LoadBitmapAs(const std::string& path, FREE_IMAGE_FORMAT format, int flags) {
  return DecodeImageFile(path, format, flags).bitmap;
}

FiBitmap LoadBoundedBitmap(const std::string& path, FREE_IMAGE_FORMAT format) {
  return LoadBitmapAs(path, format, 0);
}

// The pixel cap passed is the largest uint64, so any refusal comes from the other checks
// WithinPixelLimit makes on width, height and bits per pixel.
bool FitsInMemory(FIBITMAP* header) {
  return WithinPixelLimit(FreeImage_GetWidth(header), FreeImage_GetHeight(header),
                          FreeImage_GetBPP(header), std::numeric_limits<std::uint64_t>::max());
}

std::int32_t DpiFromDotsPerMetre(unsigned dotsPerMetre) {
  // Rounding to the nearest integer: 11811 dots per metre times 0.0254 is 299.9994, plus 0.5
  // floors to 300; 2835 gives 72.009 and so 72.
  return static_cast<std::int32_t>(std::floor(static_cast<double>(dotsPerMetre) * 0.0254 + 0.5));
}

// A GIF always gives 0, and so does a PNG at exactly kUnstatedDotsPerMetre. Every other value is
// converted, so a file that reports 0 gives 0.
std::int32_t StatedDpi(unsigned dotsPerMetre, FREE_IMAGE_FORMAT format) {
  if (format == FIF_GIF) return 0;
  if (format == FIF_PNG && dotsPerMetre == kUnstatedDotsPerMetre) return 0;
  return DpiFromDotsPerMetre(dotsPerMetre);
}

FiBitmap ThresholdToBilevel(FIBITMAP* bitmap) {
  // A one-bit image is cloned rather than returned, so the caller always owns a new bitmap it can
  // change or free on its own.
  if (FreeImage_GetBPP(bitmap) <= 1) return FiBitmap(FreeImage_Clone(bitmap));
  return FiBitmap(FreeImage_Threshold(bitmap, 128));
}

bool InvertBilevel(FIBITMAP* bitmap) {
  // Null or header-only bitmaps give false. Deeper or non-standard images are left to
  // FreeImage_Invert.
  if (bitmap == nullptr || !FreeImage_HasPixels(bitmap)) return false;
  if (FreeImage_GetBPP(bitmap) != 1 || FreeImage_GetImageType(bitmap) != FIT_BITMAP) {
    return FreeImage_Invert(bitmap) != FALSE;
  }
  // FreeImage_Invert inverts the colour map instead of the bits when the two
  // entries are not plain black and white; the recognisers read the bits, so
  // they are flipped here for every one-bit image.
  const unsigned height = FreeImage_GetHeight(bitmap);
  // Only the bytes that hold pixels, FreeImage_GetLine, are flipped, not the padded pitch.
  const unsigned lineBytes = FreeImage_GetLine(bitmap);
  for (unsigned y = 0; y < height; ++y) {
    BYTE* line = FreeImage_GetScanLine(bitmap, static_cast<int>(y));
    for (unsigned b = 0; b < lineBytes; ++b) line[b] = static_cast<BYTE>(~line[b]);
  }
  // Swapping the entries keeps what the page shows unchanged while its bits change.
  if (RGBQUAD* palette = FreeImage_GetPalette(bitmap); palette != nullptr) {
    std::swap(palette[0], palette[1]);
  }
  return true;
}

bool SaveGroup4Tiff(FIBITMAP* bitmap, const std::string& path) {
  InitialiseImageLibrary();
  return FreeImage_Save(FIF_TIFF, bitmap, path.c_str(), TIFF_CCITTFAX4) != FALSE;
}

namespace {

// gridWidth is the stored row width in bits, padding included. A width of 1001 with a pitch of 128
// gives a gridWidth of 1024.
BilevelImage BilevelShapeOf(FIBITMAP* bitmap) {
  BilevelImage image;
  image.width = static_cast<std::int32_t>(FreeImage_GetWidth(bitmap));
  image.height = static_cast<std::int32_t>(FreeImage_GetHeight(bitmap));
  image.pitch = static_cast<std::int32_t>(FreeImage_GetPitch(bitmap));
  image.gridWidth = image.pitch * 8;
  image.dpiX = DpiFromDotsPerMetre(FreeImage_GetDotsPerMeterX(bitmap));
  image.dpiY = DpiFromDotsPerMetre(FreeImage_GetDotsPerMeterY(bitmap));
  return image;
}

}  // namespace

// The rows are taken over and resized to pitch times height: short input is padded with zeros and
// long input is cut.
BilevelImage BilevelFromRows(FIBITMAP* header, std::vector<std::uint8_t> rows) {
  BilevelImage image = BilevelShapeOf(header);
  image.bits = std::move(rows);
  image.bits.resize(static_cast<std::size_t>(image.pitch) * static_cast<std::size_t>(image.height));
  return image;
}

BilevelImage BilevelFromBitmap(FIBITMAP* bitmap) {
  BilevelImage image = BilevelShapeOf(bitmap);
  const std::size_t size =
      static_cast<std::size_t>(image.pitch) * static_cast<std::size_t>(image.height);
  // Copied straight in: a page's worth of zeros first would cost as much again.
  if (const BYTE* bits = FreeImage_GetBits(bitmap); bits != nullptr) {
    // A header-only bitmap has no bits, so it gives an all-zero page of the right size.
    image.bits.assign(bits, bits + size);
  } else {
    image.bits.resize(size);
  }
  return image;
}

namespace {

// Rec. 601 luminance of a colour-map entry, times 1000.
int Luminance(const RGBQUAD& colour) {
  // White 255,255,255 gives 255000 and black gives 0.
  return colour.rgbRed * 299 + colour.rgbGreen * 587 + colour.rgbBlue * 114;
}

// 0, a resolution not stated, stays 0.
unsigned DotsPerMetreFromDpi(std::int32_t dpi) {
  // 300 dpi becomes 300 / 0.0254 = 11811.02, rounded to 11811.
  return dpi > 0 ? static_cast<unsigned>(std::lround(dpi / 0.0254)) : 0U;
}

}  // namespace

bool SetBitIsDarker(FIBITMAP* bitmap) {
  const RGBQUAD* palette = FreeImage_GetPalette(bitmap);
  // No palette, or two entries of equal luminance, gives false.
  return palette != nullptr && Luminance(palette[1]) < Luminance(palette[0]);
}

FiBitmap ToStandardDepth(FIBITMAP* bitmap) {
  switch (FreeImage_GetImageType(bitmap)) {
    case FIT_UINT16:
      // Ordinary FIT_BITMAP images also give null, so null means no conversion was made, not only
      // failure.
      return FiBitmap(FreeImage_ConvertTo8Bits(bitmap));  // the high byte of each sample
    case FIT_RGB16:
      return FiBitmap(FreeImage_ConvertTo24Bits(bitmap));
    case FIT_RGBA16:
      return FiBitmap(FreeImage_ConvertTo32Bits(bitmap));
    default:
      return nullptr;
  }
}

FiBitmap BitmapFromBilevel(const BilevelImage& image) {
  FiBitmap bitmap(FreeImage_Allocate(image.width, image.height, 1));
  // An empty image returns the allocated bitmap before its palette or rows are set.
  if (!bitmap || image.empty()) return bitmap;
  RGBQUAD* palette = FreeImage_GetPalette(bitmap.get());
  palette[0] = RGBQUAD{255, 255, 255, 0};
  palette[1] = RGBQUAD{0, 0, 0, 0};
  const auto line = static_cast<std::size_t>(FreeImage_GetPitch(bitmap.get()));
  // Each row copies the smaller of the two pitches, so neither buffer is overrun when the image's
  // pitch differs from the library's.
  const std::size_t copied = std::min(line, static_cast<std::size_t>(image.pitch));
  for (std::int32_t y = 0; y < image.height; ++y) {
    std::memcpy(
        FreeImage_GetScanLine(bitmap.get(), y),
        image.bits.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.pitch),
        copied);
  }
  FreeImage_SetDotsPerMeterX(bitmap.get(), DotsPerMetreFromDpi(image.dpiX));
  FreeImage_SetDotsPerMeterY(bitmap.get(), DotsPerMetreFromDpi(image.dpiY));
  return bitmap;
}

}  // namespace markwise
