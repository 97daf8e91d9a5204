#pragma once

#include <pugixml.hpp>

#include <string>
#include <string_view>

#include "engine/analysis/expected.h"
#include "engine/formats/form_result.h"

namespace markwise {

// Shift by bubble name as MarkShifts gives it, with (0, 0) for a mark that
// has no Shift attribute.
MarkShiftTable ReviewMarkShifts(pugi::xml_node root);

// The document as the result file holds it: no declaration, nothing between
// the elements.
std::string ReviewDocumentText(const pugi::xml_document& document);

}  // namespace markwise
