#include "app/unread_page.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "app/form_commands.h"
#include "app/form_review.h"
#include "app/profile_selector.h"
#include "app/profile_store.h"
#include "app/review_fixture.h"
#include "app/review_list.h"
#include "engine/storage/file_moves.h"
#include "formgen/form_generator.h"
#include "formgen/truth_profile.h"

namespace markwise {
namespace {

using ::testing::ElementsAre;

constexpr int kDpi = 200;
constexpr int kSurveyLayout = 1;

// A generated page that lies in ProcessOut without a result, as a run leaves
// a page it could not classify, and the profile it is an instance of.
class UnreadPage : public reviewtest::ReviewTest {
 protected:
  void SetUp() override {
    const formgen::FormLayout layout = formgen::StandardLayout(kSurveyLayout);
    const formgen::Page blank = formgen::RenderForm(layout, {.dpi = kDpi});
    WriteBytes(window.folders.Profiles + "survey.bsp",
               formgen::ProfileXml(blank.truth, "survey", "blank.tif", true));
    WriteBytes(
        window.folders.Profiles + "other.bsp",
        formgen::ProfileXml(formgen::RenderForm(formgen::StandardLayout(2), {.dpi = kDpi}).truth,
                            "other", "blank.tif", false));
    window.profiles = LoadAllProfiles(window.folders.Profiles, window.profileLog, fake.StatusBar1);
    ASSERT_EQ(window.profiles.ProfileCount, 2);
    formgen::RenderOptions options;
    options.dpi = kDpi;
    options.filled = kFilled;
    options.shiftX = 5;
    options.shiftY = -4;
    const formgen::Page page = formgen::RenderForm(layout, options);
    std::string reason;
    ASSERT_TRUE(formgen::SavePage(page.bitmap.get(), Out("lost.tif"), &reason)) << reason;
    const std::int32_t survey = ProfileIndexOf(window.profiles, "survey");
    ASSERT_GE(survey, 0);
    PutForm("done", "survey",
            reviewtest::MarksFor(ProfileAt(static_cast<std::size_t>(survey)), {0}));
  }

  void Choose(const std::string& profile) {
    ASSERT_TRUE(fake.cboProfiles.SelectText(profile));
    OnProfileChosen(window);
  }

  std::set<int> MarkedEntries() const { return fakes::MarkedEntries(fake.lvwSettings); }

  const std::set<int> kFilled = {0, 6, 13, 30};
};

TEST_F(UnreadPage, IsReadAgainstTheProfileChosenAndSavedAsAResult) {
  ClickReview();
  ASSERT_THAT(fake.lvwReview.Keys(), ElementsAre("/lost.tif", "done"));
  const auto before = Files();

  OnReviewItemSelected(window, "/lost.tif");
  EXPECT_EQ(fake.ImgEdit1.page.width, 1700);
  EXPECT_TRUE(fake.cboProfiles.enabled);
  EXPECT_EQ(fake.cboProfiles.SelectedText(), "");
  EXPECT_EQ(fake.lvwSettings.ItemCount(), 0);
  EXPECT_FALSE(fake.MainToolbar.ButtonEnabled("Okay"));

  // Read against the wrong profile first, then the right one: nothing is
  // written until the save.
  Choose("other");
  Choose("survey");
  EXPECT_EQ(MarkedEntries(), kFilled);
  EXPECT_TRUE(window.state.FormDirty);
  EXPECT_TRUE(fake.MainToolbar.ButtonEnabled("Okay"));
  EXPECT_EQ(Files(), before);

  OnOkayCommand(window);
  ASSERT_TRUE(RegularFileExists(Out("lost.xml")));
  pugi::xml_document saved;
  ASSERT_TRUE(saved.load_file(Out("lost.xml").c_str()));
  const pugi::xml_node root = saved.first_child();
  EXPECT_STREQ(root.attribute("Profile").value(), "survey");
  EXPECT_STREQ(root.attribute("Image").value(), "lost.tif");
  EXPECT_STREQ(root.attribute("Reviewed").value(), "1");
  EXPECT_FALSE(window.state.FormDirty);
  EXPECT_TRUE(RegularFileExists(Out("lost.tif")));
  // Its item is the result's now, ticked, in the same place.
  EXPECT_THAT(fake.lvwReview.Keys(), ElementsAre("lost", "done"));
  EXPECT_TRUE(fake.lvwReview.ItemChecked("lost"));
  EXPECT_EQ(fake.lvwReview.SubItemText("lost", 3), root.attribute("Flags").value());
  EXPECT_EQ(fake.StatusBar1.Panel("File"), "Reviewed: 1 of 2");

  // And it is finished as any form is.
  OnAcceptFormCommand(window);
  EXPECT_TRUE(RegularFileExists(Final("lost.tif")));
  EXPECT_TRUE(RegularFileExists(Final("lost.xml")));
}

TEST_F(UnreadPage, AReadingNotSavedLeavesThePageAsItWas) {
  ClickReview();
  const auto before = Files();
  OnReviewItemSelected(window, "/lost.tif");
  Choose("survey");
  fake.MsgBox.Answer(PromptAnswer::No);
  OnReviewItemSelected(window, "done");
  EXPECT_EQ(fake.MsgBox.LastText(), "Save changes to Form \"lost.xml\"?");
  EXPECT_EQ(Files(), before);
  ClickReview();
  ClickReview();
  EXPECT_EQ(fake.lvwReview.SubItemText("/lost.tif", 3), "not read");
}

// A stray page read by hand and rejected without a save goes to
// ProcessReject alone: it has no result to take along.
TEST_F(UnreadPage, RejectedUnsavedItMovesAlone) {
  ClickReview();
  OnReviewItemSelected(window, "/lost.tif");
  Choose("survey");
  OnRejectFormCommand(window);
  EXPECT_TRUE(RegularFileExists(Reject("lost.tif")));
  EXPECT_FALSE(RegularFileExists(Out("lost.tif")));
  EXPECT_FALSE(RegularFileExists(Reject("lost.xml")));
  EXPECT_THAT(fake.lvwReview.Keys(), ElementsAre("done"));
  // The form that took its place opens.
  EXPECT_EQ(window.state.ReviewFileName, "done.xml");
}

}  // namespace
}  // namespace markwise
