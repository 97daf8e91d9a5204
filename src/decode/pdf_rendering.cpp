/*
 * Measures and renders PDF pages with poppler's C++ interface for the decoder process. Each call
 * opens the document afresh from bytes held in memory, so no file is opened here. Surveys and page
 * sizes come from each page's crop box converted to pixels at the asked resolution, while
 * rendering yields an 8-bit grey bitmap laid out as the image library expects.
 * InitialisePdfRenderer is meant to run before the confinement, and a bad_alloc in any call turns
 * into no result.
 */
#include "decode/pdf_rendering.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>

namespace markwise {

namespace {

constexpr double kPointsPerInch = 72.0;
constexpr double kMetresPerInch = 0.0254;

// An empty page, rendered once before the confinement.
constexpr char kEmptyPdf[] =
    "%PDF-1.4\n"
    "1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
    "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
    "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 72 72]>>endobj\n"
    "trailer<</Root 1 0 R>>\n"
    "%%EOF\n";

// The library's messages about damaged documents have nowhere to go.
void IgnoreMessage(const std::string& /*message*/, void* /*closure*/) {}

std::unique_ptr<poppler::document> OpenDocument(const std::vector<char>& bytes) {
  // A function-local static runs this setup once, at the first document, however many calls
  // follow.
  static const bool quiet = (poppler::set_debug_error_function(&IgnoreMessage, nullptr), true);
  static_cast<void>(quiet);
  // load_from_raw_data takes an int length, so larger buffers are refused rather than truncated.
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return nullptr;
  }
  std::unique_ptr<poppler::document> document(
      poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
  // A locked (password-protected) document is treated as unreadable.
  if (!document || document->is_locked()) return nullptr;
  return document;
}

std::uint64_t Pixels(double points, int dpi) {
  // Example: a 612-point width at 300 dpi is 612 / 72 * 300 = 2550 pixels; a fraction rounds up,
  // and a negative extent counts by its size.
  const double pixels = std::ceil(std::abs(points) / kPointsPerInch * dpi);
  // The negated comparison also catches NaN, so any size out of range clamps to the 32-bit
  // maximum.
  if (!(pixels < static_cast<double>(std::numeric_limits<std::uint32_t>::max()))) {
    return std::numeric_limits<std::uint32_t>::max();
  }
  return static_cast<std::uint64_t>(pixels);
}

std::optional<PixelSize> SizeOf(const poppler::page& page, int dpi) {
  const poppler::rectf box = page.page_rect(poppler::crop_box);
  return PixelSize{Pixels(box.width(), dpi), Pixels(box.height(), dpi)};
}

// Poppler's rows run from the top; the image library's from the bottom.
FiBitmap GreyBitmapOf(const poppler::image& rendered, int dpi) {
  const int width = rendered.width();
  const int height = rendered.height();
  // Width and height are taken from the rendered image, not from SizeOf.
  FiBitmap bitmap(FreeImage_Allocate(width, height, 8));
  if (!bitmap) return bitmap;
  RGBQUAD* palette = FreeImage_GetPalette(bitmap.get());
  // A straight grey ramp makes each byte's value its own shade.
  for (int level = 0; level < 256; ++level) {
    const auto value = static_cast<BYTE>(level);
    palette[level] = RGBQUAD{value, value, value, 0};
  }
  const char* rows = rendered.const_data();
  for (int y = 0; y < height; ++y) {
    // Only width bytes are copied from each row, since poppler's rows may be padded beyond it
    // (bytes_per_row).
    std::memcpy(FreeImage_GetScanLine(bitmap.get(), height - 1 - y),
                rows + static_cast<std::ptrdiff_t>(y) * rendered.bytes_per_row(),
                static_cast<std::size_t>(width));
  }
  // Example: 300 dpi is 300 / 0.0254 = 11811.02, stored as 11811 dots per metre.
  const auto dotsPerMetre = static_cast<unsigned>(std::lround(dpi / kMetresPerInch));
  FreeImage_SetDotsPerMeterX(bitmap.get(), dotsPerMetre);
  FreeImage_SetDotsPerMeterY(bitmap.get(), dotsPerMetre);
  return bitmap;
}

}  // namespace

void InitialisePdfRenderer() {
  // The library's shared state (its tables of encodings, read from disk) lives
  // while any document does: one kept open keeps it for every later one.
  static const std::unique_ptr<poppler::document> kept(
      poppler::document::load_from_raw_data(kEmptyPdf, sizeof kEmptyPdf - 1));
  // The empty page is also rendered once at 72 dpi, its result discarded, so that what rendering
  // itself sets up exists before the confinement.
  const std::vector<char> empty(kEmptyPdf, kEmptyPdf + sizeof kEmptyPdf - 1);
  static_cast<void>(RenderPdfPage(empty, 0, 72));
}

std::optional<PdfPages> SurveyPdf(const std::vector<char>& bytes, int dpi, int maxPages) {
  try {
    const std::unique_ptr<poppler::document> document = OpenDocument(bytes);
    if (!document) return std::nullopt;
    PdfPages pages;
    const int stated = document->pages();
    if (stated <= 0) return std::nullopt;
    // Example: a document stating 5000 pages with maxPages 1000 is counted as 1001 pages, and only
    // those have their pixels added.
    pages.count = std::min(stated, maxPages + 1);
    // Pixels are summed from the stated page sizes; nothing is rendered.
    for (int index = 0; index < pages.count; ++index) {
      const std::unique_ptr<poppler::page> page(document->create_page(index));
      if (!page) return std::nullopt;
      const std::optional<PixelSize> size = SizeOf(*page, dpi);
      pages.totalPixels += size->width * size->height;
    }
    return pages;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

std::optional<PixelSize> PdfPageSize(const std::vector<char>& bytes, int page, int dpi) {
  try {
    const std::unique_ptr<poppler::document> document = OpenDocument(bytes);
    if (!document || page < 0 || page >= document->pages()) return std::nullopt;
    const std::unique_ptr<poppler::page> stated(document->create_page(page));
    if (!stated) return std::nullopt;
    return SizeOf(*stated, dpi);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

FiBitmap RenderPdfPage(const std::vector<char>& bytes, int page, int dpi) {
  try {
    const std::unique_ptr<poppler::document> document = OpenDocument(bytes);
    if (!document || page < 0 || page >= document->pages()) return nullptr;
    const std::unique_ptr<poppler::page> stated(document->create_page(page));
    if (!stated) return nullptr;
    poppler::page_renderer renderer;
    // Shapes are antialiased while text antialiasing stays off.
    renderer.set_image_format(poppler::image::format_gray8);
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, false);
    const poppler::image rendered = renderer.render_page(stated.get(), dpi, dpi);
    // A result in another format is refused, since GreyBitmapOf copies one byte per pixel.
    if (!rendered.is_valid() || rendered.format() != poppler::image::format_gray8) return nullptr;
    return GreyBitmapOf(rendered, dpi);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace markwise
