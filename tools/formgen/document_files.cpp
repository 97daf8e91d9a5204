/*
 * Writes a list of FreeImage pages to disk, either as one multi-page TIFF or as a PDF built in
 * memory. For the PDF, each page becomes 8-bit grey rows in top-down order, deflated into an image
 * object that a content stream stretches over a MediaBox sized in points. PdfWriter records each
 * object's byte offset so that Finish can emit the cross-reference table. Failures come back as
 * false, with a reason when the caller asks for one.
 */
#include "formgen/document_files.h"

#include <tiffio.h>
#include <zlib.h>

#include <cstdio>
#include <memory>

namespace markwise::formgen {

namespace {

struct BitmapRelease {
  void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using Owned = std::unique_ptr<FIBITMAP, BitmapRelease>;

// Stores the reason only when the caller asked for one, and always returns false so callers can
// return its result directly.
bool Fail(std::string* reason, std::string text) {
  if (reason != nullptr) *reason = std::move(text);
  return false;
}

// The page's grey rows from the top, as a PDF image holds them.
std::string GreyRows(FIBITMAP* page) {
  const Owned grey(FreeImage_ConvertToGreyscale(page));
  if (!grey) return {};
  const unsigned width = FreeImage_GetWidth(grey.get());
  const unsigned height = FreeImage_GetHeight(grey.get());
  std::string rows;
  rows.reserve(std::size_t{width} * height);
  // FreeImage keeps the bottom row at scanline 0, so rows are read from height-1 down, width bytes
  // each; the y-- > 0 test stops at 0 without wrapping the unsigned index.
  for (unsigned y = height; y-- > 0;) {
    const auto* line = reinterpret_cast<const char*>(FreeImage_GetScanLine(grey.get(), int(y)));
    rows.append(line, width);
  }
  return rows;
}

std::string Deflated(const std::string& bytes) {
  // compressBound is the largest size the output can reach; compress2 replaces it with the real
  // size, and the buffer is then cut to that size.
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()),
                Z_BEST_SPEED) != Z_OK) {
    return {};
  }
  out.resize(size);
  return out;
}

// 72 points per inch: 2480 pixels at 300 DPI give 2480 * 72 / 300 = 595.2, written as 595.200.
std::string Points(unsigned pixels, int dpi) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", pixels * 72.0 / dpi);
  return text;
}

// Objects numbered from 1, their offsets kept for the cross-reference table.
class PdfWriter {
 public:
  PdfWriter() { out_ = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"; }
  void Object(int number, const std::string& body) {
    // Objects may be written in any order; the table grows to the highest number seen, and each
    // entry holds the offset where "n 0 obj" starts.
    if (offsets_.size() < static_cast<std::size_t>(number)) offsets_.resize(std::size_t(number));
    offsets_[std::size_t(number) - 1] = out_.size();
    out_ += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
  }
  void Stream(int number, const std::string& dictionary, const std::string& data) {
    Object(number, "<<" + dictionary + "/Length " + std::to_string(data.size()) + ">>\nstream\n" +
                       data + "\nendstream");
  }
  std::string Finish() {
    const std::size_t xref = out_.size();
    // Entry 0 is the head of the free list, so both the count and Size are one more than the
    // number of objects; each entry line is exactly 20 bytes.
    out_ += "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets_) {
      char line[24];
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
      out_ += line;
    }
    out_ += "trailer\n<</Size " + std::to_string(offsets_.size() + 1) +
            "/Root 1 0 R>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return std::move(out_);
  }

 private:
  std::string out_;
  std::vector<std::size_t> offsets_;
};

}  // namespace

bool SaveMultiPageTiff(const std::vector<FIBITMAP*>& pages, const std::string& path,
                       std::string* reason) {
  if (pages.empty()) return Fail(reason, "no pages to save");
  std::remove(path.c_str());
  FIMULTIBITMAP* file = FreeImage_OpenMultiBitmap(FIF_TIFF, path.c_str(), TRUE, FALSE, TRUE, 0);
  if (file == nullptr) return Fail(reason, "cannot write " + path);
  for (FIBITMAP* page : pages) FreeImage_AppendPage(file, page);
  // The compression for every page is chosen from the first page alone: CCITT Group 4 for 1-bit
  // pages, LZW otherwise.
  const int flags = FreeImage_GetBPP(pages.front()) == 1 ? TIFF_CCITTFAX4 : TIFF_LZW;
  // The library asks libtiff for tags a page does not have, which libtiff
  // reports on the terminal, dozens per page.
  const TIFFErrorHandler errors = TIFFSetErrorHandler(nullptr);
  // Pages are written at close, so libtiff's handler is removed only around this call and put back
  // whatever it returns.
  const bool closed = FreeImage_CloseMultiBitmap(file, flags) != FALSE;
  TIFFSetErrorHandler(errors);
  if (!closed) return Fail(reason, "cannot write " + path);
  return true;
}

std::string PdfBytes(const std::vector<FIBITMAP*>& pages, int dpi) {
  PdfWriter pdf;
  pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
  std::string kids;
  // Numbers 1 and 2 are the catalog and the page tree. Two pages take objects 3, 4, 5 and 6, 7, 8,
  // with kids "3 0 R 6 0 R".
  int number = 3;
  for (FIBITMAP* page : pages) {
    const unsigned width = FreeImage_GetWidth(page);
    const unsigned height = FreeImage_GetHeight(page);
    const std::string image = Deflated(GreyRows(page));
    // A single page that cannot be converted or compressed makes the whole result empty, which
    // SavePdf then reports.
    if (image.empty()) return {};
    const std::string w = Points(width, dpi);
    const std::string h = Points(height, dpi);
    kids += std::to_string(number) + " 0 R ";
    pdf.Object(number, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 " + w + " " + h +
                           "]/Resources<</XObject<</Im0 " + std::to_string(number + 2) +
                           " 0 R>>>>/Contents " + std::to_string(number + 1) + " 0 R>>");
    // The content stream scales the image's unit square to the page's width and height in points,
    // so the image fills the MediaBox.
    pdf.Stream(number + 1, "", "q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q");
    pdf.Stream(number + 2,
               "/Type/XObject/Subtype/Image/Width " + std::to_string(width) + "/Height " +
                   std::to_string(height) +
                   "/ColorSpace/DeviceGray/BitsPerComponent 8/Filter/FlateDecode",
               image);
    number += 3;
  }
  pdf.Object(2, "<</Type/Pages/Kids[" + kids + "]/Count " + std::to_string(pages.size()) + ">>");
  return pdf.Finish();
}

bool SavePdf(const std::vector<FIBITMAP*>& pages, int dpi, const std::string& path,
             std::string* reason) {
  if (pages.empty()) return Fail(reason, "no pages to save");
  const std::string bytes = PdfBytes(pages, dpi);
  if (bytes.empty()) return Fail(reason, "cannot convert the pages for " + path);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return Fail(reason, "cannot write " + path);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // The file is closed even when the write falls short, and a failing close also counts as a write
  // error.
  if (std::fclose(file) != 0 || !written) return Fail(reason, "cannot write " + path);
  return true;
}

}  // namespace markwise::formgen
