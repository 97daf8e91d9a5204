#pragma once

#include <FreeImage.h>

#include <string>
#include <vector>

namespace markwise::formgen {

// Files of several pages, as scanners deliver whole batches.

// A multi-page TIFF of one-bit pages (CCITT Group 4) or grey pages (LZW);
// every page of one kind.
bool SaveMultiPageTiff(const std::vector<FIBITMAP*>& pages, const std::string& path,
                       std::string* reason = nullptr);

// A PDF whose every page is one image, as a scanner's PDF is: the page in
// 8-bit grey, compressed with Flate, filling a page of its size at `dpi`.
bool SavePdf(const std::vector<FIBITMAP*>& pages, int dpi, const std::string& path,
             std::string* reason = nullptr);

// The PDF of SavePdf as bytes; empty when a page cannot be converted.
std::string PdfBytes(const std::vector<FIBITMAP*>& pages, int dpi);

}  // namespace markwise::formgen
