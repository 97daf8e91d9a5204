/*
 * Answers a file's page count and first-page type, and rewrites TIFFs by whole pages, through the
 * image library. Every query starts from FormatOf, which judges the file by its content, so a
 * wrong extension or a file replaced since the last call is judged by what it holds now. Reading
 * goes through the shared decoding functions, while writing opens the TIFF as a multi-page file
 * with its changes held in memory and commits them only at CloseSaving.
 */
#include "decode/page_admin.h"

#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "decode/freeimage_bitmap.h"
#include "decode/image_decoding.h"

namespace markwise {

namespace {

// Closes without saving; files that are written are closed by CloseSaving.
struct MultiBitmapCloser {
  // Flag 0 closes without saving; every early return that drops a handle goes through here, so a
  // failed edit leaves the file as it was.
  void operator()(FIMULTIBITMAP* file) const { FreeImage_CloseMultiBitmap(file, 0); }
};
using FiMultiBitmap = std::unique_ptr<FIMULTIBITMAP, MultiBitmapCloser>;

// Release hands the handle to the library so the deleter does not close it a second time; the
// result says whether the save succeeded.
bool CloseSaving(FiMultiBitmap file) {
  // Group 4 applies to one-bit pages; the library falls back to LZW for others.
  return FreeImage_CloseMultiBitmap(file.release(), TIFF_CCITTFAX4) != FALSE;
}

bool IsMultiPageFormat(FREE_IMAGE_FORMAT format) {
  return format == FIF_TIFF || format == FIF_GIF || format == FIF_ICO;
}

// The format as the file's content shows it.
FREE_IMAGE_FORMAT FormatOf(const std::string& path) {
  InitialiseImageLibrary();
  std::error_code error;
  // The error_code form does not throw: a missing path, or one that cannot be checked, is simply
  // not a regular file.
  if (path.empty() || !std::filesystem::is_regular_file(path, error)) return FIF_UNKNOWN;
  const FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path.c_str(), 0);
  return FreeImage_FIFSupportsReading(format) ? format : FIF_UNKNOWN;
}

FiMultiBitmap OpenForWriting(const std::string& path, bool createNew) {
  // The arguments are create-new, not read-only, and changes kept in memory until the close.
  return FiMultiBitmap(
      FreeImage_OpenMultiBitmap(FIF_TIFF, path.c_str(), createNew ? TRUE : FALSE, FALSE, TRUE, 0));
}

// The first page's header where the format can give one alone, else the page.
FiBitmap LoadFirstPageHeader(const std::string& path, FREE_IMAGE_FORMAT format) {
  if (FreeImage_FIFSupportsNoPixels(format)) return LoadBitmapAs(path, format, FIF_LOAD_NOPIXELS);
  return LoadBoundedBitmap(path, format);
}

// Copies of pages firstPage .. firstPage + count - 1 (from 1); empty when the
// file lacks any of them.
std::vector<FiBitmap> CopyPages(const std::string& path, int firstPage, int count) {
  const FREE_IMAGE_FORMAT format = FormatOf(path);
  std::vector<FiBitmap> pages;
  if (format == FIF_UNKNOWN || firstPage < 1 || count < 1) return pages;
  if (!IsMultiPageFormat(format)) {
    if (firstPage != 1 || count != 1) return pages;
    if (FiBitmap page = LoadBoundedBitmap(path, format)) pages.push_back(std::move(page));
    return pages;
  }
  // Example: a file of 5 pages, firstPage 4 and count 3 asks for pages 4 to 6; since 3 > 5 - 4 + 1
  // = 2, nothing is copied.
  if (count > CountImagePages(path, format) - firstPage + 1) return pages;
  for (int index = firstPage - 1; index < firstPage - 1 + count; ++index) {
    // index counts from 0, as DecodeImageFile expects, while firstPage counts from 1.
    DecodedImage page = DecodeImageFile(path, format, 0, index);
    // One missing page empties the whole result, so callers get all the pages asked for or none.
    if (!page) return {};
    pages.push_back(std::move(page.bitmap));
  }
  return pages;
}

}  // namespace

bool TypeCodeKeepsBits(int code) {
  switch (code) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 9:
      return true;
    default:
      return false;
  }
}

int TypeCodeOf(FIBITMAP* image) {
  if (image == nullptr) return kTypeNotAnImage;
  // Images whose type is not an ordinary bitmap (more bits per sample, floating point, complex)
  // are told apart before the colour type is read.
  if (FreeImage_GetImageType(image) != FIT_BITMAP) return kTypeHighDepth;
  const unsigned bpp = FreeImage_GetBPP(image);
  switch (FreeImage_GetColorType(image)) {
    case FIC_MINISWHITE:
      return bpp == 1 ? kTypeBilevelInkSet : kTypeGrey;
    case FIC_MINISBLACK:
      return bpp == 1 ? kTypeBilevelInkClear : kTypeGrey;
    case FIC_PALETTE:
      return kTypePalette;
    case FIC_RGB:
    case FIC_RGBALPHA:
    case FIC_CMYK:
      return kTypeColour;
  }
  // Colour types outside the cases above count as no image.
  return kTypeNotAnImage;
}

bool PageAdmin::AdminFile(const std::string& path) {
  path_ = path;
  // path_ is kept even when false, so AppendPages can later create the file.
  return TypeCode() != kTypeNotAnImage;
}

int PageAdmin::PageCount() const {
  const FREE_IMAGE_FORMAT format = FormatOf(path_);
  if (format == FIF_UNKNOWN) return 0;
  if (!IsMultiPageFormat(format)) return LoadFirstPageHeader(path_, format) ? 1 : 0;
  return CountImagePages(path_, format);
}

int PageAdmin::TypeCode() const {
  const FREE_IMAGE_FORMAT format = FormatOf(path_);
  if (format == FIF_UNKNOWN) return kTypeNotAnImage;
  const FiBitmap header = LoadFirstPageHeader(path_, format);
  return TypeCodeOf(header.get());
}

bool PageAdmin::DeletePages(int firstPage, int count) {
  if (FormatOf(path_) != FIF_TIFF || firstPage < 1 || count < 1) return false;
  FiMultiBitmap file = OpenForWriting(path_, false);
  if (!file) return false;
  const int pages = FreeImage_GetPageCount(file.get());
  // count >= pages keeps at least one page. Example: 5 pages, firstPage 2, count 3: neither 3 > 4
  // nor 3 >= 5 holds, so pages 2 to 4 go; count 5 would be refused.
  if (count > pages - firstPage + 1 || count >= pages) return false;
  // Each removal moves the later pages down by one.
  for (int removed = 0; removed < count; ++removed) FreeImage_DeletePage(file.get(), firstPage - 1);
  return CloseSaving(std::move(file));
}

bool PageAdmin::AppendPages(const std::string& source, int firstPage, int count) {
  if (path_.empty()) return false;
  // Read before the target opens: the source may be the administered file.
  const std::vector<FiBitmap> pages = CopyPages(source, firstPage, count);
  if (pages.empty()) return false;
  std::error_code error;
  const bool exists = std::filesystem::exists(path_, error);
  // An existing file must already be a TIFF; a missing one is created as new by OpenForWriting.
  if (exists && FormatOf(path_) != FIF_TIFF) return false;
  FiMultiBitmap file = OpenForWriting(path_, !exists);
  if (!file) return false;
  // Pages go in source order; their compression is applied when CloseSaving writes the file.
  for (const FiBitmap& page : pages) FreeImage_AppendPage(file.get(), page.get());
  return CloseSaving(std::move(file));
}

}  // namespace markwise
