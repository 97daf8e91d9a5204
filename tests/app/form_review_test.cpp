/*
 * Exercises the form review flow through a window of fakes: each test writes pages and result
 * files with PutForm, PutPage or PutResult, enters review mode, opens a form with
 * OpenFormForReview or OnReviewItemSelected, then checks the settings list, the marks drawn on the
 * image control, the status bar, the toolbar and the files on disk. The FormReviewTest fixture
 * loads a profile "P" whose list shows 40 bubbles, and its helpers predict each bubble's drawn
 * square and count drawn marks by style. Prompt answers are queued on fake.MsgBox before the call
 * that asks, so the order of Answer and the opening call matters. MissingProfileTest adds a form
 * naming a profile that is never loaded, plus a plain second form, and enters review in its own
 * SetUp.
 */
#include "app/form_review.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/form_commands.h"
#include "app/form_save.h"
#include "app/main_commands.h"
#include "app/profile_selector.h"
#include "app/review_fixture.h"
#include "app/review_list.h"

namespace markwise {
namespace {

using fakes::FakeMark;
using reviewtest::GridProfile;
using reviewtest::MarksFor;
using reviewtest::PutPage;
using reviewtest::ResultText;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Bubble indices stored as checked; all lie in 0..39, so every form built from them reports
// "Checked:7 of 40" when nothing is skipped.
const std::set<int> kSeven = {0, 3, 8, 11, 19, 25, 39};
// Compared whole against the prompt text, so the \r\n and every word must match what the review
// code asks.
constexpr const char* kChangedQuestion =
    "The profile has changed. Re-evaluate using the new profile?\r\nSelecting No would keep the "
    "same profile but skip the modified fields.";

// Fixture for the review tests, built on the shared review fixture that provides window, fake,
// folders and the file helpers.
class FormReviewTest : public reviewtest::ReviewTest {
 protected:
  // Every test starts with the single profile "P"; tests that need another layout empty
  // window.profiles and add their own.
  void SetUp() override { AddProfile(GridProfile("P", 40, 200)); }

  // Switches the window into review mode and checks that it took, before any form is opened.
  void EnterReview() {
    // Goes through the same click as the operator, so review mode is entered by the command
    // handling rather than by setting the flag.
    ClickReview();
    // An ASSERT inside a helper leaves only the helper, so a test calling this still runs on if
    // review mode was not entered.
    ASSERT_TRUE(window.state.ReviewMode);
    // Drops everything recorded while entering review, so transcript lines read later (toolbar
    // states, Zoom and FitTo calls) come only from the opening under test.
    fake.transcript.Clear();
  }

  // Bubble k's square on a 400-pixel page read with shift (1, -1) at zoom 100.
  static FakeMark SquareOf(int k, MarkTool style) {
    // k % 5 picks the column and k / 5 the row, with bubbles 40 pixels apart; the 20-pixel square
    // starts 10 before the centre, e.g. k = 7 gives left 40 + 80 + 1 - 10 = 111.
    const int left = 40 + (k % 5) * 40 + 1 - 10;
    // Same rule down the page: k = 7 is in row 1, so top = 40 + 40 + 1 - 10 = 71.
    const int top = 40 + (k / 5) * 40 + 1 - 10;
    return {left, top, 20, 20, style};
  }

