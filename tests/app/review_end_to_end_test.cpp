// Pages drawn by the form generator go through the process run, then through
// the whole review on the app layer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/finish_form.h"
#include "app/form_commands.h"
#include "app/process_run.h"
#include "app/profile_selector.h"
#include "app/profile_store.h"
#include "app/review_fixture.h"
#include "app/review_list.h"
#include "engine/analysis/form_classification.h"
#include "engine/analysis/mark_reading.h"
#include "engine/analysis/numeric.h"
#include "engine/analysis/shift_refinement.h"
#include "engine/pipeline/page_loading.h"
#include "engine/storage/file_moves.h"
#include "engine/storage/folder_listing.h"
#include "formgen/form_generator.h"

namespace markwise {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

constexpr int kDpi = 200;

class ReviewEndToEnd : public reviewtest::ReviewTest {
 protected:
  void SetUp() override {
    WriteProfile("survey", formgen::StandardLayout(1));
    WriteProfile("exam", formgen::StandardLayout(2));
    window.profiles = LoadAllProfiles(window.folders.Profiles, window.profileLog, fake.StatusBar1);
    window.state.ProfileCount = window.profiles.ProfileCount;
    window.state.ActiveProfileCount = window.profiles.ActiveProfileCount;
    ASSERT_EQ(window.profiles.ProfileCount, 2);
  }

  // A profile of the layout's blank form, as the profile store writes one.
  void WriteProfile(const std::string& name, const formgen::FormLayout& layout) {
    formgen::RenderOptions blank;
    blank.dpi = kDpi;
    const formgen::Page page = formgen::RenderForm(layout, blank);
    std::string text = "<Markwise Profile=\"" + name + "\" Image=\"blank.tif\" DPI_X=\"" +
                       std::to_string(kDpi) + "\" DPI_Y=\"" + std::to_string(kDpi) +
                       "\" Active=\"1\"><OMRs Count=\"" +
                       std::to_string(page.truth.bubbles.size()) + "\">";
    int id = 0;
    for (const formgen::TruthBubble& bubble : page.truth.bubbles) {
      text += "<OMR ID=\"" + std::to_string(++id) + "\" L=\"" + std::to_string(bubble.x) +
              "\" T=\"" + std::to_string(bubble.y) + "\" R=\"" +
              std::to_string(static_cast<int>(RoundHalfEven(bubble.radius))) +
              "\" B=\"0\" Name=\"" + bubble.name + "\"/>";
    }
    WriteBytes(window.folders.Profiles + name + ".bsp", text + "</OMRs></Markwise>");
  }

  // A filled-in page dropped into ProcessIn, fed turned `turn` degrees
  // counter-clockwise when given.
  void DropPage(const std::string& name, int layout, std::set<int> filled, int shiftX, int shiftY,
                int turn = 0) {
    formgen::RenderOptions options;
    options.dpi = kDpi;
    options.warp.turn = turn;
    options.filled = std::move(filled);
    options.shiftX = shiftX;
    options.shiftY = shiftY;
    const formgen::Page page = formgen::RenderForm(formgen::StandardLayout(layout), options);
    std::string reason;
    ASSERT_TRUE(formgen::SavePage(page.bitmap.get(), In(name), &reason)) << reason;
  }

  std::set<int> MarkedEntries() const { return fakes::MarkedEntries(fake.lvwSettings); }

  void Toggle(int k) {
    fake.lvwSettings.SelectItem("OMR" + std::to_string(k));
    ToggleMark(window);
  }

  pugi::xml_node LoadedRoot(const std::string& path) {
    EXPECT_TRUE(loaded.load_file(path.c_str())) << path;
    return loaded.first_child();
  }
  pugi::xml_document loaded;

