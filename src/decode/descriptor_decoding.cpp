#include "decode/descriptor_decoding.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <optional>

#include "decode/descriptor_io.h"
#include "decode/descriptor_reader.h"
#include "decode/document_pages.h"
#include "decode/tiff_page_size.h"

namespace markwise {

namespace {

using Source = DescriptorSource;

FreeImageIO ReadOnlyIo() {
  return DescriptorIo();
}

bool IsMultiPage(FREE_IMAGE_FORMAT format) {
  return format == FIF_TIFF || format == FIF_GIF || format == FIF_ICO;
}

int CountPages(FREE_IMAGE_FORMAT format, Source& file) {
  FreeImageIO io = ReadOnlyIo();
  if (!IsMultiPage(format)) {
    const FiBitmap header(FreeImage_LoadFromHandle(format, &io, &file, FIF_LOAD_NOPIXELS));
    return header ? 1 : 0;
  }
  const MultiPage pages(FreeImage_OpenMultiBitmapFromHandle(format, &io, &file, 0));
  return pages ? FreeImage_GetPageCount(pages.get()) : 0;
}

FiBitmap LoadLaterPage(FREE_IMAGE_FORMAT format, Source& file, int page, int flags) {
  if (!IsMultiPage(format)) return nullptr;
  const MultiPage pages = OpenPages(format, file, flags);
  return CopyOfPage(pages.get(), page);
}

// A header that does not load is left to the full load to judge.
bool HeaderOverLimit(FREE_IMAGE_FORMAT format, Source& file, std::uint64_t maxPixels,
                     DecodeReply& refusal) {
  if (format == FIF_TIFF) {
    if (const std::optional<StatedSize> size = TiffFirstPageSize(file.file)) {
      if (WithinPixelLimit(size->width, size->height, size->bpp, maxPixels)) return false;
      refusal = FailureReply(DecodeStatus::OverPixelLimit, size->width, size->height);
      return true;
    }
  }
  if (FreeImage_FIFSupportsNoPixels(format) == FALSE) return false;
  FreeImageIO io = ReadOnlyIo();
  const FiBitmap header(FreeImage_LoadFromHandle(format, &io, &file, FIF_LOAD_NOPIXELS));
  file.file.Seek(0, SEEK_SET);
  file.readPastEnd = false;
  if (!header) return false;
  const unsigned width = FreeImage_GetWidth(header.get());
  const unsigned height = FreeImage_GetHeight(header.get());
  if (WithinPixelLimit(width, height, FreeImage_GetBPP(header.get()), maxPixels)) return false;
  refusal = FailureReply(DecodeStatus::OverPixelLimit, width, height);
  return true;
}

// The JPEG and PCX decoders make up what a file cut short lacks; the other
// formats refuse such a file themselves.
bool EndsTooSoon(FREE_IMAGE_FORMAT format, const Source& file) {
  return (format == FIF_JPEG || format == FIF_PCX) && file.readPastEnd;
}

// The image library gives every one-bit PCX the colours black, white, but the
// file's header holds the two colours its writer meant (white, black from
// some scanners). Where the header's two differ, they are the page's.
void TakePcxHeaderColours(FIBITMAP* bitmap, Source& file) {
  RGBQUAD* palette = FreeImage_GetPalette(bitmap);
  if (palette == nullptr || FreeImage_GetBPP(bitmap) != 1) return;
  std::array<unsigned char, 6> colours{};
  if (!file.file.Seek(16, SEEK_SET) || file.file.Read(colours.data(), 1, 6) != 6) return;
  if (std::equal(colours.begin(), colours.begin() + 3, colours.begin() + 3)) return;
  for (std::size_t entry = 0; entry < 2; ++entry) {
    palette[entry].rgbRed = colours[3 * entry];
    palette[entry].rgbGreen = colours[3 * entry + 1];
    palette[entry].rgbBlue = colours[3 * entry + 2];
  }
}

// A TIFF's pages and their pixels, as a survey would count them, told with
// its first page: a run surveys every TIFF it reads for more pages, and so
// need not ask again about a page decoded ahead. Left uncounted where the
// directories cannot be walked cheaply; a survey then asks.
void CountTiffPages(Source& file, DecodeReply& reply) {
  const std::int64_t position = file.file.Tell();
  file.file.Seek(0, SEEK_SET);
  const std::optional<std::vector<StatedSize>> pages = TiffPageSizes(file.file, kMaxDocumentPages);
  file.file.Seek(position, SEEK_SET);
  if (!pages || pages->empty()) return;
  reply.pageCount = static_cast<std::int32_t>(pages->size());
  reply.totalPixels = TotalPixels(*pages);
}

DecodedPage LoadPage(const DecodeRequest& request, Source& file) {
  const auto format = static_cast<FREE_IMAGE_FORMAT>(request.format);
  const bool headerOnly = (request.flags & FIF_LOAD_NOPIXELS) != 0;
  DecodedPage result;
  if (!headerOnly && request.page == 0 &&
      HeaderOverLimit(format, file, request.maxPixels, result.reply)) {
    return result;
  }
  FreeImageIO io = ReadOnlyIo();
  result.bitmap = request.page == 0
                      ? FiBitmap(FreeImage_LoadFromHandle(format, &io, &file, request.flags))
                      : LoadLaterPage(format, file, request.page, request.flags);
  if (!result.bitmap || (!headerOnly && EndsTooSoon(format, file))) {
    result.bitmap.reset();
    result.reply = FailureReply(DecodeStatus::NotDecoded);
    return result;
  }
  const unsigned width = FreeImage_GetWidth(result.bitmap.get());
  const unsigned height = FreeImage_GetHeight(result.bitmap.get());
  // A header takes no pixel memory, whatever size it states.
  if (!headerOnly &&
      !WithinPixelLimit(width, height, FreeImage_GetBPP(result.bitmap.get()), request.maxPixels)) {
    result.bitmap.reset();
    result.reply = FailureReply(DecodeStatus::OverPixelLimit, width, height);
    return result;
  }
  if (format == FIF_PCX) TakePcxHeaderColours(result.bitmap.get(), file);
  result.reply = ReplyDescribing(result.bitmap.get());
  if (format == FIF_TIFF && request.page == 0 && !headerOnly) CountTiffPages(file, result.reply);
  return result;
}

}  // namespace

DecodedPage DecodeDescriptor(int fd, const DecodeRequest& request) {
  InitialiseImageLibrary();
  DescriptorReader file(fd);
  if (!file.valid() || !IsValidRequest(request)) {
    return {FailureReply(DecodeStatus::NotDecoded), nullptr, {}};
  }
  Source source{file};
  if (IsDocumentRequest(request)) return ServeDocumentRequest(request, file);
  if (request.operation == DecodeOperation::CountPages) {
    const auto format = static_cast<FREE_IMAGE_FORMAT>(request.format);
    return {PageCountReply(CountPages(format, source)), nullptr, {}};
  }
  return LoadPage(request, source);
}

}  // namespace markwise
