/*
 * Checks that BubbleMarksOf gives the same per-bubble marks whether it reads a FormResult held in
 * memory or the XML text that FormatFormResult writes for it, parsed back with pugixml. Each case
 * builds a result from (name, checked) pairs and reads it against a four-bubble profile. Both
 * readings then go through one set of expectations: one mark per profile bubble, in profile order.
 * The cases expect names to match bubbles regardless of letter case, the first of two equal names
 * to win, and names the profile lacks to be dropped.
 */
#include "engine/formats/result_marks.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <string>
#include <vector>

#include "drawn_page.h"
#include "engine/formats/form_result.h"

namespace markwise {
namespace {

// A profile of bubbles A, B, C, D.
Profile FourBubbles() {
  // The bubble order A, B, C, D here is the order that `checked` in each case follows.
  return drawn::MakeProfile("Exam",
                            {drawn::Bubble("A", 20, 20, 8), drawn::Bubble("B", 60, 20, 8),
                             drawn::Bubble("C", 100, 20, 8), drawn::Bubble("D", 140, 20, 8)});
}

struct MarksCase {
  const char* name;
  std::vector<std::pair<std::string, bool>> marks;  // as the result lists them
  // Indexed by profile bubble, so its length must be the profile's four bubbles, as the size
  // assertion demands.
  std::vector<bool> checked;                        // per profile bubble
};

class ResultMarksTest : public ::testing::TestWithParam<MarksCase> {};

// The marks of a result as a run holds it and as its file is read back agree.
TEST_P(ResultMarksTest, AreTheSameFromTheResultAndFromItsFile) {
  const MarksCase& c = GetParam();
  const Profile profile = FourBubbles();
  FormResult result;
  result.profile = "Exam";
  result.image = "p.tif";
  for (const auto& [name, checked] : c.marks) {
    // Only checked marks have their fill compared below, so the 20 given to unchecked ones is
    // never looked at.
    result.marks.push_back({name, {}, checked, checked ? 800 : 20});
  }
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(FormatFormResult(result).c_str()));

  // Running both readings through the same loop means the file and the in-memory result must meet
  // identical expectations.
  for (const std::vector<BubbleMark>& marks :
       {BubbleMarksOf(result, profile), BubbleMarksOf(document.document_element(), profile)}) {
    ASSERT_EQ(marks.size(), c.checked.size());
    for (std::size_t i = 0; i < marks.size(); ++i) {
      EXPECT_EQ(marks[i].checked, c.checked[i]) << "bubble " << i;
      if (marks[i].checked) EXPECT_EQ(marks[i].fillTenths, 800);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ResultMarksTest,
    ::testing::Values(
        MarksCase{"ProfileOrder",
                  {{"A", true}, {"B", false}, {"C", true}, {"D", false}},
                  {true, false, true, false}},
        MarksCase{"FewerThanTheBubbles", {{"A", false}, {"B", true}}, {false, true, false, false}},
        MarksCase{"OtherOrderByName",
                  {{"D", true}, {"a", false}, {"C", true}, {"b", true}},
                  {false, true, true, true}},
        MarksCase{"FirstOfTwoEqualNames",
                  {{"B", true}, {"b", false}, {"A", true}},
                  {true, true, false, false}},
        MarksCase{"UnknownNamesLeftOut",
                  {{"A", true}, {"X", true}, {"C", true}},
                  {true, false, true, false}}),
    [](const ::testing::TestParamInfo<MarksCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace markwise
