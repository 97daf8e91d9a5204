/*
 * Reads and writes profile files, the XML that lists a form's bubbles and, optionally, how they
 * group into questions. Writing goes two ways: FormatNewOmrs and FormatSavedOmrs build OMRs text
 * by hand, one CR LF-ended line per bubble, which callers parse back with ParseProfileXml, while
 * ProfileDocumentText and WriteProfileDocument serialize a whole pugixml tree. Reading runs
 * ReadProfileBytes, ParseProfileXml and ParseOutcome; then ReadProfileDocument checks the root's
 * attributes, the OMRs list and its Count and collects the Questions, and ToProfile and
 * QuestionsOf turn that content into a Profile. Each number attribute must pass IsWholeNumber and
 * is rounded half to even into its integer type.
 */
#include "engine/formats/profile_file.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <unordered_set>

#include "engine/analysis/numeric.h"
#include "engine/storage/atomic_file.h"
#include "engine/storage/settings.h"

namespace markwise {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
// Quoted cuts longer attribute text to 40 characters plus "...", so a huge value cannot swamp an
// error message.
constexpr std::size_t kQuotedTextLimit = 40;
// Far above any real profile (32767 bubbles take about 3 MB), low enough
// that a stray huge file is refused rather than loaded.
constexpr std::uintmax_t kProfileSizeLimit = 64u << 20;

// ---- writing ---------------------------------------------------------------

void AppendAttribute(std::string& line, std::string_view name, std::string_view value) {
  // The value goes in as given; callers pass numbers or text already escaped with EscapeAttribute.
  line.append(" ").append(name).append("=\"").append(value).append("\"");
}

std::string OmrsOpening(std::size_t count) {
  // Count is a size_t here; ReadOmrs refuses anything beyond int16 when the text is read back.
  return "<OMRs Count=\"" + std::to_string(count) + "\">" + std::string(kLineEnd);
}

std::string OmrsClosing() {
  return "</OMRs>" + std::string(kLineEnd);
}

std::string OmrLine(std::size_t id, std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b,
                    std::string_view name) {
  // The ID is written as passed, so it has gaps when the caller passes editor indices.
  std::string line = "<OMR ID=\"" + std::to_string(id) + "\"";
  AppendAttribute(line, "L", std::to_string(l));
  AppendAttribute(line, "T", std::to_string(t));
  AppendAttribute(line, "R", std::to_string(r));
  AppendAttribute(line, "B", std::to_string(b));
  AppendAttribute(line, "Name", EscapeAttribute(name));
  return line.append("/>").append(kLineEnd);
}

class StringWriter final : public pugi::xml_writer {
 public:
  std::string text;
  void write(const void* data, std::size_t size) override {
    // pugixml hands over its output in pieces; appending them gives the whole text in memory for
    // WriteFileAtomically.
    text.append(static_cast<const char*>(data), size);
  }
};

// ---- numbers ---------------------------------------------------------------

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsBlank(char c) {
  // Only the four XML white-space characters count as blank, so any other control byte makes a
  // number invalid.
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::size_t SkipDigits(std::string_view text, std::size_t i) {
  while (i < text.size() && IsDigit(text[i])) ++i;
  return i;
}

// True when the whole text is one decimal number: [sign] digits [. digits]
// [e [sign] digits], with at least one digit before the exponent.
bool IsWholeNumber(std::string_view text) {
  std::size_t i = 0;
  // Examples: "12", "-3.5e2", ".5" and "5." pass; ".", "1e", "e5", "0x10", "inf" and "1,5" do not.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t intStart = i;
  i = SkipDigits(text, i);
  std::size_t digits = i - intStart;
  if (i < text.size() && text[i] == '.') {
    const std::size_t fracStart = ++i;
    i = SkipDigits(text, i);
    digits += i - fracStart;
  }
  // Digits on either side of the dot count, so a lone sign or dot is refused here.
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t expStart = i;
    i = SkipDigits(text, i);
    if (i == expStart) return false;
  }
  // Anything after the number, a blank included, makes the whole text fail; NumberValue trims
  // blanks first.
  return i == text.size();
}

std::optional<double> NumberValue(std::string_view text) {
  const std::string_view number = Trimmed(text);
  if (!IsWholeNumber(number)) return std::nullopt;
  // Only text already proven to be a plain decimal reaches LeadingNumber, so its result is the
  // value of the whole text.
  return LeadingNumber(number);
}

std::string Quoted(std::string_view text) {
  if (text.size() <= kQuotedTextLimit) return "\"" + std::string(text) + "\"";
  return "\"" + std::string(text.substr(0, kQuotedTextLimit)) + "...\"";
}

// Reads a required attribute as a number taken half to even into Int;
// `owner` names the element in the reason ("the profile", "OMR 3").
template <typename Int>
Expected<Int> ReadInteger(pugi::xml_node element, const char* name, const std::string& owner) {
  const pugi::xml_attribute attribute = element.attribute(name);
  if (!attribute) return Expected<Int>::Failure(owner + " has no " + name);
  const std::string_view text = attribute.value();
  const std::optional<double> value = NumberValue(text);
  const std::string subject = std::string(name) + " " + Quoted(text) + " of " + owner;
  if (!value) return Expected<Int>::Failure(subject + " is not a number");
  // Half to even: "12.5" gives 12, "13.5" gives 14 and "2.4e1" gives 24.
  const double rounded = RoundHalfEven(*value);
  // The range test is made on the rounded double, so "32767.4" fits int16 as 32767 while "32767.5"
  // rounds to 32768 and is refused; values such as 1e300 are caught before the cast, which could
  // not represent them.
  if (rounded < static_cast<double>(std::numeric_limits<Int>::min()) ||
      rounded > static_cast<double>(std::numeric_limits<Int>::max())) {
    return Expected<Int>::Failure(subject + " is out of range");
  }
  return static_cast<Int>(rounded);
}

// ---- files -----------------------------------------------------------------

// The bytes of a profile file; a folder or device is refused, not read.
Expected<std::string> ReadProfileBytes(const std::string& path) {
  using Result = Expected<std::string>;
  std::error_code error;
  // The error_code overloads do not throw: a missing path, a folder and a device all end as
  // "cannot be opened".
  if (!std::filesystem::is_regular_file(path, error)) {
    return Result::Failure("the file cannot be opened");
  }
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return Result::Failure("the file cannot be read");
  // The size is checked before the buffer is allocated, so a huge file costs no memory.
  if (size > kProfileSizeLimit) return Result::Failure("the file is too large for a profile");
  std::ifstream in(path, std::ios::binary);
  if (!in) return Result::Failure("the file cannot be opened");
  std::string text(static_cast<std::size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(size));
  // A file shorter than its reported size, such as one truncated in the meantime, reads fewer
  // bytes and is refused.
  if (static_cast<std::uintmax_t>(in.gcount()) != size) {
    return Result::Failure("the file cannot be read");
  }
  return text;
}

// ---- document structure ----------------------------------------------------

Status CheckUniqueAttributes(pugi::xml_node element, const std::string& owner) {
  std::unordered_set<std::string_view> names;
  for (const pugi::xml_attribute attribute : element.attributes()) {
    // A repeated name is reported as malformed XML, so a file with two Active or two ID attributes
    // is refused rather than read by whichever comes first.
    if (!names.insert(attribute.name()).second) {
      return Status::Failure("not well-formed XML: " + owner + " repeats the attribute " +
                             attribute.name());
    }
  }
  return Status::Ok();
}

Status ParseOutcome(const pugi::xml_parse_result& result, const pugi::xml_document& document) {
  switch (result.status) {
    case pugi::status_ok:
      break;
    case pugi::status_out_of_memory:
      return Status::Failure("the file is too large to load");
    case pugi::status_no_document_element:
      return Status::Failure("no root element");
    default:
      return Status::Failure(std::string("not well-formed XML: ") + result.description() +
                             " at byte " + std::to_string(result.offset));
  }
  // Every reader takes first_child as the root, so that node must be an element and the only one
  // at the top level.
  int roots = 0;
  for (const pugi::xml_node node : document.children()) {
    if (node.type() == pugi::node_element) ++roots;
  }
  if (document.first_child().type() != pugi::node_element) {
    return Status::Failure("no root element");
  }
  if (roots > 1) return Status::Failure("not well-formed XML: more than one root element");
  return Status::Ok();
}

Expected<StoredBubble> ReadBubble(pugi::xml_node element, std::int16_t position) {
  const std::string owner = "OMR " + std::to_string(position);
  if (Status unique = CheckUniqueAttributes(element, owner); !unique) {
    return Expected<StoredBubble>::Failure(unique.error());
  }
  StoredBubble bubble;
  // Example: a hand-edited list with the IDs 5, 2 and 9 is read as bubbles 1, 2 and 3.
  bubble.ID = position;
  // The stored ID must be sound, but bubbles are known by their position:
  // files written here always agree, and a hand-edited one is renumbered.
  const Expected<std::int16_t> id = ReadInteger<std::int16_t>(element, "ID", owner);
  if (!id) return Expected<StoredBubble>::Failure(id.error());
  // The coordinates are read in the order L, T, R, B, and the first bad one ends the read with its
  // reason.
  std::int16_t* const fields[] = {&bubble.L, &bubble.T, &bubble.R, &bubble.B};
  const char* const names[] = {"L", "T", "R", "B"};
  for (std::size_t i = 0; i < 4; ++i) {
    const Expected<std::int16_t> value = ReadInteger<std::int16_t>(element, names[i], owner);
    if (!value) return Expected<StoredBubble>::Failure(value.error());
    *fields[i] = *value;
  }
  // A missing Name, Question or Label reads as empty text; an empty Question puts the bubble in no
  // question.
  bubble.Name = element.attribute("Name").value();
  bubble.Question = element.attribute("Question").value();
  bubble.Label = element.attribute("Label").value();
  return bubble;
}

Expected<std::vector<StoredBubble>> ReadBubbles(pugi::xml_node omrs) {
  using Result = Expected<std::vector<StoredBubble>>;
  std::vector<StoredBubble> bubbles;
  for (const pugi::xml_node child : omrs.children()) {
    // Whitespace, comments and processing instructions never reach here.
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      return Result::Failure("OMRs holds text, which is not a bubble");
    }
    if (child.type() != pugi::node_element) continue;
    // Refused before a bubble beyond 32767 is read, so its position always fits int16.
    if (bubbles.size() >= static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max())) {
      return Result::Failure("OMRs holds more bubbles than a profile can have");
    }
    const auto position = static_cast<std::int16_t>(bubbles.size() + 1);
    Expected<StoredBubble> bubble = ReadBubble(child, position);
    if (!bubble) return Result::Failure(bubble.error());
    bubbles.push_back(std::move(*bubble));
  }
  return bubbles;
}

