#pragma once

#include <FreeImage.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/storage/durable_group.h"

namespace markwise {

// Scanners deliver whole batches as one multi-page TIFF or PDF file; such a
// document is split into single-page TIFF files beside it, which are then
// read as any page. The decoder process reads the document: the program only
// writes the bytes it is handed.

// The format of a document that may need splitting, by the name's extension
// in any case: TIF and TIFF as TIFF (split only with more than one page), PDF
// as kPdfFormat (always split); none for any other name.
std::optional<FREE_IMAGE_FORMAT> DocumentFormatOf(std::string_view name);

// "{stem}-p{NNN}.tif" for page `page` (from 1) of `count`: the number
// zero-padded to the count's width, at least three digits; a stem too long
// for a name of 255 bytes is cut at a UTF-8 character boundary.
std::string PageFileName(std::string_view documentName, int page, int count);

// What a document may hold: at most maxPages pages and maxTotalPixels pixels
// over all of them, both read from its headers before any page is decoded.
struct SplitLimits {
  int maxPages = 1000;
  std::uint64_t maxTotalPixels = 0;
};

enum class SplitOutcome {
  NotADocument,  // a one-page TIFF, or a TIFF the survey cannot read: a page as before
  Split,         // every page file written and on the disk
  Refused,       // a document that cannot be split (damaged, over a limit): a refused page
  NotWritten,    // a page file could not be written: nothing written is kept
};

struct DocumentSplit {
  SplitOutcome outcome = SplitOutcome::NotADocument;
  std::vector<std::string> pages;  // the page files' names, in page order, when split
  std::string reason;              // why it was refused or not written, in words
};

// Splits the document `name` in `folder` (ending with a separator) into page
// files in the same folder, each replacing any file of its name atomically,
// made durable in groups as `grouping` says. The document itself is left
// where it is. On any failure no page file is left: those already put in
// place are removed again.
DocumentSplit SplitDocument(const std::string& folder, const std::string& name,
                            const SplitLimits& limits, const FlushGrouping& grouping);

}  // namespace markwise
