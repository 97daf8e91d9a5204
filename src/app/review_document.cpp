/*
 * Reads each result mark's shift into a table by mark name, and writes a document out as raw UTF-8
 * text with no declaration.
 */
#include "app/review_document.h"

#include <sstream>

#include "engine/storage/folder_listing.h"

namespace markwise {

MarkShiftTable ReviewMarkShifts(pugi::xml_node root) {
  MarkShiftTable table;
  for (pugi::xml_node mark : ResultMarks(root).children()) {
    if (mark.type() != pugi::node_element) continue;
    const pugi::xml_attribute text = mark.attribute("Shift");
    // A mark with no Shift attribute gets a default Shift, and one that ParseShift rejects is left
    // out of the table.
    const std::optional<Shift> shift = text ? ParseShift(text.value()) : Shift{};
    if (shift) table.emplace(mark.attribute("Name").value(), *shift);
  }
  return table;
}

std::string ReviewDocumentText(const pugi::xml_document& document) {
  std::ostringstream text;
  document.save(text, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return text.str();
}

}  // namespace markwise
