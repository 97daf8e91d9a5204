// The fakes stand in for the window in every app test, so what they promise is
// checked here once.
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/fakes/fake_screen.h"
#include "decode/freeimage_bitmap.h"
#include "engine/scratch_folder.h"

namespace markwise::fakes {
namespace {

using ::testing::ElementsAre;

// All fakes of one screen write to one transcript, so order across controls shows; a keyed part
// joins its name without a dot, as "StatusBar1[File]=...".
TEST(FakeScreen, RecordsCallsAcrossControlsInOrder) {
  FakeScreen fake;
  Screen& screen = fake.screen;
  screen.ImgEdit1.SetZoom(100);
  screen.StatusBar1.SetPanelText("File", "Profiles:5, Active:2");
  screen.lvwSettings.Clear();
  screen.cboProfiles.SetEnabled(false);
  EXPECT_THAT(fake.transcript.Lines(),
              ElementsAre("ImgEdit1.Zoom=100", "StatusBar1[File]=Profiles:5, Active:2",
                          "lvwSettings.Clear", "cboProfiles.Enabled=false"));
  // The fake keeps the text as well as recording it.
  EXPECT_EQ(fake.StatusBar1.Panel("File"), "Profiles:5, Active:2");
}

// The constructor sets fields directly rather than through the recording setters, so the
// transcript starts empty.
TEST(FakeScreen, StartsAsTheWindowIsLaidOut) {
  FakeScreen fake;
  EXPECT_FALSE(fake.chkActive.Enabled());
  EXPECT_FALSE(fake.cboProfiles.Visible());
  EXPECT_FALSE(fake.cboProfiles.Enabled());
  EXPECT_FALSE(fake.lvwReview.Visible());
  // The constructor leaves the strip alone, so it keeps the fake's default visible=true.
  EXPECT_TRUE(fake.ImgThumbnail1.Visible());
  EXPECT_EQ(fake.lvwReview.ColumnCount(), 3);
  EXPECT_EQ(fake.lvwSettings.ColumnCount(), 1);
  EXPECT_TRUE(fake.transcript.Lines().empty());
}

// "Elapsed" is not one of the four keys ("ElapsedTime" is); EXPECT_NONFATAL_FAILURE catches the
// ADD_FAILURE and matches its text.
TEST(FakeStatusBar, AnUnknownPanelFailsTheTest) {
  FakeStatusBar status;
  EXPECT_NONFATAL_FAILURE(status.SetPanelText("Elapsed", "3 Files"), "no panel");
}

// Script No then Yes: the YesNo box takes No, the Ok box takes nothing and answers Ok, so the
// YesNoCancel box gets Yes; asked keeps all three boxes.
TEST(FakePrompt, QuestionsTakeScriptedAnswersAndOkBoxesDoNot) {
  FakePrompt prompt;
  prompt.Answer(PromptAnswer::No).Answer(PromptAnswer::Yes);
  EXPECT_EQ(prompt.Ask("Delete Profile /p/a.bsp", "", PromptButtons::YesNo), PromptAnswer::No);
  EXPECT_EQ(prompt.Ask("No Profiles to match images against!", "", PromptButtons::Ok),
            PromptAnswer::Ok);
  EXPECT_EQ(prompt.Ask("Save changes to Form \"a.xml\"?", "", PromptButtons::YesNoCancel),
            PromptAnswer::Yes);
  EXPECT_EQ(prompt.LastText(), "Save changes to Form \"a.xml\"?");
  EXPECT_EQ(prompt.asked.size(), 3u);
}

TEST(FakePrompt, AQuestionWithoutAnAnswerFailsAndCancels) {
  FakePrompt prompt;
  // Starts as Yes so the check shows Ask really returned the Cancel fallback.
  PromptAnswer answer = PromptAnswer::Yes;
  EXPECT_NONFATAL_FAILURE(answer = prompt.Ask("Save?", "", PromptButtons::YesNoCancel),
                          "no answer scripted");
  EXPECT_EQ(answer, PromptAnswer::Cancel);
}

TEST(FakePrompt, AnAnswerTheBoxDoesNotOfferFails) {
  FakePrompt prompt;
  // Only a YesNoCancel box offers Cancel, so on a YesNo box it fails and the fallback No is
  // returned.
  prompt.Answer(PromptAnswer::Cancel);
  PromptAnswer answer = PromptAnswer::Yes;
  EXPECT_NONFATAL_FAILURE(answer = prompt.Ask("Delete?", "", PromptButtons::YesNo), "not offered");
  EXPECT_EQ(answer, PromptAnswer::No);
}

// The fake is destroyed at the end of the block inside the macro, where its destructor reports the
// one unused answer.
TEST(FakePrompt, AnswersLeftOverFailTheTest) {
  EXPECT_NONFATAL_FAILURE(
      {
        FakePrompt prompt;
        prompt.Answer(PromptAnswer::Yes);
      },
      "1 answers unused");
}

// Expects the scripted choice and cancel used in order: the save returns the chosen path, the open
// returns nullopt, and each dialog is recorded with its options.
TEST(FakeFileDialogs, AnswersFromTheScriptInOrder) {
  FakeFileDialogs dialogs("CommonDialog1");
  dialogs.Choose("/w/Profiles/Survey.Bsp").Cancel();
  EXPECT_EQ(dialogs.SaveFile({"/w/Profiles/", "New.Bsp", "Markwise Profiles (*.Bsp)|*.Bsp"}),
            "/w/Profiles/Survey.Bsp");
  EXPECT_EQ(dialogs.OpenFile({"/w/ProfileImages/", "", "Image Files (*.Tif)|*.Tif", true}),
            std::nullopt);
  EXPECT_THAT(dialogs.transcript().Lines(),
              ElementsAre("CommonDialog1.SaveFile(/w/Profiles/, New.Bsp, Markwise Profiles "
                          "(*.Bsp)|*.Bsp)",
                          "CommonDialog1.OpenFile(/w/ProfileImages/, , Image Files "
                          "(*.Tif)|*.Tif, must exist)"));
  ASSERT_EQ(dialogs.shown.size(), 2u);
  // shown keeps each dialog's options; the open dialog asked for an existing file.
  EXPECT_TRUE(dialogs.shown[1].options.mustExist);
}

// A 1001-wide page: at 50% the width 500.5 rounds to 500 and at 150% 1501.5 rounds to 1502, both
// to the even neighbour; the height expected stays 1400.
TEST(FakePageView, ShownWidthFollowsTheZoomRoundedHalfToEven) {
  FakePageView view;
  view.pageSizes["/w/a.tif"] = {1001, 1400};
  view.ShowFile("/w/a.tif");
  EXPECT_EQ(view.ShownWidth(), 1001);
  view.SetZoom(50);
  EXPECT_EQ(view.ShownWidth(), 500);  // 500.5
  view.SetZoom(150);
  EXPECT_EQ(view.ShownWidth(), 1502);  // 1501.5
  EXPECT_EQ(view.ImageHeight(), 1400);
}

// Pages written in a test show with their real size, strips with their real pages.
class FakesReadImageFiles : public ::testing::Test {
 protected:
  void SetUp() override { InitialiseImageLibrary(); }
  std::string WritePage(const char* name, int width, int height) {
    const std::string path = (folder / name).string();
    // A 1-bit page of the given size, saved as Group 4 TIFF so the fakes read its real size.
    const FiBitmap page(FreeImage_Allocate(width, height, 1));
    EXPECT_TRUE(SaveGroup4Tiff(page.get(), path));
    return path;
  }
  // A folder of its own: CTest runs the cases of this fixture side by side.
  ScratchFolder scratch;
  // Declared after scratch, so it is initialised once the scratch folder exists.
  std::filesystem::path folder = scratch.path();
};

TEST_F(FakesReadImageFiles, APageShowsWithItsSize) {
  FakePageView view;
  view.ShowFile(WritePage("page.tif", 120, 70));
  EXPECT_EQ(view.ImageHeight(), 70);
  EXPECT_EQ(view.ShownWidth(), 120);
  // A file that is not there shows with height 0.
  view.ShowFile((folder / "missing.tif").string());
  EXPECT_EQ(view.ImageHeight(), 0);
}

TEST_F(FakesReadImageFiles, AStripHasAThumbnailPerPage) {
  const std::string path = (folder / "strip.tif").string();
  // create_new TRUE and read_only FALSE make a new writable TIFF; the two appended 40x60 pages are
  // written when it closes.
  FIMULTIBITMAP* strip = FreeImage_OpenMultiBitmap(FIF_TIFF, path.c_str(), TRUE, FALSE);
  ASSERT_NE(strip, nullptr);
  for (int i = 0; i < 2; ++i) {
    const FiBitmap page(FreeImage_Allocate(40, 60, 1));
    FreeImage_AppendPage(strip, page.get());
  }
  FreeImage_CloseMultiBitmap(strip);
  // No pagesPerFile entry, so the count comes from the file itself.
  FakeThumbnailStrip thumbnails;
  thumbnails.StripFile(path);
  EXPECT_EQ(thumbnails.ThumbCount(), 2);
}

// The expected zooms imply an 800 by 600 window: 800/1600 is 50% and 600/2400 is 25%. With nothing
// shown, FitTo leaves the zoom as it was.
TEST(FakePageView, FitsIntoItsWindow) {
  FakePageView view;
  view.pageSizes["/w/a.tif"] = {1600, 2400};
  view.ShowFile("/w/a.tif");
  view.FitTo(FitMode::PageWidth);
  EXPECT_DOUBLE_EQ(view.Zoom(), 50);  // 800 / 1600
  view.FitTo(FitMode::WholePage);
  EXPECT_DOUBLE_EQ(view.Zoom(), 25);  // 600 / 2400
  view.ClearView();
  view.FitTo(FitMode::PageWidth);  // nothing to fit
  EXPECT_DOUBLE_EQ(view.Zoom(), 25);
}

// Each mark takes the tool selected when it is drawn and the group started last; deleting a
// selected group's marks empties it, deleting a group removes it.
TEST(FakePageView, KeepsMarksByGroupInTheStyleOfTheTool) {
  FakePageView view;
  view.SelectTool(MarkTool::MarkedCircle);
  view.StartGroup("0");
  view.DrawMark(10, 20, 30, 30);
  view.SelectTool(MarkTool::UnmarkedCircle);
  view.StartGroup("1");
  view.DrawMark(50, 20, 30, 30);
  EXPECT_THAT(view.MarksIn("0"), ElementsAre(FakeMark{10, 20, 30, 30, MarkTool::MarkedCircle}));
  EXPECT_THAT(view.MarksIn("1"), ElementsAre(FakeMark{50, 20, 30, 30, MarkTool::UnmarkedCircle}));
  view.SelectGroup("0");
  view.DeleteSelectedMarks();
  EXPECT_TRUE(view.MarksIn("0").empty());
  view.DeleteGroup("1");
  EXPECT_FALSE(view.HasGroup("1"));
  EXPECT_EQ(view.MarkCount(), 0);
}

// Expects positions 1-based with a new item at 1 pushing "b" down, a taken key refused, a subitem
// past the last column ignored, 0 from FindItem for a missing key, the selection cleared when its
// item goes, and subitems of a removed column read empty.
TEST(FakeKeyedList, KeepsItemsByPositionAndKey) {
  FakeKeyedList list("lvwReview");
  list.columns = {{"Image Name", 1400}, {"Cnf", 600}};
  EXPECT_TRUE(list.AddItem(1, "b", "b.xml"));
  EXPECT_TRUE(list.AddItem(1, "a", "a.xml"));
  EXPECT_FALSE(list.AddItem(3, "a", "a.XML"));  // the key is taken
  list.SetSubItemText("a", 2, "87");
  list.SetSubItemText("a", 3, "ignored");  // no third column
  list.SetItemChecked("a", true);
  EXPECT_THAT(list.Keys(), ElementsAre("a", "b"));
  EXPECT_THAT(list.ColumnTexts(2), ElementsAre("87", ""));
  EXPECT_EQ(list.SubItemText("a", 3), "");
  EXPECT_TRUE(list.ItemChecked("a"));
  EXPECT_EQ(list.FindItem("b"), 2);
  EXPECT_EQ(list.FindItem("c"), 0);
  list.SelectItem("b");
  list.RemoveItem("b");
  EXPECT_EQ(list.SelectedKey(), "");
  list.RemoveColumn(2);
  EXPECT_EQ(list.SubItemText("a", 2), "");
}

TEST(FakeKeyedList, APositionOutsideTheListFailsTheTest) {
  FakeKeyedList list;
  // Position 2 in an empty list is outside it.
  EXPECT_NONFATAL_FAILURE(list.AddItem(2, "OMR1", "Q1"), "outside");
}

TEST(FakeToolBar, AMisspeltKeyFailsTheTest) {
  FakeToolBar bar("MainToolbar");
  bar.AddButton("AcceptForm", "Accept Form (Move to Final Folder)", ButtonStyle::Normal);
  // "AcceptFrom" is misspelt; the setter's lookup fails the test with "no button".
  EXPECT_NONFATAL_FAILURE(bar.SetButtonVisible("AcceptFrom", false), "no button");
}

TEST(FakeToolBar, AClickOnADisabledButtonDoesNotReachTheWindow) {
  FakeToolBar bar("CfgToolBar");
  bar.AddButton("Select", "Select/Move/Modify OMR CheckBox", ButtonStyle::Normal);
  EXPECT_TRUE(bar.Click("Select"));
  bar.SetEnabled(false);
  // Usable needs the bar enabled too, so the click no longer reaches the handler.
  EXPECT_FALSE(bar.Click("Select"));
}

TEST(FakeThumbnailStrip, CaptionsNumberTheThumbnails) {
  FakeThumbnailStrip strip;
  // Three pages scripted for a file that need not exist.
  strip.pagesPerFile["/w/Profiles/Markwise_Profiles.tif"] = 3;
  strip.StripFile("/w/Profiles/Markwise_Profiles.tif");
  strip.ThumbCaption("Profile # of *");
  EXPECT_EQ(strip.ThumbCount(), 3);
  EXPECT_EQ(strip.CaptionOf(2), "Profile 2 of 3");
}

// Expects Post to run at the next round and PostAtRound(3) only at the third; rounds counts the
// calls.
TEST(FakeEventPump, RunsWhatWasPostedForEachRound) {
  FakeEventPump pump;
  std::vector<int> seen;
  pump.Post([&] { seen.push_back(1); });
  pump.PostAtRound(3, [&] { seen.push_back(3); });
  pump.ProcessPendingEvents();
  pump.ProcessPendingEvents();
  EXPECT_THAT(seen, ElementsAre(1));
  pump.ProcessPendingEvents();
  EXPECT_THAT(seen, ElementsAre(1, 3));
  EXPECT_EQ(pump.rounds, 3);
}

}  // namespace
}  // namespace markwise::fakes
