/*
 * Answers document requests. A PDF is read whole into memory and handed to the renderer to count
 * its pages, survey them or render one page. A multi-page TIFF is surveyed from the page sizes its
 * directories state, or from the library when those cannot be walked, and it is split one page at
 * a time. Every path ends in a DecodedPage whose reply carries a status, and a failure carries no
 * bitmap and no file bytes. A page wanted as a file has its row padding cleared and is stored as a
 * TIFF in memory, with a compression chosen from the source page's own compression and LZW as the
 * fallback. For PDF pages the pixel limit is checked on the stated size before anything is
 * rendered; for TIFF pages it is checked on the stated size when one is known, and again on the
 * decoded bitmap.
 */
#include "decode/document_pages.h"

#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

#include "decode/descriptor_io.h"
#include "decode/pdf_rendering.h"
#include "decode/tiff_page_size.h"

namespace markwise {

namespace {

// A PDF is read whole into memory for the renderer; a scanned batch of a
// thousand pages stays well below this.
constexpr std::int64_t kMaxPdfBytes = std::int64_t{1} << 30;

// TIFF compression codes as the files state them.
constexpr std::uint32_t kNone = 1;
constexpr std::uint32_t kCcittRle = 2;
constexpr std::uint32_t kCcittFax3 = 3;
constexpr std::uint32_t kCcittFax4 = 4;
constexpr std::uint32_t kLzw = 5;
constexpr std::uint32_t kOldJpeg = 6;
constexpr std::uint32_t kJpeg = 7;
constexpr std::uint32_t kAdobeDeflate = 8;
constexpr std::uint32_t kPackBits = 32773;
constexpr std::uint32_t kDeflate = 32946;

// Width and height are clamped to the 32-bit range, so an oversized stated size reaches the reply
// as the largest value instead of wrapping round: a width of 5,000,000,000 is reported as
// 4,294,967,295. Both default to 0 when the failure has no size to report.
DecodedPage Failed(DecodeStatus status, std::uint64_t width = 0, std::uint64_t height = 0) {
  const auto clamp = [](std::uint64_t value) {
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
  };
  return {FailureReply(status, clamp(width), clamp(height)), nullptr, {}};
}

// The size is found by seeking to the end and reading the position. The file is then rewound and
// read in one call. An empty file, one over kMaxPdfBytes, a failed seek or a short read all give
// nothing.
std::optional<std::vector<char>> WholeFile(DescriptorReader& file) {
  if (!file.Seek(0, SEEK_END)) return std::nullopt;
  const std::int64_t size = file.Tell();
  if (size <= 0 || size > kMaxPdfBytes || !file.Seek(0, SEEK_SET)) return std::nullopt;
  std::vector<char> bytes(static_cast<std::size_t>(size));
  if (file.Read(bytes.data(), 1, bytes.size()) != bytes.size()) return std::nullopt;
  return bytes;
}

// The page stored as a TIFF file in memory; empty when it cannot be.
std::vector<std::uint8_t> TiffBytes(FIBITMAP* bitmap, int flags) {
  // FreeImage_AcquireMemory points into the memory stream's own buffer, so the bytes are copied
  // out before FreeImage_CloseMemory releases the stream. A failed open or save, or an empty
  // buffer, gives an empty vector.
  FIMEMORY* memory = FreeImage_OpenMemory(nullptr, 0);
  if (memory == nullptr) return {};
  std::vector<std::uint8_t> bytes;
  if (FreeImage_SaveToMemory(FIF_TIFF, bitmap, memory, flags) != FALSE) {
    BYTE* data = nullptr;
    DWORD size = 0;
    if (FreeImage_AcquireMemory(memory, &data, &size) != FALSE && size > 0) {
      bytes.assign(data, data + size);
    }
  }
  FreeImage_CloseMemory(memory);
  return bytes;
}

// The bits past the last pixel of each row, which the library leaves as it
// found them in memory, cleared: the same page then always makes the same
// file, so a split cut short and done again knows its own pages.
void ClearRowEnds(FIBITMAP* bitmap) {
  // Bits used per row are width times depth. For a one-bit page 1001 pixels wide, used is 1001,
  // spare is 1, last is byte 125 and keep is 0x80, so only the top bit of that byte, the last
  // pixel, survives. Rows that end on a byte boundary return at once.
  const std::uint64_t used = std::uint64_t{FreeImage_GetWidth(bitmap)} * FreeImage_GetBPP(bitmap);
  const unsigned spare = static_cast<unsigned>(used % 8);
  if (spare == 0) return;
  const auto last = static_cast<std::size_t>(used / 8);
  const auto keep = static_cast<BYTE>(0xFFu << (8 - spare));
  for (unsigned y = 0; y < FreeImage_GetHeight(bitmap); ++y) {
    BYTE* row = FreeImage_GetScanLine(bitmap, static_cast<int>(y));
    row[last] = static_cast<BYTE>(row[last] & keep);
  }
}

// Padding is cleared before the save, so that the saved bytes depend only on the pixels. A save
// that gives nothing is tried once more with LZW, unless LZW was what failed.
DecodedPage PageFile(FiBitmap bitmap, int flags) {
  ClearRowEnds(bitmap.get());
  std::vector<std::uint8_t> bytes = TiffBytes(bitmap.get(), flags);
  // A compression the library turns down for this page is no reason to lose it.
  if (bytes.empty() && flags != TIFF_LZW) bytes = TiffBytes(bitmap.get(), TIFF_LZW);
  // An empty result or a file larger than kMaxPageFileBytes is reported as not decoded. The reply
  // carries only the byte count, and the bytes travel beside it.
  if (bytes.empty() || bytes.size() > kMaxPageFileBytes) return Failed(DecodeStatus::NotDecoded);
  return {PageFileReply(bytes.size()), nullptr, std::move(bytes)};
}

// A rendered page is held to the pixel limit before it is rendered.
DecodedPage ServePdfPage(const DecodeRequest& request, const std::vector<char>& bytes) {
  // The page size at the request's dpi is asked for first and checked at 8 bits per pixel, so a
  // page over the limit is refused with its size before any pixels are made. A page wanted as a
  // file is stored with Adobe Deflate; otherwise the bitmap itself goes back with a reply that
  // describes it.
  const int dpi = static_cast<int>(request.dpi);
  const std::optional<PixelSize> size = PdfPageSize(bytes, request.page, dpi);
  if (!size) return Failed(DecodeStatus::NotDecoded);
  if (!WithinPixelLimit(size->width, size->height, 8, request.maxPixels)) {
    return Failed(DecodeStatus::OverPixelLimit, size->width, size->height);
  }
  FiBitmap page = RenderPdfPage(bytes, request.page, dpi);
  if (!page) return Failed(DecodeStatus::NotDecoded);
  if (request.operation == DecodeOperation::PageAsFile) {
    return PageFile(std::move(page), TIFF_ADOBE_DEFLATE);
  }
  DecodeReply reply = ReplyDescribing(page.get());
  return {reply, std::move(page), {}};
}

// Counting and surveying both walk the PDF through SurveyPdf, capped at kMaxDocumentPages. A PDF
// that cannot be walked counts as 0 pages for a count but fails a survey. The return after the
// switch covers an operation value the switch does not name.
DecodedPage ServePdf(const DecodeRequest& request, DescriptorReader& file) {
  const std::optional<std::vector<char>> bytes = WholeFile(file);
  if (!bytes) return Failed(DecodeStatus::NotDecoded);
  const int dpi = static_cast<int>(request.dpi);
  switch (request.operation) {
    case DecodeOperation::CountPages:
    case DecodeOperation::SurveyPages: {
      const std::optional<PdfPages> pages = SurveyPdf(*bytes, dpi, kMaxDocumentPages);
      if (!pages) {
        return request.operation == DecodeOperation::CountPages
                   ? DecodedPage{PageCountReply(0), nullptr, {}}
                   : Failed(DecodeStatus::NotDecoded);
      }
      return {SurveyReply(pages->count, pages->totalPixels), nullptr, {}};
    }
    case DecodeOperation::LoadPage:
    case DecodeOperation::PageAsFile:
      return ServePdfPage(request, *bytes);
  }
  return Failed(DecodeStatus::NotDecoded);
}

// A TIFF whose directories this reader cannot walk (BigTIFF) is surveyed by
// the image library, page header by page header.
DecodedPage SurveyTiffByLibrary(DescriptorReader& file) {
  // The reader is rewound first, since earlier reads through the same reader may have moved its
  // position. The pages are opened header-only, with no pixels.
  file.Seek(0, SEEK_SET);
  DescriptorSource source{file};
  const MultiPage pages = OpenPages(FIF_TIFF, source, FIF_LOAD_NOPIXELS);
  if (!pages) return Failed(DecodeStatus::NotDecoded);
  // Up to one page past kMaxDocumentPages is counted, so a document over the limit reports a count
  // above it rather than at it. A header that cannot be locked fails the whole survey, and the
  // pixel total is summed in 64 bits.
  const int count = std::min(FreeImage_GetPageCount(pages.get()), kMaxDocumentPages + 1);
  if (count <= 0) return Failed(DecodeStatus::NotDecoded);
  std::uint64_t total = 0;
  for (int page = 0; page < count; ++page) {
    FIBITMAP* header = FreeImage_LockPage(pages.get(), page);
    if (header == nullptr) return Failed(DecodeStatus::NotDecoded);
    total += std::uint64_t{FreeImage_GetWidth(header)} * FreeImage_GetHeight(header);
    FreeImage_UnlockPage(pages.get(), header, FALSE);
  }
  return {SurveyReply(count, total), nullptr, {}};
}

// The sizes stated in the TIFF directories are used whenever they can be read. Only when they
// cannot does the survey fall back to opening every page header through the library.
DecodedPage SurveyTiff(DescriptorReader& file) {
  const std::optional<std::vector<StatedSize>> pages = TiffPageSizes(file, kMaxDocumentPages);
  if (!pages) return SurveyTiffByLibrary(file);
  return {SurveyReply(static_cast<int>(pages->size()), TotalPixels(*pages)), nullptr, {}};
}

// The stated sizes serve two purposes: an over-limit page is refused before it is decoded, and the
// page's own compression is kept. A page index past the stated pages, or directories that cannot
// be read, leaves the compression at LZW and skips that early check. The decoded bitmap is still
// checked against the limit at its real depth.
DecodedPage TiffPageFile(const DecodeRequest& request, DescriptorReader& file) {
  const std::optional<std::vector<StatedSize>> sizes = TiffPageSizes(file, kMaxDocumentPages);
  std::uint32_t compression = kLzw;
  if (sizes && static_cast<std::size_t>(request.page) < sizes->size()) {
    const StatedSize& stated = (*sizes)[static_cast<std::size_t>(request.page)];
    if (!WithinPixelLimit(stated.width, stated.height, stated.bpp, request.maxPixels)) {
      return Failed(DecodeStatus::OverPixelLimit, stated.width, stated.height);
    }
    compression = stated.compression;
  }
  DescriptorSource source{file};
  const MultiPage pages = OpenPages(FIF_TIFF, source, 0);
  FiBitmap page = CopyOfPage(pages.get(), request.page);
  if (!page) return Failed(DecodeStatus::NotDecoded);
  const unsigned width = FreeImage_GetWidth(page.get());
  const unsigned height = FreeImage_GetHeight(page.get());
  const unsigned bpp = FreeImage_GetBPP(page.get());
  if (!WithinPixelLimit(width, height, bpp, request.maxPixels)) {
    return Failed(DecodeStatus::OverPixelLimit, width, height);
  }
  // The stated compression is mapped against the decoded depth. For example, a one-bit page stated
  // as CCITT Fax4 is saved with TIFF_CCITTFAX4, while a 24-bit page stated as Fax4 is saved with
  // LZW.
  return PageFile(std::move(page), TiffSaveFlagFor(compression, bpp));
}

}  // namespace

bool IsDocumentRequest(const DecodeRequest& request) {
  return request.format == kPdfFormat || request.operation == DecodeOperation::SurveyPages ||
         request.operation == DecodeOperation::PageAsFile;
}

// The PDF test comes first, so every PDF request, whatever its operation, goes to ServePdf. Other
// formats are served only for surveys and page files; any other request fails as not decoded.
DecodedPage ServeDocumentRequest(const DecodeRequest& request, DescriptorReader& file) {
  if (request.format == kPdfFormat) return ServePdf(request, file);
  if (request.operation == DecodeOperation::SurveyPages) return SurveyTiff(file);
  if (request.operation == DecodeOperation::PageAsFile) return TiffPageFile(request, file);
  return Failed(DecodeStatus::NotDecoded);
}

// CCITT is kept only for one-bit pages and JPEG only for 8 or 24-bit pages. A one-bit page stated
// as JPEG, or a 24-bit page stated as CCITT RLE, gets LZW. RLE maps to Group 4, and any unlisted
// code also gets LZW.
int TiffSaveFlagFor(std::uint32_t compression, unsigned bpp) {
  const bool bilevel = bpp == 1;
  switch (compression) {
    case kNone:
      return TIFF_NONE;
    case kCcittRle:
    case kCcittFax4:
      return bilevel ? TIFF_CCITTFAX4 : TIFF_LZW;
    case kCcittFax3:
      return bilevel ? TIFF_CCITTFAX3 : TIFF_LZW;
    case kOldJpeg:
    case kJpeg:
      return bpp == 8 || bpp == 24 ? TIFF_JPEG : TIFF_LZW;
    case kAdobeDeflate:
    case kDeflate:
      return TIFF_ADOBE_DEFLATE;
    case kPackBits:
      return TIFF_PACKBITS;
    default:
      return TIFF_LZW;
  }
}

}  // namespace markwise
