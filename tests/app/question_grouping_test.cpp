/*
 * Drives the grouping of bubbles into questions on a loaded profile of ten bubbles. Bubbles are
 * chosen with OnMarksChosen and then grouped, ungrouped, renamed or proposed, while a scripted
 * dialog answers for the operator. Each step is checked through the window's current questions,
 * the dirty flags, the list columns, the message boxes and, after SaveProfile, the file read back.
 * The label helpers are checked on their own.
 */
#include "app/question_grouping.h"

#include <gtest/gtest.h>

#include "app/profile_store.h"
#include "app/profile_window.h"
#include "engine/formats/profile_file.h"

namespace markwise {
namespace {

using testing::BubbleSpec;

// Answers from a script: a draft, or the proposal itself for none.
struct FakeQuestionDialog final : QuestionDialog {
  // Answers are consumed front first, one per AskQuestion call; a nullopt answer is returned as it
  // is.
  std::vector<std::optional<QuestionDraft>> answers;
  std::vector<QuestionDraft> proposed;
  // Bubble count passed with the latest proposal.
  std::size_t count = 0;

  std::optional<QuestionDraft> AskQuestion(const QuestionDraft& proposal,
                                           std::size_t bubbles) override {
    proposed.push_back(proposal);
    count = bubbles;
    // An empty script accepts the proposal unchanged.
    if (answers.empty()) return proposal;
    std::optional<QuestionDraft> answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
};

QuestionDraft Draft(std::string name, std::string labels) {
  // Expected drafts are of kind kOne with an empty third field and labels parsed as LabelsOfList
  // parses them.
  return {std::move(name), QuestionKind::kOne, "", LabelsOfList(labels)};
}

// The open profile "exam": two rows of five bubbles, 1-5 above 6-10.
class QuestionGroupingTest : public testing::ProfileWindow {
 protected:
  void SetUp() override {
    std::vector<BubbleSpec> ten;
    // k%5 picks the column and k/5 the row: bubbles 1-5 sit at T=100 with L running 40, 80 … 200,
    // and bubbles 6-10 sit at T=150.
    for (int k = 0; k < 10; ++k) ten.push_back({40 + 40 * (k % 5), 100 + 50 * (k / 5), 14, ""});
    // The profile image is a 300 by 400 TIFF with a single blank page.
    path = PutProfile("exam.bsp", PutTiff("exam.tif", 300, 400, {{}}), "1", ten);
    Window().state.ProfileFilePath = path;
    ASSERT_TRUE(LoadProfile(Window()));
    fake.transcript.Clear();
  }

  void Choose(const std::vector<std::string>& groups) { OnMarksChosen(Window(), groups); }
  void Group(const std::vector<std::string>& groups, std::optional<QuestionDraft> answer = {}) {
    Choose(groups);
    // A given answer is queued after any already scripted ones, so it is used only when those run
    // out.
    if (answer) dialog.answers.push_back(answer);
    OnGroupAsQuestion(Window(), dialog);
  }
  const std::vector<Question>& Questions() { return Window().current.questions; }
  // Dirty only when both the window state and the current profile carry the flag.
  bool Dirty() const { return window->state.ProfileDirty && window->current.ProfileDirty; }

