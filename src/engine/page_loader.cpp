#include "engine/page_loader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>

#include "engine/freeimage_bitmap.h"
#include "engine/image_decoding.h"
#include "engine/page_admin.h"

namespace markwise {

namespace {

constexpr std::string_view kUnrecognizedType = "Unrecognized File type";
constexpr std::string_view kNotBitmap = "Image not in bitmap format";
constexpr std::string_view kTooManyColours = "Unable to process since image has more than 2 colors";

struct PageType {
  std::string_view extension;
  FREE_IMAGE_FORMAT format;
};
constexpr std::array<PageType, 6> kPageTypes = {{{"TIF", FIF_TIFF},
                                                 {"PNG", FIF_PNG},
                                                 {"JPG", FIF_JPEG},
                                                 {"GIF", FIF_GIF},
                                                 {"PCX", FIF_PCX},
                                                 {"BMP", FIF_BMP}}};

// A page name is a bare name or a path; a backslash is part of a name.
std::string_view FileNamePart(std::string_view path) {
  const std::size_t separator = path.find_last_of('/');
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

std::string UpperExtension(std::string_view pageName) {
  const std::string_view name = FileNamePart(pageName);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string extension(name.substr(dot + 1));
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return extension;
}

// The log line comes first, so the reason is on record before the operator
// is kept waiting by the message box.
void Refuse(const LoadedPage& page, std::string_view reason, bool tellOperator,
            const PageLoadContext& context, const std::string& explanation = {}) {
  std::string line = page.currentPageName + ": " + std::string(reason);
  if (!explanation.empty()) line += " (" + explanation + ")";
  context.processLog.Write(line, true);
  if (tellOperator) context.prompt.Ask(reason, "", PromptButtons::Ok);
}

// A file that is damaged or missing needs no more words than the refusal; a
// page refused for its size or one that stopped the decoder does.
std::string ExplanationOf(const DecodedImage& decoded) {
  const bool notable = decoded.failure == DecodeFailure::OverPixelLimit ||
                       decoded.failure == DecodeFailure::DecoderStopped;
  return notable ? decoded.reason : std::string();
}

// Turns a page whose stored 0 bit is ink into one whose set bit is ink. Only
// one-bit pages are turned: a deeper one is refused before its bits are
// used, and left as it is its display copy still shows the page, not a
// negative of it.
void InvertToInk(FIBITMAP* bitmap) {
  if (FreeImage_GetBPP(bitmap) == 1) InvertBilevel(bitmap);
}

// Scanners' colour and grey pages become two colours: luminance 128 and above
// is paper.
FiBitmap ReduceToTwoColours(FiBitmap bitmap) {
  if (FiBitmap reduced = ThresholdToBilevel(bitmap.get())) return reduced;
  // Left as loaded, the checks refuse it in words the operator understands.
  return bitmap;
}

void ShowDisplayCopy(FIBITMAP* bitmap, std::string_view copyName, const PageLoadContext& context) {
  const std::string copyPath = context.folders.Temp + std::string(copyName);
  // The previous page's copy goes first, so a copy that cannot be written
  // never shows that page under this page's name.
  std::error_code error;
  std::filesystem::remove(copyPath, error);
  SaveGroup4Tiff(bitmap, copyPath);  // a failed copy only affects the view
  context.view.ShowFile(copyPath);
}

// A TIFF whose type keeps its bits is shown as it is; any other is inverted
// and shown through its display copy. The type is that of the file's first
// page, which is the page just decoded, so it is read from the decoded page
// rather than by opening the file once more.
void PrepareTiff(FIBITMAP* bitmap, const std::string& file, const PageLoadContext& context) {
  if (TypeCodeKeepsBits(TypeCodeOf(bitmap))) {
    context.view.ShowFile(file);
    return;
  }
  InvertToInk(bitmap);
  ShowDisplayCopy(bitmap, kTiffDisplayCopy, context);
}

FiBitmap PrepareOther(FiBitmap bitmap, FREE_IMAGE_FORMAT format, const PageLoadContext& context) {
  if (format == FIF_JPEG || format == FIF_GIF || format == FIF_PNG) {
    bitmap = ReduceToTwoColours(std::move(bitmap));
  }
  InvertToInk(bitmap.get());
  ShowDisplayCopy(bitmap.get(), kOtherDisplayCopy, context);
  return bitmap;
}

// Columns from width to gridWidth - 1 are row padding; inverting a page sets
// the padding bits of its last byte, which are no ink.
void ClearPadding(BilevelImage& image) {
  const std::int32_t fullBytes = image.width / 8;
  const std::int32_t spareBits = image.width % 8;
  const auto keep = static_cast<std::uint8_t>(0xFF00u >> spareBits);
  for (std::int32_t y = 0; y < image.height; ++y) {
    auto row = image.bits.begin() + static_cast<std::ptrdiff_t>(y) * image.pitch;
    auto padding = row + fullBytes;
    if (spareBits != 0) {
      *padding = static_cast<std::uint8_t>(*padding & keep);
      ++padding;
    }
    std::fill(padding, row + image.pitch, std::uint8_t{0});
  }
}

// The same request the load of that page will make, or its result would not
// be taken.
void DecodePageAhead(const std::string& file) {
  if (file.empty()) return;
  if (const std::optional<FREE_IMAGE_FORMAT> format = PageFormatOf(file)) {
    DecodeAhead(file, *format);
  }
}

}  // namespace

std::optional<FREE_IMAGE_FORMAT> PageFormatOf(std::string_view pageName) {
  const std::string extension = UpperExtension(pageName);
  for (const PageType& type : kPageTypes) {
    if (extension == type.extension) return type.format;
  }
  return std::nullopt;
}

bool LoadScannedPage(LoadedPage& page, std::string_view path, const PageLoadContext& context,
                     const std::string& nextFile) {
  if (!path.empty()) page.currentPageName = std::string(path);
  context.status.SetPanelText("Message", FileNamePart(page.currentPageName));

  // The extension decides the format, not the content: a page is read as what
  // its name says it is.
  const std::optional<FREE_IMAGE_FORMAT> format = PageFormatOf(page.currentPageName);
  if (!format) {
    DecodePageAhead(nextFile);
    Refuse(page, kUnrecognizedType, false, context);
    return false;
  }
  const std::string file =
      path.empty() ? context.folders.ProcessIn + page.currentPageName : page.currentPageName;
  DecodedImage decoded = DecodeImageFile(file, *format);
  DecodePageAhead(nextFile);
  if (!decoded) {
    Refuse(page, kNotBitmap, true, context, ExplanationOf(decoded));
    return false;
  }
  FiBitmap bitmap = std::move(decoded.bitmap);

  if (*format == FIF_TIFF) {
    PrepareTiff(bitmap.get(), file, context);
  } else {
    bitmap = PrepareOther(std::move(bitmap), *format, context);
  }
  if (context.displayDuringProcess) context.view.Render();

  if (FreeImage_GetImageType(bitmap.get()) != FIT_BITMAP) {
    Refuse(page, kNotBitmap, true, context);
    return false;
  }
  if (FreeImage_GetBPP(bitmap.get()) > 1) {
    Refuse(page, kTooManyColours, true, context);
    return false;
  }
  BilevelImage image = BilevelFromBitmap(bitmap.get());
  image.dpiX = StatedDpi(FreeImage_GetDotsPerMeterX(bitmap.get()), *format);
  image.dpiY = StatedDpi(FreeImage_GetDotsPerMeterY(bitmap.get()), *format);
  ClearPadding(image);
  page.image = std::move(image);
  return true;
}

}  // namespace markwise
