#pragma once

#include <FreeImage.h>

#include <optional>
#include <string>
#include <string_view>

#include "decode/image_decoding.h"
#include "engine/analysis/bilevel_image.h"
#include "engine/analysis/expected.h"
#include "engine/analysis/ink_threshold.h"

namespace markwise {

// Why a page could not be used.
enum class PageErrorKind {
  UnrecognizedType,  // the extension is not one of the page types
  NotBitmap,         // missing, damaged, too large, or stopped the decoder
  TooManyColours,    // a grey or colour page of a type that is not reduced
  Blank,             // a grey or colour page with almost no ink: the back of a sheet
};

struct PageError {
  PageErrorKind kind = PageErrorKind::NotBitmap;
  std::string explanation;  // the decoder's reason where it adds to the message; else empty

  // "Image not in bitmap format" and its kin: the message box's text.
  std::string_view Message() const;
  // Whether the operator is told in a message box, not only in the log: a
  // blank page is no fault, and it is moved on as an unclassified page is.
  bool TellsOperator() const {
    return kind != PageErrorKind::UnrecognizedType && kind != PageErrorKind::Blank;
  }
  // "{page}: {message}", with the explanation in parentheses when there is one.
  std::string LogLine(std::string_view pageName) const;
};

// A loaded page: ink as the set bit.
struct Page {
  std::string name;  // the name it is logged under: a bare name in ProcessIn, or a path
  BilevelImage image;
};

struct LoadOptions {
  std::string name;  // the page's name in log lines; the path when empty
  // The page files to be loaded after this one: the decoder starts on the
  // next as soon as this page is decoded, so it works while this page is
  // read, and on the one after as soon as the next is done.
  std::string nextFile;
  std::string afterNextFile;
  // Pages in the working folders are never read through a link.
  FileLinks links = FileLinks::Follow;
  // How grey and colour pages are told into ink and paper; one-bit pages keep
  // their bits whatever it says. Callers that follow the operator's setting
  // pass it; the level 128 reduces as every grey page was reduced before.
  InkThreshold threshold = InkThreshold::Fixed(kClassicInkLevel);
};

// The library format for a page name's extension (TIF, TIFF, PNG, JPG, JPEG,
// GIF, PCX, BMP, or PDF as kPdfFormat, in any case); none for any other
// extension or none at all.
std::optional<FREE_IMAGE_FORMAT> PageFormatOf(std::string_view pageName);

// Loads a scanned page with ink as the set bit. The extension decides the
// format, not the content. A grey or colour page reduced automatically that
// holds almost no ink is refused as blank. Nothing is written and nothing is
// shown.
Expected<Page, PageError> LoadPage(const std::string& path, const LoadOptions& options = {});

}  // namespace markwise