  std::string path;
  FakeQuestionDialog dialog;
};

TEST_F(QuestionGroupingTest, ChosenBubblesBecomeAQuestionAlongTheRowSavedWithTheProfile) {
  Group({"3", "1", "2"});
  ASSERT_EQ(dialog.proposed.size(), 1u);
  EXPECT_EQ(dialog.count, 3u);
  // Bubbles chosen as 3, 1, 2 are ordered along the row, so the proposal is Q1 labelled A, B, C
  // and the question holds 1, 2, 3.
  EXPECT_EQ(dialog.proposed[0], Draft("Q1", "A, B, C"));
  EXPECT_EQ(Questions(),
            (std::vector<Question>{{"Q1", QuestionKind::kOne, "", {1, 2, 3}, {"A", "B", "C"}}}));
  EXPECT_TRUE(Dirty());
  // ColumnTexts counts from 0: entry 1 is bubble 2, with question Q1 and label B, while bubble 6
  // at entry 5 belongs to no question.
  EXPECT_EQ(fake.lvwSettings.ColumnTexts(2)[1], "Q1");
  EXPECT_EQ(fake.lvwSettings.ColumnTexts(3)[1], "B");
  EXPECT_EQ(fake.lvwSettings.ColumnTexts(2)[5], "");

  ASSERT_TRUE(SaveProfile(Window()));
  EXPECT_FALSE(Window().state.ProfileDirty);
  const Expected<Profile> saved = ReadProfileFile(path);
  ASSERT_TRUE(saved.ok()) << saved.error();
  // The file counts bubbles from 0, so 1, 2, 3 in memory are written as 0, 1, 2.
  EXPECT_EQ(saved->questions,
            (std::vector<Question>{{"Q1", QuestionKind::kOne, "", {0, 1, 2}, {"A", "B", "C"}}}));
}

TEST_F(QuestionGroupingTest, ADraftToCorrectIsSaidAndRegroupedBubblesTakeTheirQuestionsPlace) {
  Group({"1", "2", "3", "4", "5"});
  Group({"6", "7", "8", "9", "10"});
  // The first answer has two labels for five bubbles and is refused. The second is named Q2, which
  // clashes with the other question. The third has spaces around its name and lowercase labels,
  // and it is taken with the name trimmed.
  dialog.answers = {Draft("First", "A, B"), Draft("Q2", "A, B, C, D, E"),
                    Draft(" First ", "a, b, c, d, e")};
  Group({"1", "2", "3", "4", "5"});
  EXPECT_EQ(fake.MsgBox.Texts(),
            (std::vector<std::string>{"Give one label for each of the 5 bubbles, comma separated.",
                                      "Another question is named \"Q2\". Choose another name."}));
  // Still two questions: the regrouped bubbles replace Q1 in first place instead of adding a
  // third.
  ASSERT_EQ(Questions().size(), 2u);
  EXPECT_EQ(Questions()[0].name, "First");
  EXPECT_EQ(Questions()[0].labels, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  EXPECT_EQ(Questions()[1].name, "Q2");
}

TEST_F(QuestionGroupingTest, UngroupAndRenameChangeOnlyTheChosenQuestion) {
  Group({"1", "2", "3"});
  Group({"6", "7"});
  // Bubble 2 leaves Q1 together with its label B, while Q2 loses both its bubbles and disappears.
  Choose({"2", "6", "7"});
  OnUngroup(Window());
  EXPECT_EQ(Questions(),
            (std::vector<Question>{{"Q1", QuestionKind::kOne, "", {1, 3}, {"A", "C"}}}));
  Choose({"5"});
  OnUngroup(Window());
  EXPECT_EQ(fake.StatusBar1.Panel("Message"), "The selected bubbles are in no question");

  Choose({"3"});
  // The first name given is empty and refused; the second is taken.
  fake.CommonDialog1.Choose("").Choose("Q9");
  OnRenameQuestion(Window());
  EXPECT_EQ(fake.MsgBox.LastText(), "Give the question a name.");
  EXPECT_EQ(Questions()[0].name, "Q9");
}

TEST_F(QuestionGroupingTest, TheProposalReplacesTheGroupingOnlyWhenTheOperatorSaysSo) {
  OnProposeQuestions(Window());
  ASSERT_EQ(Questions().size(), 2u);
  EXPECT_EQ(Questions()[0].bubbles, (std::vector<std::size_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Questions()[1].name, "Q2");
  EXPECT_TRUE(Dirty());
  EXPECT_TRUE(LoggedContaining("Proposed questions: block 1"));

  // With bubble 1 ungrouped, a new proposal asks first, and answering No keeps the question of
  // four bubbles.
  Choose({"1"});
  OnUngroup(Window());
  fake.MsgBox.Answer(PromptAnswer::No);
  OnProposeQuestions(Window());
  EXPECT_EQ(Questions()[0].bubbles.size(), 4u);
}

TEST_F(QuestionGroupingTest, NothingWithoutAChoiceOrOutsideTheProfile) {
  Choose({});
  OnGroupAsQuestion(Window(), dialog);
  EXPECT_TRUE(dialog.proposed.empty());
  EXPECT_NE(fake.MsgBox.LastText().find("Select the bubbles"), std::string::npos);
  // In review mode grouping changes nothing and leaves the profile not marked as changed.
  Window().state.ReviewMode = true;
  Group({"1", "2"});
  EXPECT_TRUE(Questions().empty());
  EXPECT_FALSE(Dirty());
}

TEST(QuestionLabels, ProposedByKindAndReadAsAList) {
  EXPECT_EQ(LabelListText(ProposedLabels(QuestionKind::kMany, 3)), "A, B, C");
  EXPECT_EQ(LabelListText(ProposedLabels(QuestionKind::kDigit, 10)),
            "0, 1, 2, 3, 4, 5, 6, 7, 8, 9");
  // Entries are trimmed, an empty entry between two commas is kept, and input of spaces alone
  // gives no labels.
  EXPECT_EQ(LabelsOfList(" yes ,no,, x "), (std::vector<std::string>{"yes", "no", "", "x"}));
  EXPECT_TRUE(LabelsOfList("  ").empty());
}

}  // namespace
}  // namespace markwise