Status ReadProfileAttributes(pugi::xml_node root, ProfileContent& content) {
  const std::string owner = "the profile";
  if (Status unique = CheckUniqueAttributes(root, owner); !unique) return unique;
  const pugi::xml_attribute image = root.attribute("Image");
  if (!image) return Status::Failure("the profile has no Image");
  content.Image = image.value();
  const Expected<std::int32_t> dpiX = ReadInteger<std::int32_t>(root, "DPI_X", owner);
  if (!dpiX) return Status::Failure(dpiX.error());
  const Expected<std::int32_t> dpiY = ReadInteger<std::int32_t>(root, "DPI_Y", owner);
  if (!dpiY) return Status::Failure(dpiY.error());
  content.DPI_X = *dpiX;
  content.DPI_Y = *dpiY;
  // Active is kept as text when present, and ToProfile checks that it is a number; a profile
  // without Active still loads.
  if (const pugi::xml_attribute active = root.attribute("Active")) content.Active = active.value();
  return Status::Ok();
}

// Recognition and review take Count as the number of bubbles, so a Count the
// list cannot back is refused here rather than checked by every reader.
Status ReadOmrs(pugi::xml_node omrs, ProfileContent& content) {
  if (Status unique = CheckUniqueAttributes(omrs, "OMRs"); !unique) return unique;
  const Expected<std::int16_t> count = ReadInteger<std::int16_t>(omrs, "Count", "OMRs");
  // Count is parsed before the bubbles, so a malformed Count is reported first; its sign and size
  // checks need the bubble list.
  if (!count) return Status::Failure(count.error());
  Expected<std::vector<StoredBubble>> bubbles = ReadBubbles(omrs);
  if (!bubbles) return Status::Failure(bubbles.error());
  if (*count < 0) return Status::Failure("Count " + std::to_string(*count) + " is negative");
  // Count may be smaller than the list: Count 3 with 5 bubbles loads, Count 5 with 3 bubbles is
  // refused.
  if (static_cast<std::size_t>(*count) > bubbles->size()) {
    return Status::Failure("Count " + std::to_string(*count) + " is more than the " +
                           std::to_string(bubbles->size()) + " bubbles listed");
  }
  content.Count = *count;
  content.bubbles = std::move(*bubbles);
  return Status::Ok();
}

