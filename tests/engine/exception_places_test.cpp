/*
 * Checks where a page's exception flags land. Each case's fill values become marks, AnswersOf
 * turns them into answers over a seven-bubble, two-question profile, and ExceptionPlaces must name
 * exactly the expected questions or lone bubbles. It must also carry the same flags that PageFlags
 * reports for the whole page.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/analysis/page_answers.h"

namespace markwise {
namespace {

// Bubbles 0-2 question "Q1" (one answer), 3-4 "Q2" (several), 5 and 6 in no question.
Profile TwoQuestions() {
  Profile profile;
  profile.Verariz.resize(7);
  for (std::size_t i = 0; i < profile.Verariz.size(); ++i) {
    // Names B0 to B6 let a place outside any question be shown by its bubble's name.
    profile.Verariz[i].Name = "B" + std::to_string(i);
  }
  profile.questions = {{"Q1", QuestionKind::kOne, "", {0, 1, 2}, {"A", "B", "C"}},
                       {"Q2", QuestionKind::kMany, "", {3, 4}, {"A", "B"}}};
  return profile;
}

struct PlacesCase {
  const char* name;
  std::vector<std::int32_t> fills;  // tenths, one per bubble; >= 500 is marked
  bool reviewed;
  std::vector<std::string> places;  // "Q1:blank", "B5:unsure"
};

class ExceptionPlacesOf : public ::testing::TestWithParam<PlacesCase> {};

TEST_P(ExceptionPlacesOf, FollowThePageFlags) {
  const Profile profile = TwoQuestions();
  std::vector<BubbleMark> marks;
  for (const std::int32_t fill : GetParam().fills) marks.push_back({fill >= 500, fill});
  const FlagInputs inputs{50, 15, GetParam().reviewed, false};
  const std::vector<QuestionAnswer> answers = AnswersOf(profile, marks);
  std::vector<std::string> places;
  for (const ExceptionPlace& place : ExceptionPlaces(profile, answers, marks, inputs)) {
    // A place tied to a question is named after it; otherwise after its first bubble, so bubble 5
    // alone reads "B5".
    const std::string name = place.question ? profile.questions[*place.question].name
                                            : profile.Verariz[place.bubbles.front()].Name;
    places.push_back(name + ":" + place.flags);
  }
  EXPECT_EQ(places, GetParam().places);
  // Every flag of the page is at one of its places, and the other way round.
  std::string joined;
  // ExceptionPlaces is called a second time so the joined flags can be compared with the page's.
  for (const ExceptionPlace& place : ExceptionPlaces(profile, answers, marks, inputs)) {
    joined += "," + place.flags;
  }
  const std::string flags = PageFlags(answers, marks, inputs);
  // Only whether each of the three flags appears is compared, not how often or in what order.
  for (const char* flag : {"blank", "multi", "unsure"}) {
    EXPECT_EQ(flags.find(flag) != std::string::npos, joined.find(flag) != std::string::npos)
        << flag;
  }
}

// In "OneAnswerMarkedTwice", Q1 has bubbles 0 and 1 at 700 and Q2 has nothing marked, giving
// "Q1:multi" and "Q2:blank".
INSTANTIATE_TEST_SUITE_P(
    Pages, ExceptionPlacesOf,
    ::testing::Values(
        PlacesCase{"Clean", {700, 0, 0, 700, 700, 0, 0}, false, {}},
        PlacesCase{"BlankQuestion", {0, 0, 0, 700, 700, 0, 0}, false, {"Q1:blank"}},
        PlacesCase{
            "OneAnswerMarkedTwice", {700, 700, 0, 0, 0, 0, 0}, false, {"Q1:multi", "Q2:blank"}},
        PlacesCase{"UnsureInAQuestion", {700, 400, 0, 700, 0, 0, 0}, false, {"Q1:unsure"}},
        PlacesCase{"UnsureAlone", {700, 0, 0, 700, 0, 0, 560}, false, {"B6:unsure"}},
        PlacesCase{"MultiAndUnsure",
                   {700, 570, 0, 0, 700, 360, 0},
                   false,
                   {"Q1:multi,unsure", "B5:unsure"}},
        PlacesCase{"ReviewedIsNeverUnsure", {700, 400, 0, 0, 700, 360, 0}, true, {}}),
    [](const ::testing::TestParamInfo<PlacesCase>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace markwise
