/*
 * Lines the marks of a result up with a profile's bubbles, giving one BubbleMark per Verariz
 * entry, from either a parsed result document or an in-memory FormResult. Each BubbleMarksOf first
 * tries the case where the result lists the profile's names in the profile's order and copies the
 * marks straight across; otherwise it builds a name table keyed with NameLess and looks each
 * bubble up by name. A bubble with no matching mark keeps a default BubbleMark. ResultFlags turns
 * those marks, and the answers AnswersOf derives from them, into the page's Flags.
 */
#include "engine/formats/result_marks.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace markwise {

namespace {

using MarkTable = std::map<std::string, BubbleMark, NameLess>;

std::vector<BubbleMark> InProfileOrder(const MarkTable& table, const Profile& profile) {
  std::vector<BubbleMark> marks(profile.Verariz.size());
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const auto found = table.find(profile.Verariz[i].Name);
    if (found != table.end()) marks[i] = found->second;
  }
  return marks;
}

// Checked is set only by the exact text "1"; a missing Fill leaves fillTenths at its default, and
// a present one takes whatever ParseFill yields.
BubbleMark MarkOf(pugi::xml_node mark) {
  BubbleMark value;
  value.checked = std::string_view(mark.attribute("Checked").value()) == "1";
  if (const pugi::xml_attribute fill = mark.attribute("Fill")) {
    value.fillTenths = ParseFill(fill.value());
  }
  return value;
}

// Results written by a run list the profile's bubbles in its order under the
// same names: then each mark is its bubble's, with no table to build.
std::optional<std::vector<BubbleMark>> InTheSameOrder(pugi::xml_node root, const Profile& profile) {
  std::vector<BubbleMark> marks(profile.Verariz.size());
  std::size_t i = 0;
  for (pugi::xml_node mark : ResultMarks(root).children()) {
    if (mark.type() != pugi::node_element) continue;
    // Gives up on a mark beyond the last bubble or on any name that differs; this comparison is
    // exact, unlike NameLess. Fewer marks than bubbles still passes: for bubbles A, B, C and marks
    // A, B, the mark for C stays default.
    if (i == marks.size() || profile.Verariz[i].Name != mark.attribute("Name").value()) {
      return std::nullopt;
    }
    marks[i++] = MarkOf(mark);
  }
  return marks;
}

}  // namespace

std::vector<BubbleMark> BubbleMarksOf(pugi::xml_node root, const Profile& profile) {
  if (std::optional<std::vector<BubbleMark>> marks = InTheSameOrder(root, profile)) {
    return std::move(*marks);
  }
  MarkTable table;
  // emplace never replaces, so of two names that NameLess counts as equal, the first mark listed
  // is the one kept.
  for (pugi::xml_node mark : ResultMarks(root).children()) {
    if (mark.type() == pugi::node_element) {
      table.emplace(mark.attribute("Name").value(), MarkOf(mark));
    }
  }
  return InProfileOrder(table, profile);
}

std::vector<BubbleMark> BubbleMarksOf(const FormResult& result, const Profile& profile) {
  // As a run makes it: the profile's bubbles in its order, each mark its
  // bubble's, as the same result is taken once written.
  const bool sameOrder =
      result.marks.size() <= profile.Verariz.size() &&
      std::equal(
          result.marks.begin(), result.marks.end(), profile.Verariz.begin(),
          [](const FormMark& mark, const OmrBubble& bubble) { return mark.Name == bubble.Name; });
  if (sameOrder) {
    std::vector<BubbleMark> marks(profile.Verariz.size());
    for (std::size_t i = 0; i < result.marks.size(); ++i) {
      marks[i] = BubbleMark{result.marks[i].Checked, result.marks[i].fillTenths};
    }
    return marks;
  }
  MarkTable table;
  for (const FormMark& mark : result.marks) {
    table.emplace(mark.Name, BubbleMark{mark.Checked, mark.fillTenths});
  }
  return InProfileOrder(table, profile);
}

bool FitFailed(pugi::xml_node root) {
  return std::string_view(root.attribute("Check").value()).find("fit") != std::string_view::npos;
}

std::string ResultFlags(const FormResult& result, const Profile& profile,
                        const FlagInputs& inputs) {
  const std::vector<BubbleMark> marks = BubbleMarksOf(result, profile);
  // The result's own check counts, whoever asks.
  FlagInputs with = inputs;
  // A "fit" in the result's own check sets fitFailed even when the caller passed false, but never
  // clears a true the caller passed.
  with.fitFailed = with.fitFailed || result.check.find("fit") != std::string::npos;
  return PageFlags(AnswersOf(profile, marks), marks, with);
}

}  // namespace markwise