OmrBubble ToOmrBubble(const StoredBubble& stored) {
  OmrBubble bubble;
  bubble.Name = stored.Name;
  bubble.L = stored.L;
  bubble.T = stored.T;
  bubble.R = stored.R;
  bubble.B = stored.B;
  // RingLengthOf is given the bubble after its coordinates are set.
  bubble.RingLength = RingLengthOf(bubble);
  return bubble;
}

Expected<Profile> ToProfile(const ProfileContent& content, std::string name) {
  Profile profile;
  profile.Name = std::move(name);
  if (content.Active) {
    const std::optional<double> active = NumberValue(*content.Active);
    if (!active) {
      return Expected<Profile>::Failure("Active " + Quoted(*content.Active) +
                                        " of the profile is not a number");
    }
    // Any number equal to 1 counts: "1", "1.0" and " 1 " give true, "2" and "0" give false, and
    // "yes" makes the profile unreadable.
    profile.Active = *active == 1.0;
  }
  profile.Count = content.Count;
  profile.DPI_X = content.DPI_X;
  profile.DPI_Y = content.DPI_Y;
  profile.Verariz.reserve(content.bubbles.size());
  for (const StoredBubble& stored : content.bubbles) profile.Verariz.push_back(ToOmrBubble(stored));
  // Notes on ignored questions go to questionNotes; they never make reading fail.
  profile.questions = QuestionsOf(content, profile.questionNotes);
  return profile;
}

}  // namespace

