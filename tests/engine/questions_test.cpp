/*
 * Checks how a profile's bubbles are grouped into questions and how marks on those questions
 * become answers. Proposals from ProposeQuestions, made from a blank standard form rendered and
 * read back as profile XML, must match the generator's own question list. Grouping stored in
 * profile XML is read with notes for bad entries and written back by SetQuestions. Marks on a
 * hand-built grouping are turned into per-question cells, identity digits and page flags. Named
 * converts bubble positions back to names so that proposals compare directly with generator
 * layouts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/analysis/page_answers.h"
#include "engine/analysis/question_proposal.h"
#include "engine/formats/profile_file.h"
#include "engine/formats/profile_questions.h"
#include "formgen/form_generator.h"
#include "formgen/truth_profile.h"

namespace markwise {
namespace {

namespace fg = formgen;

// Renders the layout with no bubbles filled and reads the profile XML made from its ground truth;
// a failed read is reported as a test failure and yields an empty Profile so that the caller's own
// checks still run.
Profile ProfileOfLayout(const fg::FormLayout& layout, int dpi = 200) {
  fg::RenderOptions options;
  options.dpi = dpi;
  const fg::GroundTruth blank = fg::RenderForm(layout, options).truth;
  Expected<Profile> profile = ReadProfileText(fg::ProfileXml(blank, "P", "", true), "P");
  EXPECT_TRUE(profile.ok()) << profile.error();
  return profile.ok() ? *profile : Profile{};
}

// A proposal in the generator's terms: bubble names instead of positions.
std::vector<fg::LayoutQuestion> Named(const std::vector<Question>& questions,
                                      const Profile& profile) {
  std::vector<fg::LayoutQuestion> named;
  for (const Question& question : questions) {
    fg::LayoutQuestion entry{
        question.name, std::string(KindText(question.kind)), question.field, {}, question.labels};
    for (std::size_t bubble : question.bubbles) {
      // A bubble position indexes profile.Verariz, so every position in a proposal must be below
      // its size.
      entry.bubbles.push_back(profile.Verariz[bubble].Name);
    }
    named.push_back(std::move(entry));
  }
  return named;
}

class ProposalOfStandardLayout : public ::testing::TestWithParam<int> {};

TEST_P(ProposalOfStandardLayout, GivesTheGeneratorsQuestions) {
  const fg::FormLayout layout = fg::StandardLayout(GetParam());
  ASSERT_FALSE(layout.questions.empty());
  // Two resolutions check that the proposal depends on where the bubbles lie relative to each
  // other, not on pixel sizes.
  for (int dpi : {150, 300}) {
    const Profile profile = ProfileOfLayout(layout, dpi);
    // The second argument counts the bubbles taken into account; passing the size here lets every
    // bubble be used.
    const QuestionProposal proposal = ProposeQuestions(profile.Verariz, profile.Verariz.size());
    EXPECT_EQ(Named(proposal.questions, profile), layout.questions) << layout.name << " " << dpi;
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ProposalOfStandardLayout, ::testing::Values(0, 1, 2, 3));

TEST(QuestionProposal, TellsWhichBlocksBecameWhat) {
  const Profile profile = ProfileOfLayout(fg::StandardLayout(2));
  const QuestionProposal proposal = ProposeQuestions(profile.Verariz, profile.Verariz.size());
  // Layout 2 gives three blocks: an 8-column identity block first, then two question blocks whose
  // ranges the report names.
  ASSERT_EQ(proposal.blocks.size(), 3u);
  EXPECT_TRUE(proposal.blocks[0].identity);
  EXPECT_EQ(proposal.blocks[0].columns, 8u);
  EXPECT_FALSE(proposal.blocks[1].identity);
  const std::string report = ProposalReport(proposal);
  EXPECT_NE(report.find("identity field ID of 8 digits"), std::string::npos) << report;
  EXPECT_NE(report.find("Q1 to Q5"), std::string::npos) << report;
  EXPECT_NE(report.find("Q6 to Q10"), std::string::npos) << report;
}

TEST(QuestionProposal, LeavesLoneBubblesAndUnusedOnesOut) {
  std::vector<OmrBubble> bubbles;
  for (int i = 0; i < 3; ++i) {
    bubbles.push_back({"b" + std::to_string(i), static_cast<std::int16_t>(100 + 40 * i), 100, 12});
  }
  bubbles.push_back({"lone", 900, 900, 12});
  bubbles.push_back({"unused", 220, 100, 12});
  // Only the first four bubbles are taken into account, so "unused" at x 220 is left out even
  // though it would extend the b0..b2 row (x 100, 140, 180). "lone" at (900, 900) has no
  // neighbours and forms no question, leaving one question with default labels A to C.
  const QuestionProposal proposal = ProposeQuestions(bubbles, 4);
  ASSERT_EQ(proposal.questions.size(), 1u);
  EXPECT_EQ(proposal.questions[0].bubbles, (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(proposal.questions[0].labels, (std::vector<std::string>{"A", "B", "C"}));
}

// ---- stored grouping --------------------------------------------------------

constexpr const char* kThreeBubbles =
    "<Markwise Profile=\"P\" Image=\"\" DPI_X=\"300\" DPI_Y=\"300\" Active=\"1\">"
    "<OMRs Count=\"3\">"
    "<OMR ID=\"1\" L=\"100\" T=\"100\" R=\"12\" B=\"0\" Name=\"a\"%1/>"
    "<OMR ID=\"2\" L=\"140\" T=\"100\" R=\"12\" B=\"0\" Name=\"b\"%2/>"
    "<OMR ID=\"3\" L=\"180\" T=\"100\" R=\"12\" B=\"0\" Name=\"c\"%3/>"
    "</OMRs>%4</Markwise>";

// Fills the placeholders %1 to %N in turn: %1 to %3 sit inside OMRs a, b and c, and %4 follows
// </OMRs>. Each placeholder used must still be in the text, because a failed find would hand npos
// to replace.
std::string ProfileText(const std::vector<std::string>& parts) {
  std::string text = kThreeBubbles;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string mark = "%" + std::to_string(i + 1);
    text.replace(text.find(mark), mark.size(), parts[i]);
  }
  return text;
}

TEST(StoredQuestions, AProfileWithoutThemReadsAsBefore) {
  const Expected<Profile> profile = ReadProfileText(ProfileText({"", "", "", ""}), "P");
  ASSERT_TRUE(profile.ok()) << profile.error();
  EXPECT_TRUE(profile->questions.empty());
  EXPECT_TRUE(profile->questionNotes.empty());
  EXPECT_EQ(profile->Verariz.size(), 3u);
}

TEST(StoredQuestions, UnlistedReferencesAndUnknownKindsAreIgnoredWithANote) {
  // OMR a joins Q1; OMR b names Q9, which is never listed; OMR c names Q2, whose kind "several" is
  // unknown. The list also holds Q1 twice. Only the first Q1 survives, and the notes come in this
  // order: the unknown kind, the duplicate, then each dropped OMR reference.
  const Expected<Profile> profile =
      ReadProfileText(ProfileText({" Question=\"Q1\" Label=\"A\"", " Question=\"Q9\" Label=\"B\"",
                                   " Question=\"Q2\" Label=\"x\"",
                                   "<Questions><Question Name=\"Q1\" Kind=\"one\" Field=\"\"/>"
                                   "<Question Name=\"Q2\" Kind=\"several\"/>"
                                   "<Question Name=\"Q1\" Kind=\"many\"/></Questions>"}),
                      "P");
  ASSERT_TRUE(profile.ok()) << profile.error();
  ASSERT_EQ(profile->questions.size(), 1u);
  EXPECT_EQ(profile->questions[0].bubbles, (std::vector<std::size_t>{0}));
  EXPECT_EQ(profile->questions[0].labels, (std::vector<std::string>{"A"}));
  ASSERT_EQ(profile->questionNotes.size(), 4u);
  EXPECT_NE(profile->questionNotes[0].find("several"), std::string::npos);
  EXPECT_NE(profile->questionNotes[1].find("twice"), std::string::npos);
  EXPECT_NE(profile->questionNotes[2].find("OMR 2"), std::string::npos);
  EXPECT_NE(profile->questionNotes[3].find("OMR 3"), std::string::npos);
}

TEST(StoredQuestions, SetQuestionsRoundTripsAndReplacesTheOldGrouping) {
  pugi::xml_document document;
  ASSERT_TRUE(
      ParseProfileXml(ProfileText({" Question=\"old\" Label=\"z\"", "", "", ""}), document));
  // The label "C & D" checks that an ampersand survives the write and the read back. Bubble
  // positions 0 and 2 become Question attributes on OMRs a and c.
  const std::vector<Question> questions = {{"Q1", QuestionKind::kMany, "", {0, 2}, {"A", "C & D"}},
                                           {"ID digit 1", QuestionKind::kDigit, "ID", {1}, {"7"}}};
  ASSERT_TRUE(SetQuestions(document, questions));
  const std::string text = ProfileDocumentText(document);
  // The old grouping on OMR a must be gone, not merely joined by the new one.
  EXPECT_EQ(text.find("old"), std::string::npos);
  EXPECT_NE(text.find("</OMRs><Questions><Question Name=\"Q1\" Kind=\"many\""), std::string::npos);
  const Expected<Profile> profile = ReadProfileText(text, "P");
  ASSERT_TRUE(profile.ok()) << profile.error();
  EXPECT_EQ(profile->questions, questions);
  EXPECT_TRUE(profile->questionNotes.empty());
  // Set again: still one Questions element.
  ASSERT_TRUE(SetQuestions(document, questions));
  EXPECT_EQ(ReadProfileText(ProfileDocumentText(document), "P")->questions, questions);
}

// ---- answers and flags --------------------------------------------------------

Profile Grouped() {
  // Eight bubbles: Q1 takes 0 to 2 and allows one answer, Q2 takes 3 and 4 and allows several, and
  // the two digit questions share field "ID", so they give a single field value.
  Profile profile;
  for (int i = 0; i < 8; ++i) profile.Verariz.push_back({"b" + std::to_string(i)});
  profile.questions = {{"Q1", QuestionKind::kOne, "", {0, 1, 2}, {"A", "B", "C"}},
                       {"Q2", QuestionKind::kMany, "", {3, 4}, {"A", "B"}},
                       {"ID digit 1", QuestionKind::kDigit, "ID", {5, 6}, {"0", "1"}},
                       {"ID digit 2", QuestionKind::kDigit, "ID", {7}, {"0"}}};
  return profile;
}

struct AnswerCase {
  std::vector<int> checked;  // bubble positions marked
  // One text per question in profile order: "" when blank, "*" for too many marks where one is
  // allowed, "|" joining several allowed answers.
  std::vector<std::string> cells;
  // The ID field's digits, with "*" for a digit marked more than once and "_" for an unmarked
  // digit.
  std::string id;
  // Flags as one comma-separated string, "blank" before "multi".
  std::string flags;
};

class PageAnswersTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(PageAnswersTest, CellsAndFlagsFollowTheMarks) {
  const AnswerCase& c = GetParam();
  const Profile profile = Grouped();
  // Every bubble starts unchecked; only the case's listed positions are marked.
  std::vector<BubbleMark> marks(profile.Verariz.size());
  for (int i : c.checked) marks[static_cast<std::size_t>(i)].checked = true;
  const std::vector<QuestionAnswer> answers = AnswersOf(profile, marks);
  std::vector<std::string> cells;
  for (std::size_t q = 0; q < answers.size(); ++q) {
    cells.push_back(AnswerText(profile.questions[q], answers[q]));
  }
  EXPECT_EQ(cells, c.cells);
  const std::vector<FieldValue> fields = FieldValues(profile, answers);
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0].digits, c.id);
  // Default options are passed, so only blank and multiple answers can raise flags here.
  EXPECT_EQ(PageFlags(answers, marks, {}), c.flags);
}

// Example for the second case: bubbles 0 and 2 both mark single-answer Q1, giving "*"; bubbles 3
// and 4 give "A|B"; bubbles 5 and 7 give digits "0" and "0". The ID reads "00" and the flags are
// "multi".
INSTANTIATE_TEST_SUITE_P(
    Cases, PageAnswersTest,
    ::testing::Values(AnswerCase{{1, 3, 6, 7}, {"B", "A", "1", "0"}, "10", ""},
                      AnswerCase{{0, 2, 3, 4, 5, 7}, {"*", "A|B", "0", "0"}, "00", "multi"},
                      AnswerCase{{1, 5, 6}, {"B", "", "*", ""}, "*_", "blank,multi"},
                      AnswerCase{{}, {"", "", "", ""}, "__", "blank"}));

struct UnsureCase {
  std::int32_t fill;
  bool unsure;
};

class UnsureBandTest : public ::testing::TestWithParam<UnsureCase> {};

TEST_P(UnsureBandTest, RunsFromBandBelowToHalfTheBandAbove) {
  // With fill in tenths of a percent, threshold 50 and band 15, the band runs from 500 - 150 = 350
  // up to 500 + 75 = 575, both ends included, so 349 and 576 are sure.
  EXPECT_EQ(IsUnsure(GetParam().fill, 50, 15), GetParam().unsure) << GetParam().fill;
}

INSTANTIATE_TEST_SUITE_P(AtFiftyAndFifteen, UnsureBandTest,
                         ::testing::Values(UnsureCase{349, false}, UnsureCase{350, true},
                                           UnsureCase{500, true}, UnsureCase{575, true},
                                           UnsureCase{576, false}, UnsureCase{0, false},
                                           UnsureCase{771, false}));

TEST(PageFlagsTest, AReviewedPageKeepsNoUnsureAndAFailedFitIsFlagged) {
  const Profile profile = Grouped();
  std::vector<BubbleMark> marks(profile.Verariz.size());
  // Each answered bubble is filled at 700 tenths, above 575, so it is sure. Unchecked bubble 1 at
  // 400 lies inside the 350 to 575 band and is the only unsure one.
  for (int i : {0, 3, 5, 7}) marks[static_cast<std::size_t>(i)] = {true, 700};
  marks[1].fillTenths = 400;
  const std::vector<QuestionAnswer> answers = AnswersOf(profile, marks);
  // The options are threshold, band, reviewed and fit failed. Marking the page reviewed drops
  // "unsure", a failed fit adds "fit", and a band of 5 (450 to 525) no longer takes in 400.
  EXPECT_EQ(PageFlags(answers, marks, {50, 15, false, false}), "unsure");
  EXPECT_EQ(PageFlags(answers, marks, {50, 15, true, false}), "");
  EXPECT_EQ(PageFlags(answers, marks, {50, 15, true, true}), "fit");
  EXPECT_EQ(PageFlags(answers, marks, {50, 5, false, false}), "");
}

}  // namespace
}  // namespace markwise
