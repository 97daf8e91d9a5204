/*
 * Turns a profile's blank-form image into the one-bit page the window shows. BlankFormFormatOf
 * maps the extension to a FreeImage format. NeedsTwoColourCopy decides from that format, and for
 * TIFF from the header's depth, whether a converted copy is needed. LoadTwoColourForm loads and
 * reduces the image and says why when it fails, and WriteTwoColourCopy saves the result as a Group
 * 4 TIFF. BlankPage builds a fixed-size white page for when no image can be shown.
 */
#include "app/blank_form_image.h"

#include <filesystem>
#include <system_error>

#include "engine/pipeline/blank_form_ink.h"
#include "engine/storage/folder_listing.h"

namespace markwise {

namespace {

constexpr int kBlankWidth = 850;
constexpr int kBlankHeight = 1100;
// 100 dpi is 100 / 0.0254 ≈ 3937 dots per metre, so 850 by 1100 pixels is 8.5 by 11 inches.
constexpr unsigned kBlankDotsPerMetre = 3937;  // 100 dpi

bool FileExists(const std::string& path) {
  std::error_code error;
  // The error_code overload keeps a missing or unreadable path from throwing; such a path reads as
  // no file.
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace

std::optional<FREE_IMAGE_FORMAT> BlankFormFormatOf(std::string_view path) {
  // The extension is upper-cased, so .tif, .Tif and .TIF all give FIF_TIFF; a .TIFF or .JPEG
  // extension gives none.
  const std::string extension = UpperAscii(ExtensionOf(path));
  if (extension == "TIF") return FIF_TIFF;
  if (extension == "JPG") return FIF_JPEG;
  if (extension == "PNG") return FIF_PNG;
  return std::nullopt;
}

bool NeedsTwoColourCopy(const std::string& path) {
  const std::optional<FREE_IMAGE_FORMAT> format = BlankFormFormatOf(path);
  // An unknown extension gives nullopt, which equals none of these formats, so the next line
  // returns false.
  if (format == FIF_JPEG || format == FIF_PNG) return true;
  if (format != FIF_TIFF) return false;
  // The header tells the depth; the pixels are not needed for it.
  const FiBitmap header(FreeImage_Load(FIF_TIFF, path.c_str(), FIF_LOAD_NOPIXELS));
  // A TIFF whose header cannot be read gets no copy; one that reads gets a copy unless it is a
  // one-bit standard bitmap.
  return header && (FreeImage_GetImageType(header.get()) != FIT_BITMAP ||
                    FreeImage_GetBPP(header.get()) != 1);
}

Expected<FiBitmap> LoadTwoColourForm(const std::string& path, FREE_IMAGE_FORMAT format,
                                     InkThreshold threshold) {
  if (!FileExists(path)) return Expected<FiBitmap>::Failure("the image file does not exist");
  const FiBitmap loaded = LoadBoundedBitmap(path, format);
  if (!loaded) return Expected<FiBitmap>::Failure("the image cannot be read");
  FiBitmap reduced = TwoColourBlankForm(loaded.get(), format, threshold);
  if (!reduced) return Expected<FiBitmap>::Failure("the image cannot be reduced to two colours");
  return reduced;
}

Status WriteTwoColourCopy(const std::string& path, FREE_IMAGE_FORMAT format, InkThreshold threshold,
                          const std::string& copyPath) {
  std::error_code error;
  // The error is ignored, since a copy that does not exist yet is the usual case.
  std::filesystem::remove(copyPath, error);
  const Expected<FiBitmap> page = LoadTwoColourForm(path, format, threshold);
  if (!page) return Status::Failure(page.error());
  if (!SaveGroup4Tiff(page->get(), copyPath)) {
    return Status::Failure("the display copy " + copyPath + " cannot be written");
  }
  return Status::Ok();
}

FiBitmap BlankPage() {
  InitialiseImageLibrary();
  FiBitmap page(FreeImage_Allocate(kBlankWidth, kBlankHeight, 1));
  // A failed allocation returns the empty bitmap, so callers must test the result before drawing
  // on it.
  if (!page) return page;
  // A zero bit is white: the palette runs white, black, as scanners write it.
  RGBQUAD* palette = FreeImage_GetPalette(page.get());
  palette[0] = RGBQUAD{255, 255, 255, 0};
  palette[1] = RGBQUAD{0, 0, 0, 0};
  FreeImage_SetDotsPerMeterX(page.get(), kBlankDotsPerMetre);
  FreeImage_SetDotsPerMeterY(page.get(), kBlankDotsPerMetre);
  return page;
}

}  // namespace markwise
