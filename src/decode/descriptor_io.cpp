/*
 * Lets the image library read a DescriptorSource through its read, write, seek and tell callbacks;
 * writes always return 0 items, and multi-page files are opened and pages copied out through the
 * same callbacks.
 */
#include "decode/descriptor_io.h"

namespace markwise {

namespace {

DescriptorSource& SourceOf(fi_handle handle) {
  return *static_cast<DescriptorSource*>(handle);
}

unsigned ReadFile(void* buffer, unsigned size, unsigned count, fi_handle handle) {
  DescriptorSource& source = SourceOf(handle);
  const std::size_t items = source.file.Read(buffer, size, count);
  // Only a read that yields nothing for a nonzero request marks the source as read past its end; a
  // short but nonempty read leaves the mark as it was.
  if (items == 0 && size > 0 && count > 0) source.readPastEnd = true;
  return static_cast<unsigned>(items);
}

unsigned WriteNothing(void* /*buffer*/, unsigned /*size*/, unsigned /*count*/,
                      fi_handle /*handle*/) {
  return 0;
}

int SeekFile(fi_handle handle, long offset, int origin) {
  return SourceOf(handle).file.Seek(offset, origin) ? 0 : -1;
}

long TellFile(fi_handle handle) {
  return static_cast<long>(SourceOf(handle).file.Tell());
}

}  // namespace

FreeImageIO DescriptorIo() {
  return FreeImageIO{&ReadFile, &WriteNothing, &SeekFile, &TellFile};
}

MultiPage OpenPages(FREE_IMAGE_FORMAT format, DescriptorSource& source, int flags) {
  FreeImageIO io = DescriptorIo();
  return MultiPage(FreeImage_OpenMultiBitmapFromHandle(format, &io, &source, flags));
}

FiBitmap CopyOfPage(FIMULTIBITMAP* pages, int page) {
  if (pages == nullptr || page < 0 || page >= FreeImage_GetPageCount(pages)) return nullptr;
  FIBITMAP* locked = FreeImage_LockPage(pages, page);
  if (locked == nullptr) return nullptr;
  // The page is cloned while locked so the copy outlives the multi-page file; unlocking with FALSE
  // leaves that file unchanged.
  FiBitmap copy(FreeImage_Clone(locked));
  FreeImage_UnlockPage(pages, locked, FALSE);
  return copy;
}

}  // namespace markwise
