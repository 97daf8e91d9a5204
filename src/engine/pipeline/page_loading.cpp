#include "engine/pipeline/page_loading.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <utility>

#include "decode/freeimage_bitmap.h"
#include "decode/image_decoding.h"
#include "decode/page_admin.h"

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

// A TIFF whose type keeps its bits is taken as it is; others are turned so
// that ink is the set bit. The type is that of the file's first page, which
// is the page just decoded.
FiBitmap PrepareBits(FiBitmap bitmap, FREE_IMAGE_FORMAT format) {
  if (format == FIF_TIFF) {
    if (!TypeCodeKeepsBits(TypeCodeOf(bitmap.get()))) InvertToInk(bitmap.get());
    return bitmap;
  }
  if (format == FIF_JPEG || format == FIF_GIF || format == FIF_PNG) {
    bitmap = ReduceToTwoColours(std::move(bitmap));
  }
  InvertToInk(bitmap.get());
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
void DecodePageAhead(const std::string& file, FileLinks links) {
  if (file.empty()) return;
  if (const std::optional<FREE_IMAGE_FORMAT> format = PageFormatOf(file)) {
    DecodeAhead(file, *format, 0, 0, links);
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

std::string_view PageError::Message() const {
  switch (kind) {
    case PageErrorKind::UnrecognizedType:
      return kUnrecognizedType;
    case PageErrorKind::TooManyColours:
      return kTooManyColours;
    case PageErrorKind::NotBitmap:
      break;
  }
  return kNotBitmap;
}

std::string PageError::LogLine(std::string_view pageName) const {
  std::string line = std::string(pageName) + ": " + std::string(Message());
  if (!explanation.empty()) line += " (" + explanation + ")";
  return line;
}

Expected<Page, PageError> LoadPage(const std::string& path, const LoadOptions& options) {
  using Loaded = Expected<Page, PageError>;
  const std::string& name = options.name.empty() ? path : options.name;
  const std::optional<FREE_IMAGE_FORMAT> format = PageFormatOf(name);
  if (!format) {
    DecodePageAhead(options.nextFile, options.links);
    return Loaded::Failure({PageErrorKind::UnrecognizedType, {}});
  }
  DecodedImage decoded = DecodeImageFile(path, *format, 0, 0, options.links);
  DecodePageAhead(options.nextFile, options.links);
  if (!decoded) return Loaded::Failure({PageErrorKind::NotBitmap, ExplanationOf(decoded)});

  const FiBitmap bitmap = PrepareBits(std::move(decoded.bitmap), *format);
  if (FreeImage_GetImageType(bitmap.get()) != FIT_BITMAP) {
    return Loaded::Failure({PageErrorKind::NotBitmap, {}});
  }
  if (FreeImage_GetBPP(bitmap.get()) > 1) return Loaded::Failure({PageErrorKind::TooManyColours, {}});
  Page page{name, BilevelFromBitmap(bitmap.get())};
  page.image.dpiX = StatedDpi(FreeImage_GetDotsPerMeterX(bitmap.get()), *format);
  page.image.dpiY = StatedDpi(FreeImage_GetDotsPerMeterY(bitmap.get()), *format);
  ClearPadding(page.image);
  return page;
}

}  // namespace markwise
