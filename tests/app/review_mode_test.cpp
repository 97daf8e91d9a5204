/*
 * Tests OnReviewCommand switching between profile mode and review mode. Each test starts with five
 * four-bubble grid profiles, of which P0 and P1 are active. Entering review mode hides the profile
 * controls, disables editing, clears the view and settings list, shows the review list and profile
 * selector, loads the list and then clears the status panels. Pressing the button again restores
 * profile mode and shows the profile counts. When the profile or an open form has unsaved changes,
 * a prompt comes first: Cancel leaves the mode and the button's pressed state as they were, and
 * Yes saves before switching.
 */
#include "app/review_mode.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/review_fixture.h"

namespace markwise {
namespace {

using reviewtest::GridProfile;
using reviewtest::MarksFor;
using ::testing::ElementsAre;

class ReviewModeTest : public reviewtest::ReviewTest {
 protected:
  // Two of five profiles are active, hence "Profiles:5, Active:2". Each profile has bubbles Q0 to
  // Q3, so an open form lists four marks.
  void SetUp() override {
    for (int i = 0; i < 5; ++i) {
      Profile profile = GridProfile("P" + std::to_string(i), 4, 200);
      profile.Active = i < 2;
      AddProfile(profile);
    }
    // These are made visible so that entering review mode can be seen to hide them.
    fake.ImgThumbnail1.visible = true;
    fake.chkActive.visible = true;
  }
  // The callback stands in for saving the profile. By default it succeeds, and tests pass one that
  // records whether it ran.
  void Click(const std::function<bool()>& saveProfile = [] { return true; }) {
    ASSERT_TRUE(fake.MainToolbar.Click("Review"));
    OnReviewCommand(window, saveProfile);
  }
};

TEST_F(ReviewModeTest, EnteringShowsTheReviewControlsAndLoadsTheList) {
  PutForm("a", "P0", MarksFor(ProfileAt(0), {1}));
  // A result whose page is missing makes the load post a warning, which entering then clears with
  // the other panels.
  PutResult("gone.xml", reviewtest::ResultText("P0", "gone.tif", false, 1, {}));
  fake.lvwSettings.AddItem(1, "OMR0", "x");
  Click();
  EXPECT_TRUE(window.state.ReviewMode);
  EXPECT_TRUE(fake.lvwReview.visible);
  EXPECT_TRUE(fake.cboProfiles.visible);
  EXPECT_FALSE(fake.ImgThumbnail1.visible);
  EXPECT_FALSE(fake.chkActive.visible);
  for (const char* key : {"New", "Save", "Delete"}) EXPECT_FALSE(fake.MainToolbar.Usable(key));
  EXPECT_FALSE(fake.CfgToolBar.enabled);
  for (const char* key : {"Select", "AddCircle", "Delete"}) {
    EXPECT_FALSE(fake.CfgToolBar.Button(key).enabled);
  }
  EXPECT_FALSE(fake.MainToolbar.Button("Okay").visible);
  EXPECT_THAT(fake.lvwReview.Keys(), ElementsAre("a"));
  EXPECT_EQ(fake.StatusBar1.Panel("File"), "Reviewed: 0 of 1");
  // The list's warning about gone.tif is cleared with the other panels.
  EXPECT_TRUE(fake.transcript.Contains(
      "StatusBar1[Message]=Warning: Images referred in <1> Forms were missing and hence not "
      "loaded. Please refer process log."));
  EXPECT_EQ(fake.StatusBar1.Panel("Message"), "");
  EXPECT_EQ(fake.StatusBar1.Panel("ElapsedTime"), "");
  EXPECT_EQ(fake.lvwSettings.ItemCount(), 0);
  EXPECT_EQ(fake.lvwSettings.labelEditing, LabelEditing::Manual);
  EXPECT_FALSE(fake.cboProfiles.enabled);
  EXPECT_TRUE(fake.transcript.Contains("ImgEdit1.ClearView"));
  EXPECT_TRUE(fake.MainToolbar.Button("Review").pressed);
}

TEST_F(ReviewModeTest, PressedTwiceReturnsToProfileModeWithTheProfileCounts) {
  Click();
  Click();
  EXPECT_FALSE(window.state.ReviewMode);
  EXPECT_FALSE(fake.lvwReview.visible);
  EXPECT_FALSE(fake.cboProfiles.visible);
  EXPECT_TRUE(fake.ImgThumbnail1.visible);
  EXPECT_TRUE(fake.chkActive.visible);
  EXPECT_TRUE(fake.MainToolbar.Usable("New"));
  EXPECT_EQ(fake.StatusBar1.Panel("File"), "Profiles:5, Active:2");
  EXPECT_EQ(fake.ImgEdit1.shownFile, "");
  EXPECT_EQ(fake.lvwSettings.labelEditing, LabelEditing::Automatic);
  EXPECT_FALSE(fake.MainToolbar.Button("Review").pressed);
  EXPECT_TRUE(fake.MsgBox.asked.empty());
}

TEST_F(ReviewModeTest, CancelAtTheProfilePromptKeepsTheModeAndTheButtonUnpressed) {
  // The prompt names the profile by its file name without folder or extension: "Exam" from
  // "/w/Profiles/Exam.bsp".
  window.state.ProfileDirty = true;
  window.state.ProfileFilePath = "/w/Profiles/Exam.bsp";
  fake.MsgBox.Answer(PromptAnswer::Cancel);
  bool saved = false;
  // On Cancel the save callback must not run, and the button clicked down must be released again.
  Click([&] { return saved = true; });
  EXPECT_THAT(fake.MsgBox.Texts(), ElementsAre("Save changes to Profile \"Exam\"?"));
  EXPECT_FALSE(saved);
  EXPECT_FALSE(window.state.ReviewMode);
  EXPECT_FALSE(fake.MainToolbar.Button("Review").pressed);
  EXPECT_FALSE(fake.lvwReview.visible);
  EXPECT_TRUE(window.state.ProfileDirty);
}

TEST_F(ReviewModeTest, YesAtTheProfilePromptSavesAndSwitches) {
  window.state.ProfileDirty = true;
  fake.MsgBox.Answer(PromptAnswer::Yes);
  bool saved = false;
  Click([&] { return saved = true; });
  EXPECT_TRUE(saved);
  EXPECT_TRUE(window.state.ReviewMode);
  EXPECT_FALSE(window.state.ProfileDirty);
}

TEST_F(ReviewModeTest, CancelAtTheFormPromptStaysInReviewWithTheButtonPressed) {
  PutForm("a", "P0", MarksFor(ProfileAt(0), {1}));
  Click();
  // Opening the form and toggling the mark keyed OMR2, which the saved file shows to be Q2, makes
  // the form dirty.
  OpenFormForReview(window, "a");
  fake.lvwSettings.SelectItem("OMR2");
  ToggleMark(window);
  fake.MsgBox.Answer(PromptAnswer::Cancel);
  Click();
  EXPECT_THAT(fake.MsgBox.Texts(), ElementsAre("Save changes to Form \"a.xml\"?"));
  EXPECT_TRUE(window.state.ReviewMode);
  EXPECT_TRUE(fake.MainToolbar.Button("Review").pressed);
  EXPECT_TRUE(window.state.FormDirty);
  // The form stays open, with its four marks listed and Okay still usable.
  EXPECT_EQ(fake.lvwSettings.ItemCount(), 4);
  EXPECT_TRUE(fake.MainToolbar.Usable("Okay"));
}

TEST_F(ReviewModeTest, YesAtTheFormPromptSavesBeforeLeaving) {
  PutForm("a", "P0", MarksFor(ProfileAt(0), {1}));
  Click();
  OpenFormForReview(window, "a");
  fake.lvwSettings.SelectItem("OMR2");
  ToggleMark(window);
  fake.MsgBox.Answer(PromptAnswer::Yes);
  Click();
  EXPECT_FALSE(window.state.ReviewMode);
  pugi::xml_document document;
  ASSERT_TRUE(document.load_file(Out("a.xml").c_str()));
  // Q2 was unticked in MarksFor, so "1" shows the toggle was written before leaving.
  EXPECT_EQ(MarkStates(document.first_child()).at("Q2"), "1");
  EXPECT_EQ(fake.StatusBar1.Panel("File"), "Profiles:5, Active:2");
}

// Re-entering reloads from disk: a form written while in profile mode appears, and ReviewedCount
// is counted again.
TEST_F(ReviewModeTest, ReenteringRecountsAndShowsFormsProcessedMeanwhile) {
  Click();
  EXPECT_EQ(fake.lvwReview.ItemCount(), 0);
  Click();
  PutForm("n", "P0", MarksFor(ProfileAt(0), {}), /*reviewed=*/true);
  Click();
  EXPECT_THAT(fake.lvwReview.Keys(), ElementsAre("n"));
  EXPECT_EQ(window.review.ReviewedCount, 1);
}

}  // namespace
}  // namespace markwise
