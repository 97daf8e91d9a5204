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

// Rec. 601 luminance of a colour-map entry, times 1000.
int Luminance(const RGBQUAD& colour) {
  return colour.rgbRed * 299 + colour.rgbGreen * 587 + colour.rgbBlue * 114;
}

// A one-bit page whose entry 1 is the darker of its two colours: its set bit
// is already ink. Scanners write both orders, and a page read the wrong way
// round is a negative whose every bubble reads filled.
bool SetBitIsDarker(FIBITMAP* bitmap) {
  const RGBQUAD* palette = FreeImage_GetPalette(bitmap);
  return palette != nullptr && Luminance(palette[1]) < Luminance(palette[0]);
}

// Sixteen-bit grey and colour samples as eight-bit grey or 24/32-bit colour,
// which the threshold takes; null for floating-point or complex samples.
FiBitmap ToStandardDepth(FIBITMAP* bitmap) {
  switch (FreeImage_GetImageType(bitmap)) {
    case FIT_UINT16:
      return FiBitmap(FreeImage_ConvertTo8Bits(bitmap));  // the high byte of each sample
    case FIT_RGB16:
      return FiBitmap(FreeImage_ConvertTo24Bits(bitmap));
    case FIT_RGBA16:
      return FiBitmap(FreeImage_ConvertTo32Bits(bitmap));
    default:
      return nullptr;
  }
}

// Grey and colour pages become two colours: luminance 128 and above is paper,
// and ink is the set bit.
FiBitmap ReduceToInk(FIBITMAP* bitmap) {
  FiBitmap standard;
  if (FreeImage_GetImageType(bitmap) != FIT_BITMAP) {
    standard = ToStandardDepth(bitmap);
    if (!standard) return nullptr;
    bitmap = standard.get();
  }
  FiBitmap reduced = ThresholdToBilevel(bitmap);
  // The threshold's colour map is black, white: the clear bit is ink.
  if (reduced) InvertBilevel(reduced.get());
  return reduced;
}

// The page with one bit per pixel and ink as the set bit. A one-bit TIFF goes
// by its photometric rule (its type code); any other one-bit page takes its
// darker colour as ink. Deeper pages of every format are reduced. A page that
// cannot be reduced is left as loaded, for the checks to refuse in words the
// operator understands.
FiBitmap PrepareBits(FiBitmap bitmap, FREE_IMAGE_FORMAT format) {
  FIBITMAP* loaded = bitmap.get();
  if (FreeImage_GetImageType(loaded) == FIT_BITMAP && FreeImage_GetBPP(loaded) == 1) {
    const bool inkIsSet = format == FIF_TIFF ? TypeCodeKeepsBits(TypeCodeOf(loaded))
                                             : SetBitIsDarker(loaded);
    if (!inkIsSet) InvertBilevel(loaded);
    return bitmap;
  }
  if (FiBitmap reduced = ReduceToInk(loaded)) return reduced;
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
