/*
 * Turns image files and in-memory bilevel pages into QImages for display. A file's format is found
 * first from its content, then from its name. The file is loaded through LoadBoundedBitmap and
 * converted. One-bit bitmaps become Format_Mono with their own palette; every other bitmap goes
 * through a 32-bit conversion. Rows are copied in reverse, because FreeImage stores the bottom row
 * first. ForEachPageImage decodes TIFF and GIF pages one at a time and sends each page to the
 * caller.
 */
#include "gui/page_image.h"

#include <cmath>
#include <cstring>
#include <filesystem>

#include "decode/freeimage_bitmap.h"
#include "decode/image_decoding.h"

// FreeImage keeps 32-bit pixels as B, G, R, A in memory on little-endian
// machines, which is what QImage's 32-bit formats hold too.
static_assert(FREEIMAGE_COLORORDER == FREEIMAGE_COLORORDER_BGR);

namespace markwise {
namespace {

FREE_IMAGE_FORMAT FormatOf(const std::string& path) {
  // The content is checked first; the file name's extension is only a fallback.
  FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path.c_str(), 0);
  if (format == FIF_UNKNOWN) format = FreeImage_GetFIFFromFilename(path.c_str());
  return format;
}

void CopyRowsFlipped(FIBITMAP* bitmap, QImage& image, std::size_t rowBytes) {
  const int height = image.height();
  for (int y = 0; y < height; ++y) {
    // Row y of the QImage takes bitmap row height-1-y; for a height of 3, view row 0 gets bitmap
    // row 2.
    std::memcpy(image.scanLine(y), FreeImage_GetScanLine(bitmap, height - 1 - y), rowBytes);
  }
}

QImage MonoFromBitmap(FIBITMAP* bitmap, int width, int height) {
  QImage image(width, height, QImage::Format_Mono);
  if (image.isNull()) return {};
  const RGBQUAD* palette = FreeImage_GetPalette(bitmap);
  if (palette != nullptr) {
    // Palette entries 0 and 1 are kept in order, so a file whose index 0 is white shows white, not
    // inverted.
    image.setColorTable({qRgb(palette[0].rgbRed, palette[0].rgbGreen, palette[0].rgbBlue),
                         qRgb(palette[1].rgbRed, palette[1].rgbGreen, palette[1].rgbBlue)});
  } else {
    // With no palette, bit 0 is black and bit 1 is white.
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  }
  // One bit per pixel, rounded up to whole bytes: a width of 10 copies 2 bytes per row.
  CopyRowsFlipped(bitmap, image, (static_cast<std::size_t>(width) + 7) / 8);
  return image;
}

QImage ColourFromBitmap(FIBITMAP* bitmap, int width, int height) {
  // The 32-bit copy is owned by FiBitmap and freed on return; the caller's bitmap is left as it
  // was.
  const FiBitmap rgba(FreeImage_ConvertTo32Bits(bitmap));
  if (!rgba) return {};
  // A transparent source keeps its alpha byte through ARGB32; otherwise RGB32 ignores that byte.
  const bool alpha = FreeImage_IsTransparent(bitmap) != FALSE;
  QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (image.isNull()) return {};
  CopyRowsFlipped(rgba.get(), image, static_cast<std::size_t>(width) * 4);
  return image;
}

}  // namespace

QImage ImageFromBitmap(FIBITMAP* bitmap) {
  if (bitmap == nullptr || FreeImage_HasPixels(bitmap) == FALSE) return {};
  const int width = static_cast<int>(FreeImage_GetWidth(bitmap));
  const int height = static_cast<int>(FreeImage_GetHeight(bitmap));
  if (width <= 0 || height <= 0) return {};
  // Only a standard one-bit bitmap stays mono; every other type and depth goes through the 32-bit
  // conversion and yields a null image if that conversion fails.
  if (FreeImage_GetImageType(bitmap) == FIT_BITMAP && FreeImage_GetBPP(bitmap) == 1) {
    return MonoFromBitmap(bitmap, width, height);
  }
  return ColourFromBitmap(bitmap, width, height);
}

QImage ImageFromBilevel(const BilevelImage& page) {
  if (page.empty()) return {};
  QImage image(page.width, page.height, QImage::Format_Mono);
  // Bit 1 is ink; the rows are stored bottom first.
  image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  // Only the bytes that hold pixels are copied from each row; pitch is the row stride used to step
  // through page.bits.
  const auto rowBytes = static_cast<std::size_t>((page.width + 7) / 8);
  for (int y = 0; y < page.height; ++y) {
    const std::uint8_t* row = page.bits.data() + static_cast<std::size_t>(page.height - 1 - y) *
                                                     static_cast<std::size_t>(page.pitch);
    std::memcpy(image.scanLine(y), row, rowBytes);
  }
  // Dots per inch to dots per metre: 300 dpi / 0.0254 rounds to 11811.
  if (page.dpiX > 0) image.setDotsPerMeterX(static_cast<int>(std::lround(page.dpiX / 0.0254)));
  if (page.dpiY > 0) image.setDotsPerMeterY(static_cast<int>(std::lround(page.dpiY / 0.0254)));
  return image;
}

QImage LoadPageImage(const std::string& path) {
  std::error_code error;
  // The error_code overload makes a missing or unreadable path give a null image instead of
  // throwing.
  if (path.empty() || !std::filesystem::is_regular_file(path, error)) return {};
  const FREE_IMAGE_FORMAT format = FormatOf(path);
  if (format == FIF_UNKNOWN) return {};
  const FiBitmap bitmap = LoadBoundedBitmap(path, format);
  return ImageFromBitmap(bitmap.get());
}

int ForEachPageImage(const std::string& path, const std::function<void(const QImage&)>& each) {
  std::error_code error;
  if (path.empty() || !std::filesystem::is_regular_file(path, error)) return 0;
  const FREE_IMAGE_FORMAT format = FormatOf(path);
  // A single-page format returns 0 when the page cannot be read and 1 otherwise.
  if (format != FIF_TIFF && format != FIF_GIF) {
    const QImage page = LoadPageImage(path);
    if (page.isNull()) return 0;
    each(page);
    return 1;
  }
  const int count = CountImagePages(path, format);
  for (int i = 0; i < count; ++i) {
    // Each page is decoded separately; a failed decode gives a null bitmap, which ImageFromBitmap
    // turns into a null image, so the count still matches.
    each(ImageFromBitmap(DecodeImageFile(path, format, 0, i).bitmap.get()));
  }
  return count;
}

}  // namespace markwise
