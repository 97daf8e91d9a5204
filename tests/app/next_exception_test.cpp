#include "app/next_exception.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/form_commands.h"
#include "app/form_review.h"
#include "app/process_run.h"
#include "app/profile_store.h"
#include "app/review_fixture.h"
#include "app/review_list.h"
#include "formgen/form_generator.h"
#include "formgen/truth_profile.h"

namespace markwise {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr int kDpi = 200;
constexpr int kQuizLayout = 3;  // ten questions A-E in one block

// Pages of a generated quiz, read by a run against its profile with the
// layout's questions, then reviewed.
class NextException : public reviewtest::ReviewTest {
 protected:
  void SetUp() override {
    const formgen::FormLayout layout = formgen::StandardLayout(kQuizLayout);
    const formgen::Page blank = formgen::RenderForm(layout, {.dpi = kDpi});
    WriteBytes(window.folders.Profiles + "quiz.bsp",
               formgen::ProfileXml(blank.truth, "quiz", "blank.tif", true));
    window.profiles = LoadAllProfiles(window.folders.Profiles, window.profileLog, fake.StatusBar1);
    ASSERT_EQ(window.profiles.ProfileCount, 1);
    Profile& profile = window.profiles.profiles.front();
    std::map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < profile.Verariz.size(); ++i) index[profile.Verariz[i].Name] = i;
    for (const formgen::LayoutQuestion& asked : layout.questions) {
      Question question;
      question.name = asked.name;
      question.labels = asked.labels;
      for (const std::string& name : asked.bubbles) question.bubbles.push_back(index.at(name));
      profile.questions.push_back(question);
    }
    ASSERT_EQ(profile.questions.size(), 10u);
    window.state.ProfileCount = 1;
    window.state.ActiveProfileCount = window.profiles.ActiveProfileCount;
  }

  const Question& Asked(std::size_t q) const { return ProfileAt(0).questions[q]; }

  // Bubble `option` (0 for A) of question q, from 0.
  int Bubble(std::size_t q, std::size_t option) const {
    return static_cast<int>(Asked(q).bubbles[option]);
  }

  // A quiz page answered `answers[q]` (option indices) per question, with
  // bubble `faint` filled so far that its fill is unsure, when given.
  void DropQuiz(const std::string& name, const std::vector<std::vector<std::size_t>>& answers,
                std::optional<int> faint = std::nullopt) {
    formgen::RenderOptions options;
    options.dpi = kDpi;
    for (std::size_t q = 0; q < answers.size(); ++q) {
      for (const std::size_t option : answers[q]) options.filled.insert(Bubble(q, option));
    }
    if (faint) options.partial[*faint] = 0.6;
    const formgen::Page page = formgen::RenderForm(formgen::StandardLayout(kQuizLayout), options);
    std::string reason;
    ASSERT_TRUE(formgen::SavePage(page.bitmap.get(), In(name), &reason)) << reason;
  }

  void Run() {
    settings.ProcessSingle = false;
    ASSERT_EQ(RunProcess(window, WindowRunHooks(window)).outcome, RunOutcome::Finished);
  }

  // The bubble-list keys of question q's bubbles.
  std::vector<std::string> KeysOf(std::size_t q) const {
    std::vector<std::string> keys;
    for (const std::size_t bubble : Asked(q).bubbles)
      keys.push_back("OMR" + std::to_string(bubble));
    return keys;
  }
  std::vector<std::string> GroupsOf(std::size_t q) const {
    std::vector<std::string> groups;
    for (const std::size_t bubble : Asked(q).bubbles) groups.push_back(std::to_string(bubble));
    return groups;
  }

  // Next exception pressed: the place shown, as "Message" names it.
  std::string Next() {
    OnNextExceptionCommand(window);
    return fake.StatusBar1.Panel("Message");
  }

  std::string OpenForm() const { return BaseNameOf(window.state.ReviewFileName); }
};

TEST_F(NextException, WalksTheFlaggedQuestionsInOrderThenOpensTheNextFlaggedPage) {
  // p1: Q2 blank, Q3 two marks, Q7 blank, Q9 a faint second mark.
  DropQuiz("p1.tif", {{0}, {}, {1, 3}, {2}, {4}, {0}, {}, {1}, {2}, {4}}, Bubble(8, 3));
  DropQuiz("p2.tif", {{0}, {1}, {2}, {3}, {4}, {0}, {1}, {2}, {3}, {4}});
  // p3: Q5 two marks.
  DropQuiz("p3.tif", {{0}, {1}, {2}, {3}, {0, 4}, {0}, {1}, {2}, {3}, {4}});
  Run();
  ClickReview();
  OnReviewHeaderClicked(window, 1);  // by name: the clean p2 lies between
  ASSERT_THAT(fake.lvwReview.Keys(), ElementsAre("p1", "p2", "p3"));
  EXPECT_EQ(fake.lvwReview.SubItemText("p2", 3), "");
  EXPECT_THAT(fake.lvwReview.SubItemText("p1", 3), HasSubstr("blank,multi"));

  EXPECT_FALSE(NextExceptionUsable(window));
  OnReviewItemSelected(window, "p1");
  ASSERT_TRUE(NextExceptionUsable(window));
  EXPECT_EQ(OpenFormExceptions(window).size(), 4u);

  EXPECT_EQ(Next(), "[" + Asked(1).name + "]: blank");
  EXPECT_EQ(fake.lvwSettings.selectedKeys, KeysOf(1));
  EXPECT_EQ(fake.ImgEdit1.highlighted, GroupsOf(1));
  EXPECT_EQ(fake.ImgEdit1.selectedGroup, GroupsOf(1).front());
  EXPECT_EQ(Next(), "[" + Asked(2).name + "]: multi");
  EXPECT_EQ(fake.lvwSettings.selectedKeys, KeysOf(2));
  EXPECT_EQ(Next(), "[" + Asked(6).name + "]: blank");
  EXPECT_THAT(Next(), HasSubstr("[" + Asked(8).name + "]: "));
  EXPECT_THAT(fake.StatusBar1.Panel("Message"), HasSubstr("unsure"));
  EXPECT_EQ(fake.lvwSettings.selectedKeys, KeysOf(8));

  // None left in p1: the clean p2 is passed over.
  EXPECT_EQ(Next(), "[" + Asked(4).name + "]: multi");
  EXPECT_EQ(OpenForm(), "p3");
  EXPECT_EQ(fake.lvwReview.SelectedKey(), "p3");
  EXPECT_EQ(fake.lvwSettings.selectedKeys, KeysOf(4));
  Next();
  EXPECT_EQ(OpenForm(), "p3");
  EXPECT_EQ(fake.StatusBar1.Panel("Message"), "No exception left below in the list");
}

TEST_F(NextException, AQuestionCorrectedIsNoLongerAStop) {
  DropQuiz("p1.tif", {{0}, {}, {1}, {2}, {}, {0}, {1}, {2}, {3}, {4}});
  Run();
  ClickReview();
  OnReviewItemSelected(window, "p1");
  EXPECT_EQ(Next(), "[" + Asked(1).name + "]: blank");
  // The operator marks Q5's answer before going on: Q5 is answered now.
  fake.lvwSettings.SelectItem(KeysOf(4)[2]);
  ToggleMark(window);
  EXPECT_EQ(OpenFormExceptions(window).size(), 1u);
  Next();
  EXPECT_EQ(fake.StatusBar1.Panel("Message"), "No exception left below in the list");
}

}  // namespace
}  // namespace markwise