std::string EscapeAttribute(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&apos;";
        break;
      // Tab, LF and CR are written as character references because an XML parser turns literal
      // ones in an attribute into spaces.
      case '\t':
        escaped += "&#9;";
        break;
      case '\n':
        escaped += "&#10;";
        break;
      case '\r':
        escaped += "&#13;";
        break;
      default:
        // Other control bytes below 0x20 are dropped, since XML 1.0 cannot hold them even escaped;
        // bytes from 0x80 pass through, so UTF-8 names survive.
        if (static_cast<unsigned char>(c) >= 0x20) escaped += c;
    }
  }
  return escaped;
}

std::string FormatNewOmrs(const std::vector<DetectedBubble>& sorted, std::int32_t imageHeight) {
  std::string text = OmrsOpening(sorted.size());
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const DetectedBubble& found = sorted[i];
    // y is mirrored against the image height: with height 1000, a y of 10 gives 989; int64 keeps
    // the arithmetic from overflowing.
    const std::int64_t top = static_cast<std::int64_t>(imageHeight) - 1 - found.y;
    // L takes x, T the mirrored y, R the detected r and B 0; the names run Un-named-1, Un-named-2
    // ... in sorted order.
    text += OmrLine(i + 1, found.x, top, found.r, 0, "Un-named-" + std::to_string(i + 1));
  }
  return text + OmrsClosing();
}

std::string FormatSavedOmrs(const std::vector<OmrBubble>& bubbles) {
  std::string lines;
  std::size_t live = 0;
  // Index 0 is the placeholder and is skipped; the IDs are editor indices, with gaps where bubbles
  // are not InUse, while Count counts only the live ones: live bubbles at 1 and 3 give IDs 1 and 3
  // and Count 2.
  for (std::size_t i = 1; i < bubbles.size(); ++i) {
    const OmrBubble& bubble = bubbles[i];
    if (!bubble.InUse) continue;
    ++live;
    lines += OmrLine(i, bubble.L, bubble.T, bubble.R, bubble.B, bubble.Name);
  }
  // The text opens with a line end before <OMRs>; pugixml's default parse drops whitespace-only
  // text, so the parsed document still starts with the OMRs element.
  return std::string(kLineEnd) + OmrsOpening(live) + lines + OmrsClosing();
}

Status ParseProfileXml(std::string_view text, pugi::xml_document& document) {
  // encoding_auto lets pugixml detect the encoding from a byte-order mark or the first bytes, so a
  // profile saved in UTF-16 still loads.
  const pugi::xml_parse_result result =
      document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
  return ParseOutcome(result, document);
}

Status LoadProfileXml(const std::string& path, pugi::xml_document& document) {
  Expected<std::string> text = ReadProfileBytes(path);
  if (!text) return Status::Failure(text.error());
  return ParseProfileXml(*text, document);
}

