/*
 * Tests choosing a profile from the review window's profile combo box. The fixture registers
 * profiles P, which yields 10 settings rows, and Q, which yields 6. It then stores form "a" under
 * P as reviewed and opens it for review. Each test drives the fake controls through Choose and
 * checks the rewritten result XML, the window's review state and what the fakes recorded.
 */
#include "app/profile_selector.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/form_commands.h"
#include "app/review_fixture.h"

namespace markwise {
namespace {

using reviewtest::GridProfile;
using reviewtest::MarksFor;
using ::testing::HasSubstr;

class ProfileSelectorTest : public reviewtest::ReviewTest {
 protected:
  void SetUp() override {
    AddProfile(GridProfile("P", 10, 200));
    AddProfile(GridProfile("Q", 6, 200));
    PutForm("a", "P", MarksFor(ProfileAt(0), {1, 4}), /*reviewed=*/true, 81);
    ClickReview();
    // Later tests compare against the result file and view this open form leaves, so it must be
    // opened before any test body runs.
    OpenFormForReview(window, "a");
  }
  // A load failure is recorded as a test failure, but the attribute read still runs and the test
  // goes on.
  static std::string ProfileOf(const std::string& path) {
    pugi::xml_document document;
    EXPECT_TRUE(document.load_file(path.c_str()));
    return document.first_child().attribute("Profile").value();
  }
  // Selecting text in the fake does not raise the change event, so the handler is called directly,
  // as the combo would call it.
  void Choose(const std::string& name) {
    fake.cboProfiles.SelectText(name);
    OnProfileChosen(window);
  }
};

// The drop-down opens at twice the review list's width (2100 becomes 4200), and either losing
// focus or a choice restores 2100.
TEST_F(ProfileSelectorTest, TheDropDownIsTwiceAsWideAsTheReviewList) {
  fake.lvwReview.width = 2100;
  OnProfileDropDown(window);
  EXPECT_EQ(fake.cboProfiles.width, 4200);
  OnProfileFocusLost(window);
  EXPECT_EQ(fake.cboProfiles.width, 2100);
  OnProfileDropDown(window);
  Choose("Q");
  EXPECT_EQ(fake.cboProfiles.width, 2100);
}

TEST_F(ProfileSelectorTest, ChoosingTheProfileShownDoesNothing) {
  const auto before = Files();
  // Cleared so that only lines written by this choice are checked below.
  fake.transcript.Clear();
  Choose("P");
  EXPECT_EQ(Files(), before);
  EXPECT_TRUE(fake.LinesOf("ImgEdit1").empty());
  EXPECT_TRUE(fake.LinesOf("lvwSettings").empty());
}

// Re-reading under Q clears the reviewed flag and leaves Q's 6 marks in the file, the session and
// the settings list.
TEST_F(ProfileSelectorTest, AnotherProfileReadsThePageAgainAndWritesItsResult) {
  Choose("Q");
  pugi::xml_document document;
  const auto root = LoadResultDocument(Out("a.xml"), document);
  ASSERT_TRUE(root) << root.error();
  EXPECT_STREQ(root->attribute("Profile").value(), "Q");
  EXPECT_STREQ(root->attribute("Reviewed").value(), "0");
  EXPECT_STREQ(root->attribute("Image").value(), "a.tif");
  EXPECT_EQ(MarkStates(*root).size(), 6u);
  EXPECT_EQ(window.review.ProfileIndex, 1);
  EXPECT_EQ(window.review.session.Marks().size(), 6u);
  EXPECT_EQ(fake.lvwSettings.ItemCount(), 6);
  EXPECT_EQ(fake.StatusBar1.Panel("Message"), "a.tif [Q]");
  // The marks of P's bubbles beyond Q's are gone from the view.
  EXPECT_FALSE(fake.ImgEdit1.HasGroup("8"));
  EXPECT_TRUE(fake.ImgEdit1.HasGroup("5"));
  // Still ticked: the next save sets the flag again without counting twice.
  EXPECT_TRUE(fake.lvwReview.ItemChecked("a"));
  EXPECT_EQ(fake.lvwReview.SubItemText("a", 2), "0");
  EXPECT_TRUE(fake.MainToolbar.Usable("Okay"));
}

TEST_F(ProfileSelectorTest, TheOperatorsDisplaySettingHoldsAfterwards) {
  // The order matters: false chooses Q (6 rows), then true chooses P (10 rows), so each pass
  // really changes profile.
  for (bool setting : {false, true}) {
    window.settings.DisplayDuringProcess = setting;
    Choose(setting ? "P" : "Q");
    EXPECT_EQ(window.settings.DisplayDuringProcess, setting);
    EXPECT_EQ(fake.lvwSettings.ItemCount(), setting ? 10 : 6);
  }
}

TEST_F(ProfileSelectorTest, TheShiftsAreThoseTheLastClassificationLeft) {
  // Index 1 must exist because the shifts read for Q come from matches[1].
  window.matches.resize(2);
  window.matches[1].verariZhifts.assign(6, Shift{5, -3});
  window.matches[1].confidence = 42;
  Choose("Q");
  pugi::xml_document document;
  const auto root = LoadResultDocument(Out("a.xml"), document);
  ASSERT_TRUE(root) << root.error();
  EXPECT_EQ(MarkShifts(*root).at("Q3"), (Shift{5, -3}));
  EXPECT_STREQ(root->attribute("Confidence").value(), "42");
  EXPECT_EQ(fake.lvwReview.SubItemText("a", 2), "42");
  // Bubble 3 of Q at (160, 40) drawn 5 right and 3 up.
  const fakes::FakeMark mark = fake.ImgEdit1.MarksIn("3").at(0);
  // 160 + 5 - 10 = 155.
  EXPECT_EQ(mark.left, 160 + 5 - 10);
  // 40 + 3 - 10 = 33.
  EXPECT_EQ(mark.top, 40 + 3 - 10);
}

// The unknown name leaves ProfileIndex at 0, yet the page is still read again, so "a.xml" is
// rewritten under P with Reviewed reset.
TEST_F(ProfileSelectorTest, ANameThatMatchesNoProfileReadsAgainWithTheProfileShown) {
  fake.cboProfiles.items.push_back("Stray");
  Choose("Stray");
  EXPECT_EQ(window.review.ProfileIndex, 0);
  pugi::xml_document document;
  ASSERT_TRUE(document.load_file(Out("a.xml").c_str()));
  EXPECT_STREQ(document.first_child().attribute("Profile").value(), "P");
  EXPECT_STREQ(document.first_child().attribute("Reviewed").value(), "0");
}

// The result's bytes are kept so the test can prove the failed read leaves the file untouched and
// the combo back on P.
TEST_F(ProfileSelectorTest, APageThatCannotBeReadKeepsTheProfileShown) {
  const std::string result = ReadBytes(Out("a.xml"));
  WriteBytes(Out("a.tif"), "not an image");
  Choose("Q");
  EXPECT_EQ(window.review.ProfileIndex, 0);
  EXPECT_EQ(fake.cboProfiles.SelectedText(), "P");
  EXPECT_EQ(ReadBytes(Out("a.xml")), result);
  EXPECT_EQ(fake.lvwSettings.ItemCount(), 10);
  EXPECT_THAT(fake.MsgBox.LastText(), HasSubstr("not in bitmap format"));
  EXPECT_FALSE(window.settings.DisplayDuringProcess);
  EXPECT_TRUE(fake.MainToolbar.Usable("Okay"));
}

TEST_F(ProfileSelectorTest, NothingHappensWhileTheReviewSelectsOrWithoutAForm) {
  // While the guard is set the handler returns early, so no file changes.
  window.review.ProfileComboGuard = true;
  const auto before = Files();
  Choose("Q");
  EXPECT_EQ(window.review.ProfileIndex, 0);
  EXPECT_EQ(Files(), before);
  window.review.ProfileComboGuard = false;
  // After the form is rejected nothing is open, so a later choice writes nothing and draws no
  // marks.
  OnRejectFormCommand(window);
  const auto finished = Files();
  Choose("Q");
  EXPECT_EQ(Files(), finished);
  EXPECT_EQ(fake.ImgEdit1.MarkCount(), 0);
}

TEST_F(ProfileSelectorTest, AfterCancellingTheChangedProfileQuestionAProfileCanStillBeChosen) {
  std::vector<reviewtest::Mark> marks = MarksFor(ProfileAt(0), {1});
  marks[3].name = "Renamed";
  PutForm("b", "P", marks);
  // Cancelling the question about the renamed mark leaves the form with no settings rows, which
  // the assertion below confirms.
  fake.MsgBox.Answer(PromptAnswer::Cancel);
  OpenFormForReview(window, "b");
  ASSERT_EQ(fake.lvwSettings.ItemCount(), 0);
  Choose("Q");
  EXPECT_EQ(fake.lvwSettings.ItemCount(), 6);
  EXPECT_EQ(ProfileOf(Out("b.xml")), "Q");
  // The form must be opened again before it can be finished.
  EXPECT_FALSE(fake.MainToolbar.Button("Okay").enabled);
}

}  // namespace
}  // namespace markwise
