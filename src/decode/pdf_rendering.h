#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "decode/freeimage_bitmap.h"

namespace markwise {

// PDF pages as grey images, rendered with poppler in the decoder process.
// Only images and paths are wanted: text found no font (the confined decoder
// may open no font file) and is left out.

// Sets up the renderer's shared state while files may still be opened, so
// that rendering inside the confinement needs none.
void InitialisePdfRenderer();

struct PdfPages {
  int count = 0;  // at most maxPages + 1: a count beyond the most taken needs no more
  std::uint64_t totalPixels = 0;  // of the pages counted, at the resolution asked
};

// The pages of a PDF held in `bytes` and their pixels at `dpi`, from the page
// sizes the document states; none when it is not a PDF poppler reads.
std::optional<PdfPages> SurveyPdf(const std::vector<char>& bytes, int dpi, int maxPages);

// The size in pixels page `page` (from 0) is rendered at.
struct PixelSize {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
};
std::optional<PixelSize> PdfPageSize(const std::vector<char>& bytes, int page, int dpi);

// Page `page` rendered at `dpi` as an 8-bit grey image stating that
// resolution; null when the document or the page cannot be rendered.
FiBitmap RenderPdfPage(const std::vector<char>& bytes, int page, int dpi);

}  // namespace markwise