  std::string ProfileNamedIn(const std::string& path) const {
    pugi::xml_document document;
    EXPECT_TRUE(document.load_file(path.c_str()));
    return document.first_child().attribute("Profile").value();
  }
};

// A page fed turned is shown upright in review, with its marks where its
// bubbles are, from its first opening; shown from memory, a PNG page needs
// no display copy.
TEST_F(ReviewEndToEnd, APageFedTurnedIsShownUprightWithItsMarks) {
  for (const std::string name : {"turned-tif", "turned-png"}) {
    SCOPED_TRACE(name);
    const std::string file = name + (name.ends_with("png") ? ".png" : ".tif");
    DropPage(file, 1, {0, 7, 41}, 0, 0, 90);
    settings.ProcessSingle = false;
    ASSERT_EQ(RunProcess(window, WindowRunHooks(window)).outcome, RunOutcome::Finished);
    ASSERT_FALSE(LoadedRoot(Out(name + ".xml")).attribute("Rotation").empty());
    window.matches.clear();

    ClickReview();
    OnReviewItemSelected(window, name);

    const formgen::Page upright = formgen::RenderForm(formgen::StandardLayout(1), {.dpi = kDpi});
    EXPECT_EQ(fake.ImgEdit1.page.width, static_cast<int>(FreeImage_GetWidth(upright.bitmap.get())));
    EXPECT_EQ(fake.ImgEdit1.page.height,
              static_cast<int>(FreeImage_GetHeight(upright.bitmap.get())));
    EXPECT_EQ(MarkedEntries(), (std::set<int>{0, 7, 41}));
    EXPECT_EQ(fake.StatusBar1.Panel("ElapsedTime"), "Checked:3 of 60");
    EXPECT_THAT(ListNormalFiles(window.folders.Temp), IsEmpty());
  }
}

TEST_F(ReviewEndToEnd, ProcessedPagesAreReviewedToTheEnd) {
  DropPage("one.tif", 1, {0, 5, 9, 22, 59}, 4, -3);
  DropPage("two.png", 1, {1, 2}, -2, 2);
  DropPage("three.tif", 2, {0, 13, 85}, 0, 0);
  // The same run that markwise-cli process makes.
  settings.ProcessSingle = false;
  const RunSummary run = RunProcess(window, WindowRunHooks(window));
  ASSERT_EQ(run.outcome, RunOutcome::Finished);
  for (const char* page : {"one", "two", "three"}) {
    ASSERT_TRUE(RegularFileExists(Out(std::string(page) + ".xml"))) << page;
  }
  window.matches.clear();  // as after a restart: no classification since

  ClickReview();
  EXPECT_THAT(fake.lvwReview.Keys(), UnorderedElementsAre("one", "two", "three"));
  EXPECT_EQ(fake.StatusBar1.Panel("File"), "Reviewed: 0 of 3");
  EXPECT_THAT(fake.cboProfiles.items, UnorderedElementsAre("survey", "exam"));

  // Open, correct two marks and save.
  OnReviewItemSelected(window, "one");
  EXPECT_EQ(fake.cboProfiles.SelectedText(), "survey");
  EXPECT_EQ(fake.lvwSettings.ItemCount(), 60);
  EXPECT_EQ(MarkedEntries(), (std::set<int>{0, 5, 9, 22, 59}));
  EXPECT_EQ(fake.StatusBar1.Panel("ElapsedTime"), "Checked:5 of 60");
  Toggle(5);
  Toggle(30);
  OnOkayCommand(window);
  pugi::xml_document saved;
  ASSERT_TRUE(saved.load_file(Out("one.xml").c_str()));
  const MarkStateTable states = MarkStates(saved.first_child());
  EXPECT_STREQ(saved.first_child().attribute("Reviewed").value(), "1");
  EXPECT_EQ(states.at("Q2A"), "0");
  EXPECT_EQ(states.at("Q8C"), "1");
  EXPECT_TRUE(fake.lvwReview.ItemChecked("one"));
  EXPECT_EQ(fake.StatusBar1.Panel("File"), "Reviewed: 1 of 3");

  // Read against the other profile and back, then accept.
  fake.cboProfiles.SelectText("exam");
  OnProfileChosen(window);
  EXPECT_EQ(ProfileNamedIn(Out("one.xml")), "exam");
  EXPECT_EQ(fake.lvwSettings.ItemCount(), 120);
  fake.cboProfiles.SelectText("survey");
  OnProfileChosen(window);
  EXPECT_EQ(ProfileNamedIn(Out("one.xml")), "survey");
  // Read again without a classification since the start: zero shifts, as for
  // any profile never classified, still finding the five filled bubbles of a
  // page fed a few pixels off.
  EXPECT_EQ(MarkedEntries(), (std::set<int>{0, 5, 9, 22, 59}));
  Toggle(9);
  fake.MsgBox.Answer(PromptAnswer::Yes);
  OnAcceptFormCommand(window);
  EXPECT_THAT(fake.MsgBox.Texts(), ElementsAre("Save changes to Form \"one.xml\"?"));
  EXPECT_EQ(MarkStates(LoadedRoot(Final("one.xml"))).at("Q3B"), "0");
  EXPECT_TRUE(std::filesystem::exists(Final("one.tif")));
  EXPECT_TRUE(std::filesystem::exists(Final("one.xml")));
  EXPECT_EQ(fake.StatusBar1.Panel("File"), "Reviewed: 0 of 2");

  // The PNG page opens through its TIFF copy, and is rejected.
  OnReviewItemSelected(window, "two");
  EXPECT_EQ(fake.ImgEdit1.shownFile, window.folders.Temp + "temp.tif");
  EXPECT_EQ(MarkedEntries(), (std::set<int>{1, 2}));
  OnRejectFormCommand(window);
  EXPECT_TRUE(std::filesystem::exists(Reject("two.png")));
  EXPECT_TRUE(std::filesystem::exists(Reject("two.xml")));

  OnReviewItemSelected(window, "three");
  EXPECT_EQ(fake.cboProfiles.SelectedText(), "exam");
  EXPECT_EQ(MarkedEntries(), (std::set<int>{0, 13, 85}));
  EXPECT_THAT(fake.lvwReview.Keys(), ElementsAre("three"));
  EXPECT_EQ(fake.StatusBar1.Panel("File"), "Reviewed: 0 of 1");
}

}  // namespace
}  // namespace markwise
