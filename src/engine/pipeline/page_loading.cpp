#include "engine/pipeline/page_loading.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "decode/freeimage_bitmap.h"
#include "decode/grey_plane.h"
#include "decode/image_decoding.h"
#include "decode/page_admin.h"
#include "engine/analysis/adaptive_threshold.h"
#include "engine/analysis/blank_page.h"

namespace markwise {

namespace {

constexpr std::string_view kUnrecognizedType = "Unrecognized File type";
constexpr std::string_view kNotBitmap = "Image not in bitmap format";
constexpr std::string_view kTooManyColours = "Unable to process since image has more than 2 colors";
constexpr std::string_view kBlank = "blank page";

struct PageType {
  std::string_view extension;
  FREE_IMAGE_FORMAT format;
};
// Scanners and cameras also name their files TIFF and JPEG. A PDF read as a
// page is its first page, rendered in grey.
constexpr std::array<PageType, 9> kPageTypes = {{{"TIF", FIF_TIFF},
                                                 {"TIFF", FIF_TIFF},
                                                 {"PNG", FIF_PNG},
                                                 {"JPG", FIF_JPEG},
                                                 {"JPEG", FIF_JPEG},
                                                 {"GIF", FIF_GIF},
                                                 {"PCX", FIF_PCX},
                                                 {"BMP", FIF_BMP},
                                                 {"PDF", kPdfFormat}}};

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

// The resolution the file states, as the bitmap the bits came from carries it.
template <typename Image>
void TakeStatedDpi(Image& image, FIBITMAP* source, FREE_IMAGE_FORMAT format) {
  image.dpiX = StatedDpi(FreeImage_GetDotsPerMeterX(source), format);
  image.dpiY = StatedDpi(FreeImage_GetDotsPerMeterY(source), format);
}

// Whether a one-bit page's set bit is ink. A one-bit TIFF goes by its
// photometric rule (its type code); any other one-bit page takes its darker
// colour as ink.
bool InkIsSet(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format) {
  return format == FIF_TIFF ? TypeCodeKeepsBits(TypeCodeOf(bitmap)) : SetBitIsDarker(bitmap);
}

// A one-bit page with ink as the set bit.
BilevelImage KeepInkSet(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format) {
  if (!InkIsSet(bitmap, format)) InvertBilevel(bitmap);
  BilevelImage image = BilevelFromBitmap(bitmap);
  TakeStatedDpi(image, bitmap, format);
  return image;
}

// The same from a one-bit page's header and its rows handed over apart.
BilevelImage KeepInkSet(FIBITMAP* header, std::vector<std::uint8_t> rows,
                        FREE_IMAGE_FORMAT format) {
  const bool inkIsSet = InkIsSet(header, format);
  BilevelImage image = BilevelFromRows(header, std::move(rows));
  if (!inkIsSet) {
    for (std::uint8_t& byte : image.bits) byte = static_cast<std::uint8_t>(~byte);
  }
  TakeStatedDpi(image, header, format);
  return image;
}

// At a fixed level, as the library reduces a page: luminance at the level and
// above is paper.
std::optional<BilevelImage> ReduceAtLevel(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format,
                                          std::uint8_t level) {
  const FiBitmap reduced(FreeImage_Threshold(bitmap, level));
  if (!reduced) return std::nullopt;
  // The threshold's colour map is black, white: the clear bit is ink.
  InvertBilevel(reduced.get());
  BilevelImage image = BilevelFromBitmap(reduced.get());
  TakeStatedDpi(image, reduced.get(), format);
  return image;
}

// Each pixel against the paper around it; the stated resolution sizes the
// neighbourhoods.
std::optional<BilevelImage> ReduceAutomatically(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format) {
  std::optional<GreyImage> grey = GreyPlaneOf(bitmap);
  if (!grey) return std::nullopt;
  TakeStatedDpi(*grey, bitmap, format);
  return AdaptiveThreshold(*grey);
}

// Grey and colour pages of every format become two colours with ink as the
// set bit; sixteen-bit samples go through eight. A page that cannot be
// reduced is refused in words the operator understands: a page of
// floating-point samples is no bitmap, one of an odd depth has too many
// colours. A page reduced automatically that holds almost no ink is blank.
Expected<BilevelImage, PageError> ReduceToInk(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format,
                                              InkThreshold threshold) {
  using Reduced = Expected<BilevelImage, PageError>;
  FiBitmap standard;
  if (FreeImage_GetImageType(bitmap) != FIT_BITMAP) {
    standard = ToStandardDepth(bitmap);
    if (!standard) return Reduced::Failure({PageErrorKind::NotBitmap, {}});
    bitmap = standard.get();
  }
  std::optional<BilevelImage> ink = threshold.Automatic()
                                        ? ReduceAutomatically(bitmap, format)
                                        : ReduceAtLevel(bitmap, format, threshold.level);
  if (!ink) {
    // A deep page that cannot be reduced is no bitmap, as it was loaded.
    const PageErrorKind kind = standard ? PageErrorKind::NotBitmap : PageErrorKind::TooManyColours;
    return Reduced::Failure({kind, {}});
  }
  if (threshold.Automatic() && IsBlankPage(*ink)) {
    return Reduced::Failure({PageErrorKind::Blank, {}});
  }
  return std::move(*ink);
}

// The page with one bit per pixel and ink as the set bit.
Expected<BilevelImage, PageError> InkOf(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format,
                                        InkThreshold threshold) {
  if (FreeImage_GetImageType(bitmap) == FIT_BITMAP && FreeImage_GetBPP(bitmap) == 1) {
    return KeepInkSet(bitmap, format);
  }
  return ReduceToInk(bitmap, format, threshold);
}

// Columns from width to gridWidth - 1 are row padding; inverting a page sets
// the padding bits of its last byte, which are no ink. Each row's tail is
// masked byte by byte: a few bytes a row, where a call to clear them would
// cost more than the clearing.
void ClearPadding(BilevelImage& image) {
  const auto fullBytes = static_cast<std::size_t>(image.width / 8);
  const std::int32_t spareBits = image.width % 8;
  const auto pitch = static_cast<std::size_t>(image.pitch);
  if (pitch <= fullBytes) return;
  std::vector<std::uint8_t> keep(pitch - fullBytes, 0);
  keep[0] = static_cast<std::uint8_t>(0xFF00u >> spareBits);
  for (std::int32_t y = 0; y < image.height; ++y) {
    std::uint8_t* tail = image.bits.data() + static_cast<std::size_t>(y) * pitch + fullBytes;
    for (std::size_t i = 0; i < keep.size(); ++i) tail[i] &= keep[i];
  }
}

// The same request the load of that page will make, or its result would not
// be taken.
void DecodePageAhead(const std::string& file, FileLinks links) {
  if (file.empty()) return;
  // A PDF in ProcessIn is split before any page of it is read.
  if (const std::optional<FREE_IMAGE_FORMAT> format = PageFormatOf(file);
      format && *format != kPdfFormat) {
    DecodeAhead(file, *format, 0, 0, links);
  }
}

// The page, with the pages after it sent ahead (a PDF, split first, ends
// the list).
DecodedImage DecodeWithNext(const std::string& path, FREE_IMAGE_FORMAT format,
                            const LoadOptions& options) {
  std::vector<FileAhead> ahead;
  for (const std::string* file : {&options.nextFile, &options.afterNextFile}) {
    const std::optional<FREE_IMAGE_FORMAT> next =
        file->empty() ? std::nullopt : PageFormatOf(*file);
    if (!next || *next == kPdfFormat) break;
    ahead.push_back({*file, *next});
  }
  return DecodeImageFile(path, format, ahead, options.links, OneBitRows::Apart);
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
    case PageErrorKind::Blank:
      return kBlank;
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
  DecodedImage decoded = DecodeWithNext(path, *format, options);
  if (!decoded) return Loaded::Failure({PageErrorKind::NotBitmap, ExplanationOf(decoded)});

  const FiBitmap bitmap = std::move(decoded.bitmap);
  Expected<BilevelImage, PageError> ink =
      decoded.rows.empty() ? InkOf(bitmap.get(), *format, options.threshold)
                           : KeepInkSet(bitmap.get(), std::move(decoded.rows), *format);
  if (!ink) return Loaded::Failure(ink.error());
  Page page{name, std::move(*ink)};
  ClearPadding(page.image);
  return page;
}

}  // namespace markwise