Expected<ProfileContent> ReadProfileDocument(const pugi::xml_document& document) {
  using Result = Expected<ProfileContent>;
  const pugi::xml_node root = document.first_child();
  // Checked again here because this function also takes documents built in memory, not only those
  // from ParseProfileXml.
  if (root.type() != pugi::node_element) return Result::Failure("no root element");
  ProfileContent content;
  if (Status attributes = ReadProfileAttributes(root, content); !attributes) {
    return Result::Failure(attributes.error());
  }
  // child finds the first element named OMRs anywhere among the root's children, not only in first
  // place.
  const pugi::xml_node omrs = root.child("OMRs");
  if (!omrs) return Result::Failure("the profile has no OMRs element");
  if (Status list = ReadOmrs(omrs, content); !list) return Result::Failure(list.error());
  // The question list is optional and never makes a profile unreadable.
  for (const pugi::xml_node question : root.child("Questions").children("Question")) {
    // A missing Questions element gives an empty range; a missing Name, Kind or Field reads as
    // empty text and is judged in QuestionsOf.
    content.questions.push_back({question.attribute("Name").value(),
                                 question.attribute("Kind").value(),
                                 question.attribute("Field").value()});
  }
  return content;
}

std::vector<Question> QuestionsOf(const ProfileContent& content, std::vector<std::string>& notes) {
  std::vector<Question> questions;
  std::map<std::string, std::size_t, std::less<>> byName;
  for (const StoredQuestion& stored : content.questions) {
    const std::optional<QuestionKind> kind = ParseKind(stored.Kind);
    if (stored.Name.empty() || !kind) {
      notes.push_back("Question " + Quoted(stored.Name) + " of kind " + Quoted(stored.Kind) +
                      " ignored: a question needs a name and the kind one, many or digit.");
      continue;
    }
    // When a name comes twice, the second is noted and skipped, so bubbles that name it join the
    // first.
    if (byName.count(stored.Name) != 0) {
      notes.push_back("Question " + Quoted(stored.Name) + " is listed twice; the first counts.");
      continue;
    }
    // The map holds each name's index in questions; std::less<> lets bubble.Question be looked up
    // without building a new string.
    byName.emplace(stored.Name, questions.size());
    questions.push_back({stored.Name, *kind, stored.Field, {}, {}});
  }
  for (std::size_t i = 0; i < content.bubbles.size(); ++i) {
    const StoredBubble& bubble = content.bubbles[i];
    if (bubble.Question.empty()) continue;
    const auto found = byName.find(bubble.Question);
    if (found == byName.end()) {
      notes.push_back("OMR " + std::to_string(i + 1) + " names the question " +
                      Quoted(bubble.Question) +
                      ", which the profile does not list; the bubble stays in no question.");
      continue;
    }
    Question& question = questions[found->second];
    // Bubble indices are 0-based positions in the stored list; the note above counts from 1 to
    // match the OMR numbering in the file.
    question.bubbles.push_back(i);
    question.labels.push_back(bubble.Label);
  }
  return questions;
}

std::string ProfileDocumentText(const pugi::xml_document& document) {
  StringWriter writer;
  document.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return std::move(writer.text);
}

Status WriteProfileDocument(const pugi::xml_document& document, const std::string& path) {
  return WriteFileAtomically(path, ProfileDocumentText(document));
}

std::string ProfileNameOfPath(const std::string& path) {
  // stem drops the folder and the last extension: "forms/exam.v2.xml" gives "exam.v2".
  return std::filesystem::path(path).stem().string();
}

// Works like ReadProfileFile, except that the name is given instead of taken from a path and no
// size limit or file checks apply.
Expected<Profile> ReadProfileText(std::string_view text, std::string name) {
  pugi::xml_document document;
  if (Status parsed = ParseProfileXml(text, document); !parsed) {
    return Expected<Profile>::Failure(parsed.error());
  }
  const Expected<ProfileContent> content = ReadProfileDocument(document);
  if (!content) return Expected<Profile>::Failure(content.error());
  return ToProfile(*content, std::move(name));
}

Expected<Profile> ReadProfileFile(const std::string& path) {
  pugi::xml_document document;
  if (Status loaded = LoadProfileXml(path, document); !loaded) {
    return Expected<Profile>::Failure(loaded.error());
  }
  const Expected<ProfileContent> content = ReadProfileDocument(document);
  if (!content) return Expected<Profile>::Failure(content.error());
  return ToProfile(*content, ProfileNameOfPath(path));
}

}  // namespace markwise
