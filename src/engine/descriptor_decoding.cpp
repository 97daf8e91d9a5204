/*
 * Decodes an image from a file descriptor with FreeImage. DecodeDescriptor wraps the descriptor in
 * a FILE, checks the request, and then either counts pages or loads one page, reading through
 * callbacks that FreeImage uses over that FILE. LoadPage checks request.maxPixels twice: first
 * from the header, when page 0 is asked for and the format can load without pixels, and again
 * after the full load. The result is a DecodedPage holding the reply and, on success, the bitmap.
 */
#include "engine/descriptor_decoding.h"

#include <unistd.h>

#include <cstdio>
#include <memory>

namespace markwise {

namespace {

// Closing the FILE also closes the descriptor it was opened on.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using OpenFile = std::unique_ptr<std::FILE, FileCloser>;

struct MultiPageCloser {
  void operator()(FIMULTIBITMAP* pages) const { FreeImage_CloseMultiBitmap(pages, 0); }
};
using MultiPage = std::unique_ptr<FIMULTIBITMAP, MultiPageCloser>;

std::FILE* FileOf(fi_handle handle) {
  return static_cast<std::FILE*>(handle);
}

// Returns whole items read, as fread does.
unsigned ReadFile(void* buffer, unsigned size, unsigned count, fi_handle handle) {
  return static_cast<unsigned>(std::fread(buffer, size, count, FileOf(handle)));
}

// Writes are refused by reporting zero items written.
unsigned WriteNothing(void* /*buffer*/, unsigned /*size*/, unsigned /*count*/,
                      fi_handle /*handle*/) {
  return 0;
}

int SeekFile(fi_handle handle, long offset, int origin) {
  return std::fseek(FileOf(handle), offset, origin);
}

long TellFile(fi_handle handle) {
  return std::ftell(FileOf(handle));
}

FreeImageIO ReadOnlyIo() {
  return FreeImageIO{&ReadFile, &WriteNothing, &SeekFile, &TellFile};
}

// Only these formats are opened as multi-page; all others count as one page.
bool IsMultiPage(FREE_IMAGE_FORMAT format) {
  return format == FIF_TIFF || format == FIF_GIF || format == FIF_ICO;
}

// A single-page format counts 1 when its header loads and 0 otherwise; a multi-page one counts 0
// when it does not open.
int CountPages(FREE_IMAGE_FORMAT format, std::FILE* file) {
  FreeImageIO io = ReadOnlyIo();
  if (!IsMultiPage(format)) {
    const FiBitmap header(FreeImage_LoadFromHandle(format, &io, file, FIF_LOAD_NOPIXELS));
    return header ? 1 : 0;
  }
  const MultiPage pages(FreeImage_OpenMultiBitmapFromHandle(format, &io, file, 0));
  return pages ? FreeImage_GetPageCount(pages.get()) : 0;
}

FiBitmap LoadLaterPage(FREE_IMAGE_FORMAT format, std::FILE* file, int page, int flags) {
  if (!IsMultiPage(format)) return nullptr;
  FreeImageIO io = ReadOnlyIo();
  const MultiPage pages(FreeImage_OpenMultiBitmapFromHandle(format, &io, file, flags));
  if (!pages || page >= FreeImage_GetPageCount(pages.get())) return nullptr;
  FIBITMAP* locked = FreeImage_LockPage(pages.get(), page);
  if (locked == nullptr) return nullptr;
  // The clone outlives the multi-page bitmap closed at the end of scope; the page is unlocked with
  // FALSE, so nothing is written back.
  FiBitmap copy(FreeImage_Clone(locked));
  FreeImage_UnlockPage(pages.get(), locked, FALSE);
  return copy;
}

// A header that does not load is left to the full load to judge.
bool HeaderOverLimit(FREE_IMAGE_FORMAT format, std::FILE* file, std::uint64_t maxPixels,
                     DecodeReply& refusal) {
  if (FreeImage_FIFSupportsNoPixels(format) == FALSE) return false;
  FreeImageIO io = ReadOnlyIo();
  const FiBitmap header(FreeImage_LoadFromHandle(format, &io, file, FIF_LOAD_NOPIXELS));
  // The header load moved the file position and the full load reads from the start, so the file is
  // rewound even when the header failed.
  std::rewind(file);
  if (!header) return false;
  const unsigned width = FreeImage_GetWidth(header.get());
  const unsigned height = FreeImage_GetHeight(header.get());
  if (WithinPixelLimit(width, height, FreeImage_GetBPP(header.get()), maxPixels)) return false;
  refusal = FailureReply(DecodeStatus::OverPixelLimit, width, height);
  return true;
}

DecodedPage LoadPage(const DecodeRequest& request, std::FILE* file) {
  const auto format = static_cast<FREE_IMAGE_FORMAT>(request.format);
  const bool headerOnly = (request.flags & FIF_LOAD_NOPIXELS) != 0;
  DecodedPage result;
  // The early check runs only for page 0; later pages come through LoadLaterPage.
  if (!headerOnly && request.page == 0 &&
      HeaderOverLimit(format, file, request.maxPixels, result.reply)) {
    return result;
  }
  FreeImageIO io = ReadOnlyIo();
  result.bitmap = request.page == 0
                      ? FiBitmap(FreeImage_LoadFromHandle(format, &io, file, request.flags))
                      : LoadLaterPage(format, file, request.page, request.flags);
  if (!result.bitmap) {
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
  // ReplyDescribing fills the success reply from the loaded bitmap.
  result.reply = ReplyDescribing(result.bitmap.get());
  return result;
}

}  // namespace

DecodedPage DecodeDescriptor(int fd, const DecodeRequest& request) {
  // Runs before any FreeImage call below.
  InitialiseImageLibrary();
  OpenFile file(fdopen(fd, "rb"));
  if (!file) {
    // fdopen did not take the descriptor, so it is closed here; from then on the FILE owns it and
    // closes it on every return.
    close(fd);
    return {FailureReply(DecodeStatus::NotDecoded), nullptr};
  }
  // Requests are checked only after the FILE exists, so an invalid one still has its descriptor
  // closed.
  if (!IsValidRequest(request)) return {FailureReply(DecodeStatus::NotDecoded), nullptr};
  if (request.operation == DecodeOperation::CountPages) {
    const auto format = static_cast<FREE_IMAGE_FORMAT>(request.format);
    return {PageCountReply(CountPages(format, file.get())), nullptr};
  }
  return LoadPage(request, file.get());
}

}  // namespace markwise