  // Counts marks of one style over every group on the image control, so a bubble drawn twice or a
  // stray group would change the total.
  int MarksInStyle(MarkTool style) const {
    int count = 0;
    for (const auto& [group, marks] : fake.ImgEdit1.groups) {
      for (const FakeMark& mark : marks) count += mark.style == style ? 1 : 0;
    }
    return count;
  }
};

// One profile bubble becomes one list entry keyed "OMR<k>" at position k + 1, and one group named
// "<k>" holds exactly one square in the style of its stored state.
TEST_F(FormReviewTest, OpensAFormWithEveryBubbleDrawnAndListed) {
  PutForm("a", "P", MarksFor(ProfileAt(0), kSeven));
  EnterReview();
  OpenFormForReview(window, "a");

  EXPECT_EQ(window.state.ReviewFileName, "a.xml");
  EXPECT_EQ(fake.ImgEdit1.shownFile, Out("a.tif"));
  EXPECT_EQ(fake.ImgEdit1.zoom, 100);
  // The 40 list entries match the 40 bubbles of "P"; 7 circles are drawn marked and 33 unmarked.
  EXPECT_EQ(fake.lvwSettings.ItemCount(), 40);
  EXPECT_EQ(MarksInStyle(MarkTool::MarkedCircle), 7);
  EXPECT_EQ(MarksInStyle(MarkTool::UnmarkedCircle), 33);
  for (int k = 0; k < 40; ++k) {
    const bool marked = kSeven.contains(k);
    const std::string key = "OMR" + std::to_string(k);
    EXPECT_EQ(fake.lvwSettings.ItemKey(k + 1), key);
    EXPECT_EQ(fake.lvwSettings.SubItemText(key, 2), marked ? "1" : "0");
    EXPECT_THAT(
        fake.ImgEdit1.MarksIn(std::to_string(k)),
        ElementsAre(SquareOf(k, marked ? MarkTool::MarkedCircle : MarkTool::UnmarkedCircle)));
  }
  EXPECT_EQ(fake.StatusBar1.Panel("ElapsedTime"), "Checked:7 of 40");
  EXPECT_EQ(fake.StatusBar1.Panel("Message"), "Image [a.tif], Profile [P]");
  EXPECT_EQ(fake.cboProfiles.SelectedText(), "P");
  EXPECT_TRUE(fake.cboProfiles.enabled);
  // A form that opened normally leaves the profile selector usable and unguarded, pointing at the
  // form's profile.
  EXPECT_FALSE(window.review.ProfileComboGuard);
  EXPECT_EQ(window.review.ProfileIndex, 0);
  // The first entry is selected on both sides, the group on the page and the key in the list, and
  // is scrolled into view.
  EXPECT_EQ(fake.ImgEdit1.selectedGroup, "0");
  EXPECT_EQ(fake.lvwSettings.selectedKey, "OMR0");
  EXPECT_EQ(fake.lvwSettings.lastEnsuredVisible, "OMR0");
  // Opening leaves the image control in its select tool, so a later click selects a mark rather
  // than drawing one.
  EXPECT_EQ(fake.ImgEdit1.tool, MarkTool::Select);
  EXPECT_TRUE(window.state.Editor.SelectMode);
  EXPECT_EQ(fake.lvwSettings.columns,
            (std::vector<fakes::FakeColumn>{{"OMR Name", 1200}, {"Val", 400}}));
  for (const char* key : {"Okay", "AcceptForm", "RejectForm", "ZoomIn", "FitPage"}) {
    EXPECT_TRUE(fake.MainToolbar.Usable(key)) << key;
  }
}

// The Okay button is made visible and disabled before the form loads and enabled only once loading
// has finished, so no command can act on a half-opened form.
TEST_F(FormReviewTest, TheFormCommandsAreShownDisabledWhileTheFormOpens) {
  PutForm("a", "P", MarksFor(ProfileAt(0), kSeven));
  EnterReview();
  OpenFormForReview(window, "a");
  // Only opening steps are in the transcript because EnterReview cleared it.
  const auto lines = fake.LinesOf("MainToolbar[Okay]");
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "MainToolbar[Okay].Visible=true");
  EXPECT_EQ(lines[1], "MainToolbar[Okay].Enabled=false");
  EXPECT_EQ(lines.back(), "MainToolbar[Okay].Enabled=true");
}

// Bubble 12's stored name no longer matches the profile, which triggers the changed-profile
// question; No keeps the profile and leaves that bubble out.
TEST_F(FormReviewTest, ARenamedBubbleAnsweredNoIsSkippedAndTheKeysKeepTheProfileIndex) {
  std::vector<reviewtest::Mark> marks = MarksFor(ProfileAt(0), kSeven);
  marks[12].name = "Old12";
  PutForm("a", "P", marks);
  EnterReview();
  fake.MsgBox.Answer(PromptAnswer::No);
  OpenFormForReview(window, "a");

  EXPECT_THAT(fake.MsgBox.Texts(), ElementsAre(kChangedQuestion));
  EXPECT_EQ(fake.lvwSettings.ItemCount(), 39);
  // Keys keep the profile index, not the list position: with bubble 12 gone, position 12 holds
  // OMR11 and position 13 holds OMR13.
  EXPECT_EQ(fake.lvwSettings.ItemKey(12), "OMR11");
  EXPECT_EQ(fake.lvwSettings.ItemKey(13), "OMR13");
  EXPECT_FALSE(fake.ImgEdit1.HasGroup("12"));
  // Bubble 12 is not in kSeven, so all 7 checked marks remain while the total drops to 39 and one
  // skip is counted.
  EXPECT_EQ(fake.StatusBar1.Panel("ElapsedTime"), "Checked:7 of 39 Skip:1");
  EXPECT_TRUE(fake.MainToolbar.Usable("Okay"));
}

// However many bubbles are renamed, the question is asked once per opening and its answer applies
// to all of them.
TEST_F(FormReviewTest, TwoRenamedBubblesAskOnce) {
  std::vector<reviewtest::Mark> marks = MarksFor(ProfileAt(0), kSeven);
  marks[0].name = "Old0";
  marks[5].name = "Old5";
  PutForm("a", "P", marks);
  EnterReview();
  fake.MsgBox.Answer(PromptAnswer::No);
  OpenFormForReview(window, "a");
  EXPECT_EQ(fake.MsgBox.asked.size(), 1u);
  // Bubble 0 was checked and is now skipped along with bubble 5, so 6 of 38 are checked.
  EXPECT_EQ(fake.StatusBar1.Panel("ElapsedTime"), "Checked:6 of 38 Skip:2");
  // The first entry is bubble 1, so its group is the one selected.
  EXPECT_EQ(fake.lvwSettings.selectedKey, "OMR1");
  EXPECT_EQ(fake.ImgEdit1.selectedGroup, "1");
}

// "q2" matches profile bubble Q2 without regard to case, so no question is asked; the appended
// unchecked "Q2" is a second match and is ignored because the first one wins.
TEST_F(FormReviewTest, NamesCompareWithoutRegardToCaseAndTheFirstOfTwoCounts) {
  std::vector<reviewtest::Mark> marks = MarksFor(ProfileAt(0), {});
  marks[2].name = "q2";
  marks[2].checked = true;
  marks.push_back({"Q2", {0, 0}, false});
  PutForm("a", "P", marks);
  EnterReview();
  OpenFormForReview(window, "a");
  EXPECT_TRUE(fake.MsgBox.asked.empty());
  EXPECT_EQ(fake.lvwSettings.SubItemText("OMR2", 2), "1");
}

// Cancel abandons the opening entirely: nothing is listed or drawn, the status message is cleared,
// and Okay stays visible but disabled.
TEST_F(FormReviewTest, CancelAtTheChangedProfileQuestionEmptiesTheView) {
  std::vector<reviewtest::Mark> marks = MarksFor(ProfileAt(0), kSeven);
  marks[20].name = "Old20";
  PutForm("a", "P", marks);
  EnterReview();
  fake.MsgBox.Answer(PromptAnswer::Cancel);
  OpenFormForReview(window, "a");
  EXPECT_EQ(fake.lvwSettings.ItemCount(), 0);
  EXPECT_EQ(fake.ImgEdit1.shownFile, "");
  EXPECT_EQ(fake.ImgEdit1.MarkCount(), 0);
  EXPECT_EQ(fake.StatusBar1.Panel("Message"), "");
  EXPECT_TRUE(fake.MainToolbar.Button("Okay").visible);
  EXPECT_FALSE(fake.MainToolbar.Button("Okay").enabled);
}

// Yes re-reads the page with the current profile and rewrites the result file; the stored form was
// marked reviewed with confidence 55.
TEST_F(FormReviewTest, YesAtTheChangedProfileQuestionReadsThePageAgain) {
  std::vector<reviewtest::Mark> marks = MarksFor(ProfileAt(0), kSeven);
  marks[20].name = "Old20";
  PutForm("a", "P", marks, /*reviewed=*/true, 55);
  EnterReview();
  fake.MsgBox.Answer(PromptAnswer::Yes);
  OpenFormForReview(window, "a");

  pugi::xml_document document;
  const auto root = LoadResultDocument(Out("a.xml"), document);
  ASSERT_TRUE(root) << root.error();
  // A re-read form counts as not yet reviewed, even though the stored file said it was.
  EXPECT_STREQ(root->attribute("Reviewed").value(), "0");
  // The rewritten file has one state per profile bubble, including Q20, which had been stored
  // under the old name.
  EXPECT_EQ(MarkStates(*root).size(), 40u);
  EXPECT_TRUE(MarkStates(*root).contains("Q20"));
  // Before any classification the file's own shifts are used where the names agree.
  EXPECT_EQ(MarkShifts(*root).at("Q3"), (Shift{1, -1}));
  EXPECT_EQ(MarkShifts(*root).at("Q20"), (Shift{0, 0}));
  // The stored confidence carries over into the rewritten file and into the second column of the
  // review list.
  EXPECT_STREQ(root->attribute("Confidence").value(), "55");
  EXPECT_EQ(fake.lvwSettings.ItemCount(), 40);
  EXPECT_THAT(fake.StatusBar1.Panel("ElapsedTime"), ::testing::StartsWith("Checked:"));
  EXPECT_EQ(fake.StatusBar1.Panel("Message"), "Image [a.tif], Profile [P]");
  // The form read again is open as any form: its commands work at once.
  EXPECT_TRUE(window.review.Opened);
  for (const char* key : {"Okay", "AcceptForm", "RejectForm"}) {
    EXPECT_TRUE(fake.MainToolbar.Usable(key)) << key;
  }
  // Re-reading switches off display during processing.
  EXPECT_FALSE(window.settings.DisplayDuringProcess);
  EXPECT_EQ(window.review.session.Marks().size(), 40u);
  EXPECT_EQ(fake.lvwReview.SubItemText("a", 2), "55");
}

// ToggleMark acts on the selected list entry and keeps four views in step: the list value, the
// session mark, the square's style and the checked count.
TEST_F(FormReviewTest, TogglingTwiceLeavesTheMarkAsItWas) {
  PutForm("a", "P", MarksFor(ProfileAt(0), kSeven));
  EnterReview();
  OpenFormForReview(window, "a");
  fake.lvwSettings.SelectItem("OMR3");
  ToggleMark(window);
  EXPECT_EQ(fake.lvwSettings.SubItemText("OMR3", 2), "0");
  EXPECT_FALSE(window.review.session.Named("Q3")->checked);
  EXPECT_THAT(fake.ImgEdit1.MarksIn("3"), ElementsAre(SquareOf(3, MarkTool::UnmarkedCircle)));
  EXPECT_EQ(fake.StatusBar1.Panel("ElapsedTime"), "Checked:6 of 40");
  ToggleMark(window);
  EXPECT_EQ(fake.lvwSettings.SubItemText("OMR3", 2), "1");
  EXPECT_TRUE(window.review.session.Named("Q3")->checked);
  EXPECT_THAT(fake.ImgEdit1.MarksIn("3"), ElementsAre(SquareOf(3, MarkTool::MarkedCircle)));
  EXPECT_EQ(window.review.session.CheckedCount(), 7);
  EXPECT_EQ(fake.StatusBar1.Panel("ElapsedTime"), "Checked:7 of 40");
  // Toggling back to the original state still leaves the form dirty; dirtiness is not cleared by
  // undoing a change.
  EXPECT_TRUE(window.state.FormDirty);
  EXPECT_EQ(fake.ImgEdit1.tool, MarkTool::Select);
}

// A click on a bubble's mark on the page toggles it as a double click on its
// entry does, and the list follows.
TEST_F(FormReviewTest, AClickOnAMarkTogglesItAndTheListFollows) {
  PutForm("a", "P", MarksFor(ProfileAt(0), kSeven));
  EnterReview();
  OpenFormForReview(window, "a");
  ToggleMarkOfGroup(window, "3");
  EXPECT_EQ(fake.lvwSettings.selectedKey, "OMR3");
  EXPECT_EQ(fake.lvwSettings.SubItemText("OMR3", 2), "0");
  EXPECT_THAT(fake.ImgEdit1.MarksIn("3"), ElementsAre(SquareOf(3, MarkTool::UnmarkedCircle)));
  EXPECT_EQ(fake.ImgEdit1.selectedGroup, "3");
  EXPECT_TRUE(window.state.FormDirty);
  ToggleMarkOfGroup(window, "4");
  EXPECT_EQ(fake.lvwSettings.SubItemText("OMR4", 2), "1");
  // Bubble 3 turned off (6) and bubble 4 turned on (7), so the count is back to 7.
  EXPECT_EQ(fake.StatusBar1.Panel("ElapsedTime"), "Checked:7 of 40");

  // A group name that is not a number, or that names no bubble, is ignored without error.
  ToggleMarkOfGroup(window, "not a bubble");
  ToggleMarkOfGroup(window, "99");
  EXPECT_EQ(window.review.session.CheckedCount(), 7);
}

// Forms open fitted to the width until the operator zooms; then at that zoom
// (or fit) for the rest of the session.
TEST_F(FormReviewTest, FormsOpenFittedUntilTheOperatorZooms) {
  PutForm("a", "P", MarksFor(ProfileAt(0), kSeven));
  PutForm("b", "P", MarksFor(ProfileAt(0), kSeven));
  fake.ImgEdit1.viewWidth = 600;
  EnterReview();
  OpenFormForReview(window, "a");
  EXPECT_DOUBLE_EQ(fake.ImgEdit1.zoom, 200);
  EXPECT_FALSE(fake.transcript.Contains("ImgEdit1.Zoom=100"));

  // Any operator zoom becomes the zoom used for every later form in the session.
  OnMainToolbarButton(window, "ZoomOut");
  const double chosen = fake.ImgEdit1.zoom;
  OpenFormForReview(window, "b");
  EXPECT_DOUBLE_EQ(fake.ImgEdit1.zoom, chosen);

  // Choosing fit page makes later openings fit the whole page again rather than keeping a fixed
  // zoom.
  OnMainToolbarButton(window, "FitPage");
  OpenFormForReview(window, "a");
  EXPECT_EQ(fake.LinesOf("ImgEdit1.FitTo").back(), "ImgEdit1.FitTo(WholePage)");
}

// ReadFormAgain replaces the session marks with a fresh reading of the page and clears dirtiness,
// so the earlier toggle of Q1 is lost.
TEST_F(FormReviewTest, ReadingAgainReplacesTheMarksAndDropsTheCorrections) {
  PutForm("a", "P", MarksFor(ProfileAt(0), kSeven));
  EnterReview();
  OpenFormForReview(window, "a");
  fake.lvwSettings.SelectItem("OMR1");
  ToggleMark(window);
  ASSERT_TRUE(ReadFormAgain(window));
  // The page is blank: the reading finds nothing marked, and says that the
  // form does not fit the page.
  EXPECT_FALSE(window.state.FormDirty);
  {
    pugi::xml_document reread;
    ASSERT_TRUE(reread.load_file(Out("a.xml").c_str()));
    // The reading's failure to fit the page is recorded both as the Check value and within the
    // Flags text.
    EXPECT_STREQ(reread.first_child().attribute("Check").value(), "fit");
    EXPECT_NE(std::string(reread.first_child().attribute("Flags").value()).find("fit"),
              std::string::npos);
  }
  EXPECT_EQ(window.review.session.ShownCount(), 40);
  EXPECT_EQ(window.review.session.CheckedCount(), 0);
  EXPECT_EQ(fake.lvwSettings.SubItemText("OMR0", 2), "0");
  // A toggle acts on the new reading, and the save writes it.
  fake.lvwSettings.SelectItem("OMR5");
  ToggleMark(window);
  EXPECT_EQ(fake.StatusBar1.Panel("ElapsedTime"), "Checked:1 of 40");
  ASSERT_TRUE(SaveReviewedForm(window));
  pugi::xml_document document;
  ASSERT_TRUE(document.load_file(Out("a.xml").c_str()));
  const MarkStateTable states = MarkStates(document.first_child());
  // Only Q5, toggled after the re-read, is saved as checked; Q0 from kSeven reads 0 because the
  // blank page found nothing, and Q1's earlier toggle did not survive.
  EXPECT_EQ(states.at("Q5"), "1");
  EXPECT_EQ(states.at("Q0"), "0");
  EXPECT_EQ(states.at("Q1"), "0");
}

// TakeRunResult compares the written path with the open form's file: another form's result changes
// nothing, while the open form's result replaces its marks and clears dirtiness.
TEST_F(FormReviewTest, AResultTheRunWritesForTheOpenFormReplacesItsMarks) {
  PutForm("a", "P", MarksFor(ProfileAt(0), kSeven));
  EnterReview();
  OpenFormForReview(window, "a");
  fake.lvwSettings.SelectItem("OMR1");
  ToggleMark(window);
  FormResult result;
  result.profile = "P";
  result.image = "a.tif";
  result.marks = {{"Q0", {}, false}, {"Q1", {}, true}};

  TakeRunResult(window, Out("b.xml"), result);
  EXPECT_TRUE(window.state.FormDirty) << "another form's result changes nothing here";
  EXPECT_EQ(window.review.session.Marks().size(), 40u);

  TakeRunResult(window, Out("a.xml"), result);
  EXPECT_FALSE(window.state.FormDirty);
  // The session now holds only the two marks from the run's result, not the profile's 40.
  ASSERT_EQ(window.review.session.Marks().size(), 2u);
  EXPECT_TRUE(window.review.session.Named("Q1")->checked);
  // The run has used the view: nothing acts on the form until it opens again.
  const std::string before = ReadBytes(Out("a.xml"));
  fake.lvwSettings.SelectItem("OMR0");
  ToggleMark(window);
  OnOkayCommand(window);
  EXPECT_FALSE(window.state.FormDirty);
  EXPECT_EQ(ReadBytes(Out("a.xml")), before);
}

// ToggleMark needs both review mode and an opened form; an entry added by hand to the list before
// opening is not enough.
TEST_F(FormReviewTest, ToggleDoesNothingOutsideReviewOrWithoutAForm) {
  PutForm("a", "P", MarksFor(ProfileAt(0), kSeven));
  EnterReview();
  fake.lvwSettings.AddItem(1, "OMR0", "Q0");
  fake.lvwSettings.SelectItem("OMR0");
  ToggleMark(window);  // no form open yet
  EXPECT_FALSE(window.state.FormDirty);
  OpenFormForReview(window, "a");
  window.state.ReviewMode = false;
  fake.lvwSettings.SelectItem("OMR0");
  ToggleMark(window);
  EXPECT_FALSE(window.state.FormDirty);
  // The toggle outside review mode leaves the list value at "1", the stored state of bubble 0.
  EXPECT_EQ(fake.lvwSettings.SubItemText("OMR0", 2), "1");
}

// The redraw uses the current zoom and scroll rather than those at opening.
TEST_F(FormReviewTest, AToggledMarkLandsOnItsSquareAfterZoomAndScroll) {
  PutForm("a", "P", MarksFor(ProfileAt(0), kSeven));
  EnterReview();
  OpenFormForReview(window, "a");
  // At zoom 100 bubble 17's square opens at left 111, top 151 (column 2, row 3).
  const FakeMark opened = fake.ImgEdit1.MarksIn("17").at(0);
  fake.ImgEdit1.zoom = 150;
  fake.ImgEdit1.scrollX = 25;
  fake.ImgEdit1.scrollY = 60;
  fake.lvwSettings.SelectItem("OMR17");
  ToggleMark(window);
  const FakeMark redrawn = fake.ImgEdit1.MarksIn("17").at(0);
  // The page square at opening, 1.5 times as large, less the scroll.
  EXPECT_EQ(redrawn.left, static_cast<int>(RoundHalfEven(opened.left * 1.5)) - 25);
  EXPECT_EQ(redrawn.top, static_cast<int>(RoundHalfEven(opened.top * 1.5)) - 60);
  // The 20-pixel square grows to 30 at zoom 150.
  EXPECT_EQ(redrawn.width, 30);
  EXPECT_EQ(redrawn.height, 30);
  EXPECT_EQ(redrawn.style, MarkTool::MarkedCircle);
}

// RestoreMovedMark redraws a group's square at its computed place in the style of the bubble's
// state, whatever tool or size the moved mark had.
TEST_F(FormReviewTest, AMovedMarkGoesBackToItsSquareInItsStyle) {
  PutForm("a", "P", MarksFor(ProfileAt(0), kSeven));
  EnterReview();
  OpenFormForReview(window, "a");
  fake.ImgEdit1.groups["8"] = {FakeMark{200, 300, 26, 26, MarkTool::Select}};
  fake.ImgEdit1.groups["9"] = {FakeMark{0, 0, 20, 20, MarkTool::Select}};
  RestoreMovedMark(window, "8");
  RestoreMovedMark(window, "9");
  EXPECT_THAT(fake.ImgEdit1.MarksIn("8"), ElementsAre(SquareOf(8, MarkTool::MarkedCircle)));
  EXPECT_THAT(fake.ImgEdit1.MarksIn("9"), ElementsAre(SquareOf(9, MarkTool::UnmarkedCircle)));
  // Putting a mark back is not an edit: the form stays clean and the list value is unchanged.
  EXPECT_FALSE(window.state.FormDirty);
  EXPECT_EQ(fake.ImgEdit1.tool, MarkTool::Select);
  EXPECT_EQ(fake.lvwSettings.SubItemText("OMR8", 2), "1");
  // A group that names no bubble is not created by the restore.
  RestoreMovedMark(window, "77");  // no such bubble: nothing happens
  EXPECT_FALSE(fake.ImgEdit1.HasGroup("77"));
}

// Profile coordinates are scaled by the page resolution over the profile resolution and then the
// stored shift (2, -1) is added.
TEST_F(FormReviewTest, AProfileAt300DpiIsDrawnAtTwoThirdsOnAPageAt200Dpi) {
  window.profiles = {};
  Profile profile = GridProfile("P", 1, 300);
  profile.Verariz[0].L = 300;
  profile.Verariz[0].T = 450;
  profile.Verariz[0].R = 15;
  AddProfile(profile);
  PutForm("a", "P", {{"Q0", {2, -1}, true}});
  EnterReview();
  OpenFormForReview(window, "a");
  // cx = round(300 x 2/3 + 2) = 202, cy = round(400 - 450 x 2/3 - 1) = 99, r = 10.
  EXPECT_THAT(fake.ImgEdit1.MarksIn("0"),
              ElementsAre(FakeMark{192, 291, 20, 20, MarkTool::MarkedCircle}));
}

// A page saved with no resolution records dpiX 0, and the profile is drawn unscaled: radius 15
// gives a 30-pixel square and left = 300 + 2 - 15 = 287.
TEST_F(FormReviewTest, APageWithoutResolutionIsDrawnUnscaled) {
  window.profiles = {};
  Profile profile = GridProfile("P", 1, 300);
  profile.Verariz[0].L = 300;
  profile.Verariz[0].T = 150;
  profile.Verariz[0].R = 15;
  AddProfile(profile);
  PutForm("a", "P", {{"Q0", {2, -1}, false}}, false, 90, "gif", 0);
  EnterReview();
  OpenFormForReview(window, "a");
  EXPECT_EQ(window.review.resolution.dpiX, 0);
  EXPECT_THAT(fake.ImgEdit1.MarksIn("0"),
              ElementsAre(FakeMark{287, 136, 30, 30, MarkTool::UnmarkedCircle}));
}

// A PNG page is shown from a TIFF copy in the temp folder, which the status message names, while
// the session keeps the original PNG path for saving.
TEST_F(FormReviewTest, APngPageIsShownThroughATiffCopyInTemp) {
  PutForm("a", "P", MarksFor(ProfileAt(0), kSeven), false, 90, "png");
  EnterReview();
  OpenFormForReview(window, "a");
  const std::string copy = window.folders.Temp + "temp.tif";
  EXPECT_EQ(fake.ImgEdit1.shownFile, copy);
  EXPECT_EQ(FreeImage_GetFileType(copy.c_str(), 0), FIF_TIFF);
  EXPECT_EQ(fake.ImgEdit1.ImageHeight(), 400);
  EXPECT_EQ(fake.StatusBar1.Panel("Message"), "Image [temp.tif], Profile [P]");
  EXPECT_EQ(window.review.session.ImagePath(), Out("a.png"));
  EXPECT_EQ(MarksInStyle(MarkTool::MarkedCircle), 7);
}

// Opening another form while the current one is dirty asks to save; Cancel leaves the first form
// open, dirty and unsaved, and b is never loaded.
TEST_F(FormReviewTest, CancelAtTheSavePromptKeepsTheFormShownAndDirty) {
  PutForm("a", "P", MarksFor(ProfileAt(0), kSeven));
  PutForm("b", "P", MarksFor(ProfileAt(0), {}));
  EnterReview();
  OpenFormForReview(window, "a");
  fake.lvwSettings.SelectItem("OMR1");
  ToggleMark(window);
  fake.MsgBox.Answer(PromptAnswer::Cancel);
  const std::string before = ReadBytes(Out("a.xml"));
  OpenFormForReview(window, "b");
  EXPECT_THAT(fake.MsgBox.Texts(), ElementsAre("Save changes to Form \"a.xml\"?"));
  EXPECT_EQ(window.state.ReviewFileName, "a.xml");
  EXPECT_EQ(fake.ImgEdit1.shownFile, Out("a.tif"));
  EXPECT_TRUE(window.state.FormDirty);
  EXPECT_EQ(fake.lvwSettings.SubItemText("OMR1", 2), "1");
  EXPECT_TRUE(fake.MainToolbar.Usable("Okay"));
  EXPECT_EQ(ReadBytes(Out("a.xml")), before);
}

// No discards the correction without writing a.xml and goes on to open b, which has no checked
// bubbles.
TEST_F(FormReviewTest, NoAtTheSavePromptDropsTheCorrections) {
  PutForm("a", "P", MarksFor(ProfileAt(0), kSeven));
  PutForm("b", "P", MarksFor(ProfileAt(0), {}));
  EnterReview();
  OpenFormForReview(window, "a");
  fake.lvwSettings.SelectItem("OMR1");
  ToggleMark(window);
  const std::string before = ReadBytes(Out("a.xml"));
  fake.MsgBox.Answer(PromptAnswer::No);
  OpenFormForReview(window, "b");
  EXPECT_EQ(window.state.ReviewFileName, "b.xml");
  EXPECT_FALSE(window.state.FormDirty);
  EXPECT_EQ(ReadBytes(Out("a.xml")), before);
  EXPECT_EQ(fake.StatusBar1.Panel("ElapsedTime"), "Checked:0 of 40");
}

// An image deleted after the list was built is reported in the process log and the status bar, and
// the form does not load, so later toggles are ignored.
TEST_F(FormReviewTest, AnImageGoneSinceTheListingIsReportedAndNothingIsShown) {
  PutForm("a", "P", MarksFor(ProfileAt(0), kSeven));
  EnterReview();
  std::filesystem::remove(Out("a.tif"));
  OpenFormForReview(window, "a");
  const std::string line = "File " + Out("a.tif") + " referred by a.xml was not found.";
  EXPECT_THAT(ProcessLog(), ElementsAre(line));
  EXPECT_EQ(fake.StatusBar1.Panel("Message"), line);
  EXPECT_TRUE(fake.MainToolbar.Button("Okay").visible);
  EXPECT_FALSE(fake.MainToolbar.Button("Okay").enabled);
  EXPECT_FALSE(window.review.session.Loaded());
  fake.lvwSettings.SelectItem("OMR0");
  ToggleMark(window);
  EXPECT_FALSE(window.state.FormDirty);
}

// A truncated result file gets a single Ok message and a log line naming the file; the review
// itself stays usable for the next form.
TEST_F(FormReviewTest, AResultFileBrokenSinceTheListingIsReportedAndTheReviewGoesOn) {
  PutForm("a", "P", MarksFor(ProfileAt(0), kSeven));
  PutForm("b", "P", MarksFor(ProfileAt(0), {}));
  EnterReview();
  // The result file is broken after EnterReview, so the form is still listed and the failure
  // happens at opening.
  PutResult("a.xml", "<Markwise Profile=\"P\"");
  OpenFormForReview(window, "a");
  ASSERT_EQ(fake.MsgBox.asked.size(), 1u);
  EXPECT_THAT(fake.MsgBox.asked[0].text, HasSubstr("not well-formed"));
  EXPECT_EQ(fake.MsgBox.asked[0].buttons, PromptButtons::Ok);
  EXPECT_THAT(ProcessLog().back(), HasSubstr(Out("a.xml")));
  EXPECT_FALSE(fake.MainToolbar.Button("Okay").enabled);
  OpenFormForReview(window, "b");
  EXPECT_EQ(fake.lvwSettings.ItemCount(), 40);
  EXPECT_TRUE(fake.MainToolbar.Usable("Okay"));
}

// A file with no stored shifts draws each square at its unshifted place: bubble 5 lands at 30, 70,
// one pixel up and left of SquareOf(5) at 31, 71.
TEST_F(FormReviewTest, AFileSavedWithAnotherProfileOpensWithUnshiftedMarks) {
  PutPage(Out("a.tif"), 300, 400, 200);
  std::string text =
      "<Markwise Profile=\"P\" Image=\"a.tif\" Reviewed=\"1\" Confidence=\"0\">"
      "<OMRs Count=\"40\">";
  for (int i = 0; i < 40; ++i) {
    // Every name matches the profile, so no changed-profile question is asked; only Q5 is checked.
    text += "<OMR Name=\"Q" + std::to_string(i) + "\" Checked=\"" + (i == 5 ? "1" : "0") + "\"/>";
  }
  PutResult("a.xml", text + "</OMRs></Markwise>");
  EnterReview();
  OpenFormForReview(window, "a");
  EXPECT_TRUE(fake.MsgBox.asked.empty());
  EXPECT_EQ(fake.lvwSettings.ItemCount(), 40);
  EXPECT_THAT(fake.ImgEdit1.MarksIn("5"),
              ElementsAre(FakeMark{30, 70, 20, 20, MarkTool::MarkedCircle}));
}

// An upper-case result file is opened and rewritten under its own name, leaving no second
// lower-case copy beside it.
TEST_F(FormReviewTest, AnUpperCaseResultFileIsReadAndWrittenUnderItsOwnName) {
  PutPage(Out("scan.tif"), 300, 400, 200);
  std::vector<reviewtest::Mark> marks = MarksFor(ProfileAt(0), kSeven);
  marks[4].name = "Old4";
  PutResult("SCAN.XML", ResultText("P", "scan.tif", false, 50, marks));
  EnterReview();
  // Bubble 4 was renamed, so Yes re-reads and the rewritten file carries the profile's name Q4.
  fake.MsgBox.Answer(PromptAnswer::Yes);
  OnReviewItemSelected(window, "SCAN");
  EXPECT_EQ(window.state.ReviewFileName, "SCAN.XML");
  EXPECT_THAT(ListFilesWithExtension(window.folders.ProcessOut, "xml"), ElementsAre("SCAN.XML"));
  EXPECT_THAT(ReadBytes(Out("SCAN.XML")), HasSubstr("Name=\"Q4\""));
  EXPECT_EQ(fake.lvwSettings.ItemCount(), 40);
}

// The result file is replaced after listing with an image path that leaves the output folder;
// opening refuses it, and a following reject moves, deletes and writes no file.
TEST_F(FormReviewTest, AnImagePathPutInAfterTheListingIsRefusedAtOpening) {
  PutForm("a", "P", MarksFor(ProfileAt(0), kSeven));
  EnterReview();
  WriteBytes(scratch.File("outside.tif"), "not ours");
  PutResult("a.xml", ResultText("P", "../outside.tif", false, 50, MarksFor(ProfileAt(0), {})));
  const auto before = Files();
  OpenFormForReview(window, "a");
  EXPECT_THAT(fake.MsgBox.LastText(), HasSubstr("not a plain file name"));
  EXPECT_EQ(fake.ImgEdit1.shownFile, "");
  EXPECT_FALSE(fake.MainToolbar.Button("Okay").enabled);
  OnRejectFormCommand(window);
  EXPECT_EQ(Files(), before);
  EXPECT_EQ(ReadBytes(scratch.File("outside.tif")), "not ours");
}

// Adds form a, which names the missing profile "Gone", and form b with profile "P", then enters
// review, so each test starts in review with both forms listed.
class MissingProfileTest : public FormReviewTest {
 protected:
  void SetUp() override {
    FormReviewTest::SetUp();
    PutForm("a", "Gone", MarksFor(ProfileAt(0), kSeven));
    PutForm("b", "P", MarksFor(ProfileAt(0), {}));
    EnterReview();
  }
  // Matched exactly against the prompt, which offers only Yes and No.
  static constexpr const char* kQuestion =
      "The profile \"Gone\" no longer exists. Re-evaluate?\r\nSelecting Yes will move the image to "
      "ProcessIn Dir...";
};

// No shows the page without marks and keeps the selector guarded, so choosing a profile does
// nothing and the page is not moved; opening b lifts the guard.
TEST_F(MissingProfileTest, NoLeavesThePageShownWithoutMarks) {
  fake.MsgBox.Answer(PromptAnswer::No);
  OpenFormForReview(window, "a");
  EXPECT_THAT(fake.MsgBox.Texts(), ElementsAre(kQuestion));
  EXPECT_EQ(fake.MsgBox.asked[0].buttons, PromptButtons::YesNo);
  EXPECT_EQ(fake.ImgEdit1.shownFile, Out("a.tif"));
  EXPECT_EQ(fake.ImgEdit1.MarkCount(), 0);
  EXPECT_FALSE(fake.MainToolbar.Button("Okay").enabled);
  EXPECT_TRUE(window.review.ProfileComboGuard);
  // Until a form opens, a profile chosen in the selector has no effect.
  fake.cboProfiles.SelectText("P");
  OnProfileChosen(window);
  EXPECT_EQ(fake.ImgEdit1.MarkCount(), 0);
  EXPECT_TRUE(std::filesystem::exists(Out("a.tif")));
  OpenFormForReview(window, "b");
  EXPECT_FALSE(window.review.ProfileComboGuard);
}

// Yes moves the page back into the input folder, overwriting a file of the same name, deletes the
// result file, and removes the form from the review list while staying in review mode.
TEST_F(MissingProfileTest, YesSendsThePageBackReplacingAFileOfItsName) {
  WriteBytes(In("a.tif"), "an older scan");
  const std::string page = ReadBytes(Out("a.tif"));
  fake.MsgBox.Answer(PromptAnswer::Yes);
  OpenFormForReview(window, "a");
  EXPECT_EQ(ReadBytes(In("a.tif")), page);
  EXPECT_FALSE(std::filesystem::exists(Out("a.tif")));
  EXPECT_FALSE(std::filesystem::exists(Out("a.xml")));
  EXPECT_TRUE(window.state.ReviewMode);
  EXPECT_THAT(fake.lvwReview.Keys(), ElementsAre("b"));
  EXPECT_EQ(fake.ImgEdit1.shownFile, "");
  EXPECT_EQ(fake.lvwSettings.ItemCount(), 0);
  EXPECT_EQ(fake.StatusBar1.Panel("Message"), "");
  EXPECT_EQ(fake.StatusBar1.Panel("ElapsedTime"), "");
  // One form, b, is left to review and none has been reviewed.
  EXPECT_EQ(fake.StatusBar1.Panel("File"), "Reviewed: 0 of 1");
  EXPECT_FALSE(fake.cboProfiles.enabled);
  EXPECT_FALSE(fake.MainToolbar.Button("Okay").visible);
}

// When the page cannot be moved, the image and the result file both stay and a second message
// reports the failure.
TEST_F(MissingProfileTest, APageThatCannotMoveDeletesNothing) {
  // A folder in the way cannot be replaced by the page.
  std::filesystem::create_directories(In("a.tif") + "/inside");
  fake.MsgBox.Answer(PromptAnswer::Yes);
  OpenFormForReview(window, "a");
  EXPECT_TRUE(std::filesystem::exists(Out("a.tif")));
  EXPECT_TRUE(std::filesystem::exists(Out("a.xml")));
  EXPECT_TRUE(std::filesystem::exists(In("a.tif") + "/inside"));
  ASSERT_EQ(fake.MsgBox.asked.size(), 2u);
  EXPECT_THAT(fake.MsgBox.asked[1].text, HasSubstr("could not be sent back"));
}

}  // namespace
}  // namespace markwise
