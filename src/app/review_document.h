#pragma once

#include <pugixml.hpp>

#include <string>
#include <string_view>

#include "engine/analysis/expected.h"
#include "engine/formats/form_result.h"

namespace markwise {

// True for a plain file name: not empty, not "." or "..", no '/' and no NUL.
// A result file's Image must be one, so that the review only ever moves files
// inside the working folders. A backslash is an ordinary character of a file
// name here: a page scanned as "scan\1.tif" is reviewed under that name.
bool IsBareFileName(std::string_view name);

// What the review relies on in a result file: the first node is an element
// with Profile, Image (a bare file name other than the result file's own) and
// Reviewed of "1" or "0"; its first child element is OMRs; every element in
// OMRs has a Name, a Checked of "1" or "0" and, when it has a Shift at all,
// two whole numbers there. A file saved after the form was read again with
// another profile has marks without Shift; those are drawn unshifted.
Status CheckReviewDocument(const pugi::xml_document& document, std::string_view resultFileName);

// Loads the result file at `path` and checks it; the root element, or the
// reason (naming the file) why the review cannot use it.
Expected<pugi::xml_node> LoadReviewDocument(const std::string& path, pugi::xml_document& document);

// Shift by bubble name as MarkShifts gives it, with (0, 0) for a mark that
// has no Shift attribute.
MarkShiftTable ReviewMarkShifts(pugi::xml_node root);

// The document as the result file holds it: no declaration, nothing between
// the elements.
std::string ReviewDocumentText(const pugi::xml_document& document);

}  // namespace markwise
