/*
 * Re-decides Checked for each mark of a stored result file from its recorded Fill under a new
 * threshold, recomputes the root's Flags, and writes the file back only when something changed. A
 * result whose root has Reviewed="1" is returned at once, untouched. When the caller gives no
 * profile, ProfileOfMarks builds one from the result's own mark names, so each mark lines up with
 * itself. The file is replaced through WriteFileAtomically with the document saved raw, without a
 * declaration, as UTF-8.
 */
#include "engine/formats/result_rethreshold.h"

#include <sstream>
#include <string_view>

#include "engine/analysis/mark_reading.h"
#include "engine/formats/form_result.h"
#include "engine/formats/result_marks.h"
#include "engine/storage/atomic_file.h"

namespace markwise {

namespace {

std::string DocumentText(const pugi::xml_document& document) {
  std::ostringstream text;
  document.save(text, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return text.str();
}

// Marks without a readable Fill keep their Checked; only marks whose text actually changes are
// counted in the returned number.
int DecideAgain(pugi::xml_node root, std::int16_t fillThreshold) {
  int changed = 0;
  for (pugi::xml_node mark : ResultMarks(root).children()) {
    if (mark.type() != pugi::node_element) continue;
    const std::optional<std::int32_t> fill = ParseFill(mark.attribute("Fill").value());
    if (!fill) continue;
    const char* checked = FillReaches(*fill, fillThreshold) ? "1" : "0";
    if (std::string_view(mark.attribute("Checked").value()) != checked) {
      mark.attribute("Checked").set_value(checked);
      ++changed;
    }
  }
  return changed;
}

// Sets Flags, or removes it when there are none; true when it changed.
bool SetFlags(pugi::xml_node root, const std::string& flags) {
  pugi::xml_attribute attribute = root.attribute("Flags");
  if (flags.empty()) {
    return attribute && root.remove_attribute(attribute);
  }
  if (attribute && flags == attribute.value()) return false;
  if (!attribute) attribute = root.append_attribute("Flags");
  attribute.set_value(flags.c_str());
  return true;
}

}  // namespace

Profile ProfileOfMarks(pugi::xml_node root) {
  Profile profile;
  profile.Name = root.attribute("Profile").value();
  for (pugi::xml_node mark : ResultMarks(root).children()) {
    if (mark.type() != pugi::node_element) continue;
    OmrBubble bubble;
    bubble.Name = mark.attribute("Name").value();
    profile.Verariz.push_back(std::move(bubble));
  }
  // Count is capped at 32767, the largest int16_t: 40000 marks gives Count 32767 while Verariz
  // keeps all 40000.
  profile.Count = static_cast<std::int16_t>(std::min<std::size_t>(profile.Verariz.size(), 32767));
  return profile;
}

std::string DocumentFlags(pugi::xml_node root, const Profile& profile, std::int16_t fillThreshold,
                          std::int16_t unsureBand) {
  const std::vector<BubbleMark> marks = BubbleMarksOf(root, profile);
  const bool reviewed = std::string_view(root.attribute("Reviewed").value()) == "1";
  return PageFlags(AnswersOf(profile, marks), marks,
                   {fillThreshold, unsureBand, reviewed, FitFailed(root)});
}

Expected<Rethresholded> RethresholdResultFile(const std::string& path, const Profile* profile,
                                              std::int16_t fillThreshold, std::int16_t unsureBand) {
  pugi::xml_document document;
  const Expected<pugi::xml_node> root = LoadResultDocument(path, document);
  if (!root) return Expected<Rethresholded>::Failure(root.error());
  Rethresholded outcome;
  if (std::string_view(root->attribute("Reviewed").value()) == "1") {
    outcome.reviewed = true;
    return outcome;
  }
  outcome.marksChanged = DecideAgain(*root, fillThreshold);
  // An empty Profile is built when a profile is given, so ProfileOfMarks runs only when it is
  // needed; the next line picks which one is used.
  const Profile stand = profile ? Profile{} : ProfileOfMarks(*root);
  const bool flagsChanged =
      SetFlags(*root, DocumentFlags(*root, profile ? *profile : stand, fillThreshold, unsureBand));
  // Nothing changed, so nothing is written and written stays false.
  if (outcome.marksChanged == 0 && !flagsChanged) return outcome;
  if (Status written = WriteFileAtomically(path, DocumentText(document)); !written) {
    return Expected<Rethresholded>::Failure("Result file " + path +
                                            " not written: " + written.error());
  }
  outcome.written = true;
  return outcome;
}

}  // namespace markwise
