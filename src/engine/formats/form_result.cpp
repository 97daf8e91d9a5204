/*
 * Builds, writes, reads and checks the result file of each page. FormResultOf turns a read page
 * into a FormResult, FormatFormResult renders it as compact XML and WriteFormResult stores it. On
 * the way back, LoadResultDocument parses the file with a size bound, runs CheckResultDocument
 * (CheckRoot, then CheckMark for each OMR element) and only then hands out the root, which
 * MarkStates, MarkShifts and ResultRotation read. ShiftText/ParseShift and FillText/ParseFill
 * convert the numbers stored in attributes to and from text.
 */
#include "engine/formats/form_result.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "engine/storage/atomic_file.h"
#include "engine/storage/bounded_read.h"

namespace markwise {

// A result is a few kilobytes; anything past this is not one of ours.
constexpr std::uintmax_t kResultSizeLimit = 64u << 20;

namespace {

char LowerAscii(char c) {
  // Only A-Z change; every other byte, UTF-8 included, passes as it is, so the comparisons do not
  // depend on the locale.
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::optional<std::int16_t> ParseInt16(std::string_view text) {
  std::int16_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars takes no leading '+' or blank and fails on values outside int16, so "+3", " 3" and
  // "40000" all give none; stop != end refuses trailing text such as "3a".
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::string Quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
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

bool HasResultExtension(std::string_view name) {
  // Example: "page.XML" counts, "page.xml.tif" does not, and a name with no dot never does.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string extension(name.substr(dot + 1));
  for (char& c : extension) c = LowerAscii(c);
  return extension == "xml";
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
  // The comparison is exact; an empty resultFileName turns this rule off.
  if (!resultFileName.empty() && image == resultFileName) {
    return Status::Failure("its Image names the result file itself.");
  }
  if (HasResultExtension(image)) {
    return Status::Failure("its Image " + Quoted(image) + " names a result file, not a page.");
  }
  const std::string_view reviewed = root.attribute("Reviewed").value();
  if (reviewed != "1" && reviewed != "0") {
    return Status::Failure("its Reviewed value " + Quoted(reviewed) + " is not 1 or 0.");
  }
  return Status::Ok();
}

template <typename Table, typename Value>
Table TableOf(pugi::xml_node root, Value value) {
  Table table;
  for (pugi::xml_node mark : ResultMarks(root).children()) {
    if (mark.type() != pugi::node_element) continue;
    // emplace never replaces an existing key, so of two names equal under NameLess (A1 and a1) the
    // first element's value stays; when the value function gives none, the name is left out.
    if (auto v = value(mark)) table.emplace(mark.attribute("Name").value(), *v);
  }
  return table;
}

}  // namespace

std::string PageFileName(std::string_view pageName) {
  const std::size_t slash = pageName.rfind('/');
  // Example: "in/a.tif" gives "a.tif", "scan\1.tif" stays whole, and a name ending in '/' gives an
  // empty name.
  return std::string(slash == std::string_view::npos ? pageName : pageName.substr(slash + 1));
}

std::string ResultFileName(std::string_view currentPageName) {
  std::string name = PageFileName(currentPageName);
  const std::size_t dot = name.rfind('.');
  // dot > 0 keeps a leading dot: ".notes" gives ".notes.xml", "a.b.tif" gives "a.b.xml" and "scan"
  // gives "scan.xml".
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name + ".xml";
}

FormResult FormResultOf(const Profile& profile, std::string_view pageName,
                        const ProfileMatch& match, const std::vector<ReadMark>& marks) {
  FormResult result;
  result.profile = profile.Name;
  result.image = PageFileName(pageName);
  // The result starts unreviewed; flags stays empty and rotation stays 0 here.
  result.reviewed = false;
  result.confidence = match.confidence;
  result.count = profile.Count;
  for (const ReadMark& mark : marks) {
    result.marks.push_back({mark.Name, mark.shift, mark.Checked, mark.fillTenths});
  }
  return result;
}

std::string ShiftText(Shift shift) {
  return std::to_string(shift.x) + "," + std::to_string(shift.y);
}

std::optional<Shift> ParseShift(std::string_view text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const auto x = ParseInt16(text.substr(0, comma));
  const auto y = ParseInt16(text.substr(comma + 1));
  if (!x || !y) return std::nullopt;
  return Shift{*x, *y};
}

std::string FillText(std::int32_t fillTenths) {
  const std::int32_t whole = fillTenths / 10;
  const std::int32_t tenth = fillTenths % 10;
  // Division truncates toward zero, so the sign has to be put back by hand: -15 gives whole -1 and
  // tenth -5, written "-1.5"; -5 gives whole 0, so the "0.5" needs a "-" in front to become
  // "-0.5".
  std::string text = std::to_string(whole) + "." + std::to_string(tenth < 0 ? -tenth : tenth);
  if (fillTenths < 0 && whole == 0) text.insert(0, "-");
  return text;
}

std::optional<std::int32_t> ParseFill(std::string_view text) {
  const std::size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  const std::string_view tenth = dot == std::string_view::npos ? "" : text.substr(dot + 1);
  const auto digits = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // At most six whole digits keep value * 10 + 9 within int32 (9999999), so the result of
  // from_chars needs no check.
  if (whole.empty() || whole.size() > 6 || !digits(whole)) return std::nullopt;
  // A dot must be followed by exactly one digit: "63." and "63.55" give none, and ".5" already
  // fails above because its whole part is empty.
  if (dot != std::string_view::npos && (tenth.size() != 1 || !digits(tenth))) return std::nullopt;
  std::int32_t value = 0;
  std::from_chars(whole.data(), whole.data() + whole.size(), value);
  return value * 10 + (tenth.empty() ? 0 : tenth[0] - '0');
}

std::string FormatFormResult(const FormResult& result) {
  pugi::xml_document document;
  pugi::xml_node root = document.append_child("Markwise");
  root.append_attribute("Profile").set_value(result.profile.c_str());
  root.append_attribute("Image").set_value(result.image.c_str());
  root.append_attribute("Reviewed").set_value(result.reviewed ? "1" : "0");
  root.append_attribute("Confidence").set_value(std::to_string(result.confidence).c_str());
  // Flags and Rotation are left out when empty or 0; readers then see no exceptions and, through
  // ResultRotation, an upright page.
  if (!result.flags.empty()) root.append_attribute("Flags").set_value(result.flags.c_str());
  if (result.rotation != 0) {
    root.append_attribute("Rotation").set_value(std::to_string(result.rotation).c_str());
  }
  pugi::xml_node omrs = root.append_child("OMRs");
  omrs.append_attribute("Count").set_value(std::to_string(result.count).c_str());
  for (const FormMark& mark : result.marks) {
    pugi::xml_node omr = omrs.append_child("OMR");
    omr.append_attribute("Name").set_value(mark.Name.c_str());
    omr.append_attribute("Shift").set_value(ShiftText(mark.shift).c_str());
    omr.append_attribute("Checked").set_value(mark.Checked ? "1" : "0");
    if (mark.fillTenths) omr.append_attribute("Fill").set_value(FillText(*mark.fillTenths).c_str());
  }
  std::ostringstream text;
  document.save(text, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return text.str();
}

Status WriteFormResult(const std::string& path, const FormResult& result) {
  return WriteFileAtomically(path, FormatFormResult(result));
}

Status ParseResultFile(const std::string& path, pugi::xml_document& document) {
  const Expected<std::string> bytes = ReadBoundedFile(path, kResultSizeLimit);
  if (!bytes) {
    return Status::Failure("Result file " + path + " cannot be read: " + bytes.error() + ".");
  }
  const pugi::xml_parse_result parsed = document.load_buffer(bytes->data(), bytes->size());
  if (!parsed) {
    return Status::Failure("Result file " + path + " is not well-formed XML (" +
                           parsed.description() + " at byte " + std::to_string(parsed.offset) +
                           ").");
  }
  return Status::Ok();
}

Expected<pugi::xml_node> LoadResultDocument(const std::string& path, pugi::xml_document& document) {
  if (Status parsed = ParseResultFile(path, document); !parsed) {
    return Expected<pugi::xml_node>::Failure(parsed.error());
  }
  // The file's own name, after the last '/', is what CheckRoot compares Image against, so a result
  // cannot name itself as its page.
  const std::size_t slash = path.find_last_of('/');
  const std::string_view fileName = slash == std::string::npos
                                        ? std::string_view(path)
                                        : std::string_view(path).substr(slash + 1);
  if (const Status status = CheckResultDocument(document, fileName); !status) {
    // The tree is emptied on failure, so a caller holding document cannot go on to use a tree that
    // failed the checks.
    document.reset();
    return Expected<pugi::xml_node>::Failure("Result file " + path + ": " + status.error());
  }
  // CheckRoot has already made sure that the first node is an element.
  return document.first_child();
}

bool IsBareFileName(std::string_view name) {
  // The two-character view holds '/' and NUL; a plain "/\0" literal would stop at the NUL and hold
  // only '/'.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

Status CheckResultDocument(const pugi::xml_document& document, std::string_view resultFileName) {
  const pugi::xml_node root = document.first_child();
  if (Status status = CheckRoot(root, resultFileName); !status) return status;
  const pugi::xml_node omrs = ResultMarks(root);
  // ResultMarks looks only at the first element child, so an OMRs placed after another element
  // counts as absent.
  if (!omrs) return Status::Failure("it has no OMRs element as the root's first child.");
  std::size_t position = 0;
  for (pugi::xml_node mark : omrs.children()) {
    if (mark.type() != pugi::node_element) continue;
    // position counts elements only, so a reason says "mark 3" for the third OMR whatever
    // whitespace lies between the elements.
    if (Status status = CheckMark(mark, ++position); !status) return status;
  }
  return Status::Ok();
}

pugi::xml_node ResultMarks(pugi::xml_node root) {
  const pugi::xml_node first =
      root.find_child([](pugi::xml_node node) { return node.type() == pugi::node_element; });
  return std::string_view(first.name()) == "OMRs" ? first : pugi::xml_node();
}

bool NameLess::operator()(std::string_view a, std::string_view b) const {
  // Example: "q1a" and "Q1A" are equivalent, and "Q1" sorts before "q1a" because a shorter prefix
  // comes first.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return LowerAscii(x) < LowerAscii(y); });
}

std::int32_t ResultRotation(pugi::xml_node root) {
  const std::string_view text = root.attribute("Rotation").value();
  // Only these exact texts count: "90.0", " 90" and "-90" all fall back to 0.
  if (text == "90") return 90;
  if (text == "180") return 180;
  if (text == "270") return 270;
  return 0;
}

MarkStateTable MarkStates(pugi::xml_node root) {
  return TableOf<MarkStateTable>(root, [](pugi::xml_node mark) {
    // Every mark gives a value, so each OMR element appears, with its Checked as raw text ("" when
    // absent).
    return std::optional<std::string>(mark.attribute("Checked").value());
  });
}

MarkShiftTable MarkShifts(pugi::xml_node root) {
  // A missing Shift reads as "", which ParseShift refuses, so marks without a Shift are not in the
  // table.
  return TableOf<MarkShiftTable>(
      root, [](pugi::xml_node mark) { return ParseShift(mark.attribute("Shift").value()); });
}

}  // namespace markwise
