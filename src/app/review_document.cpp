#include "app/review_document.h"

#include <sstream>

#include "engine/storage/folder_listing.h"

namespace markwise {

namespace {

std::string Quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

Status CheckRoot(pugi::xml_node root, std::string_view resultFileName) {
  if (root.type() != pugi::node_element) return Status::Failure("it has no root element.");
  for (const char* name : {"Profile", "Image", "Reviewed"}) {
    if (!root.attribute(name)) {
      return Status::Failure("its root element has no " + std::string(name) + ".");
    }
  }
  const std::string_view image = root.attribute("Image").value();
  if (!IsBareFileName(image)) {
    return Status::Failure("its Image " + Quoted(image) +
                           " is not a plain file name in the ProcessOut folder.");
  }
  if (image == resultFileName) return Status::Failure("its Image names the result file itself.");
  const std::string_view reviewed = root.attribute("Reviewed").value();
  if (reviewed != "1" && reviewed != "0") {
    return Status::Failure("its Reviewed value " + Quoted(reviewed) + " is not 1 or 0.");
  }
  return Status::Ok();
}

Status CheckMark(pugi::xml_node mark, std::size_t position) {
  const std::string which = "mark " + std::to_string(position);
  for (const char* name : {"Name", "Checked"}) {
    if (!mark.attribute(name)) return Status::Failure(which + " has no " + name + ".");
  }
  const std::string_view checked = mark.attribute("Checked").value();
  if (checked != "1" && checked != "0") {
    return Status::Failure(which + " has the Checked value " + Quoted(checked) +
                           " instead of 1 or 0.");
  }
  const pugi::xml_attribute shift = mark.attribute("Shift");
  if (shift && !ParseShift(shift.value())) {
    return Status::Failure(which + " has the Shift " + Quoted(shift.value()) +
                           " instead of two whole numbers joined by a comma.");
  }
  return Status::Ok();
}

}  // namespace

bool IsBareFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

Status CheckReviewDocument(const pugi::xml_document& document, std::string_view resultFileName) {
  const pugi::xml_node root = document.first_child();
  if (const Status status = CheckRoot(root, resultFileName); !status) return status;
  const pugi::xml_node omrs = ResultMarks(root);
  if (!omrs) return Status::Failure("it has no OMRs element as the root's first child.");
  std::size_t position = 0;
  for (pugi::xml_node mark : omrs.children()) {
    if (mark.type() != pugi::node_element) continue;
    if (const Status status = CheckMark(mark, ++position); !status) return status;
  }
  return Status::Ok();
}

Expected<pugi::xml_node> LoadReviewDocument(const std::string& path, pugi::xml_document& document) {
  if (Status parsed = ParseResultFile(path, document); !parsed) {
    return Expected<pugi::xml_node>::Failure(parsed.error());
  }
  if (const Status status = CheckReviewDocument(document, FileNameOf(path)); !status) {
    document.reset();
    return Expected<pugi::xml_node>::Failure("Result file " + path + ": " + status.error());
  }
  return document.first_child();
}

MarkShiftTable ReviewMarkShifts(pugi::xml_node root) {
  MarkShiftTable table;
  for (pugi::xml_node mark : ResultMarks(root).children()) {
    if (mark.type() != pugi::node_element) continue;
    const pugi::xml_attribute text = mark.attribute("Shift");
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
