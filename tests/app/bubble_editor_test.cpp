/*
 * Tests the bubble editor's handlers for tool buttons, reported and moved marks, list renames,
 * deletions and double clicks, against a fake main window. The fixture opens profile "exam" with
 * five bubbles at zoom 100 and clears the transcript, so each test sees only the calls it causes.
 * The tests trace how a circle drawn in view pixels becomes a stored page-pixel centre and radius.
 * They check that AddCircle grows the list only outside review and processed pages, that deletion
 * picks the next selection, and that saving renumbers the bubbles. Two later suites repeat events
 * with no profile open and with a form open in review.
 */
#include "app/bubble_editor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>
#include <vector>

#include "app/bubble_list_events.h"
#include "app/profile_store.h"
#include "app/profile_window.h"
#include "app/review_fixture.h"
#include "engine/formats/profile_file.h"

namespace markwise {
namespace {

using testing::BubbleSpec;
using ::testing::ElementsAre;

// A circle of `width` view pixels with its top-left corner at (left, top).
MarkReport CircleIn(std::string group, int left, int top, int width) {
  // The one width is passed for both width and height, so the mark is a circle.
  return MarkReport{1, 0, left, top, width, width, 1, std::move(group)};
}

// The open profile "exam": bubbles Q1 to Q5 along a row, radius 14, at zoom 100
// with the view not scrolled, in select mode as opening leaves it.
class BubbleEditorTest : public testing::ProfileWindow {
 protected:
  void SetUp() override {
    std::vector<BubbleSpec> five;
    // Bubble k is centred at x = 40 k, y = 100 with radius 14, so Q2 sits at (80, 100) as later
    // checks expect.
    for (int k = 1; k <= 5; ++k) five.push_back({40 * k, 100, 14, "Q" + std::to_string(k)});
    const std::string image = PutTiff("exam.tif", 300, 400, {{}});
    path = PutProfile("exam.bsp", image, "1", five);
    // The path is set before LoadProfile, which opens this file.
    Window().state.ProfileFilePath = path;
    ASSERT_TRUE(LoadProfile(Window()));
    // At zoom 100 with no scroll, view and page pixels coincide, so most expected numbers follow
    // directly from the drawn rectangles.
    ASSERT_EQ(fake.ImgEdit1.Zoom(), 100);
    // Clearing drops the loading calls, leaving only each test's own calls in the transcript.
    fake.transcript.Clear();
  }

  CurrentProfile& Current() { return Window().current; }
  const OmrBubble& Bubble(std::size_t i) { return Current().bubbles.at(i); }
  // Dirty needs both flags set and Clean needs both clear, so a change that marks only one of them
  // fails both checks.
  bool Dirty() const { return window->state.ProfileDirty && window->current.ProfileDirty; }
  bool Clean() const { return !window->state.ProfileDirty && !window->current.ProfileDirty; }

  // The operator clicks bubble i's mark where the view draws it.
  void SelectMark(int i) {
    // Selecting the tool first means a SelectMark after AddCircle also ends add mode.
    OnEditToolButton(Window(), "Select");
    const fakes::FakeMark mark = fake.ImgEdit1.MarksIn(std::to_string(i)).at(0);
    // The mark is reported with the rectangle the view drew, so the stored geometry should come
    // out unchanged.
    OnMarkReported(Window(), MarkReport{1, 0, mark.left, mark.top, mark.width, mark.height, 1,
                                        std::to_string(i)});
  }

  std::vector<std::string> Names() {
    std::vector<std::string> names;
    // Starts at 1: bubble slot 0 is not a bubble, so five bubbles give a size of 6.
    for (std::size_t i = 1; i < Current().bubbles.size(); ++i) names.push_back(Bubble(i).Name);
    return names;
  }

  std::string path;
};

TEST_F(BubbleEditorTest, ACircleInTheNextFreeGroupBecomesANewBubble) {
  OnEditToolButton(Window(), "AddCircle");
  EXPECT_EQ(fake.ImgEdit1.tool, MarkTool::MarkedCircle);
  EXPECT_TRUE(Window().state.Editor.AddCircleMode);
  EXPECT_TRUE(Window().state.Editor.SelectMode) << "AddCircle leaves select mode as it was";
  // The next free group is one past the five bubbles.
  ASSERT_EQ(fake.ImgEdit1.currentGroup, "6");

  // Left 100, top 200, width 30 give centre (100 + 15, 200 + 15) = (115, 215) and radius 15.
  OnMarkReported(Window(), CircleIn("6", 100, 200, 30));

  ASSERT_EQ(Current().bubbles.size(), 7u);
  const OmrBubble& added = Bubble(6);
  EXPECT_EQ(added.Name, "Un-named-6");
  EXPECT_EQ(added.L, 115);
  EXPECT_EQ(added.T, 215);
  EXPECT_EQ(added.R, 15);
  EXPECT_EQ(added.B, 0);
  // A newly drawn bubble belongs to no question group yet.
  EXPECT_EQ(added.Group, -1);
  EXPECT_TRUE(added.InUse);
  EXPECT_EQ(Current().BubbleCount, 6);
  EXPECT_EQ(Current().CurrentBubble, 6);
  EXPECT_EQ(fake.lvwSettings.FindItem("OMR6"), 6);
  EXPECT_EQ(fake.lvwSettings.ItemText(6), "Un-named-6");
  EXPECT_EQ(fake.lvwSettings.selectedKey, "OMR6");
  EXPECT_EQ(fake.lvwSettings.lastEnsuredVisible, "OMR6");
  // After each added bubble the view prepares the next group, so circles keep numbering on.
  EXPECT_TRUE(fake.ImgEdit1.HasGroup("7"));
  EXPECT_EQ(fake.ImgEdit1.currentGroup, "7") << "the next circle belongs to group 7";
  EXPECT_TRUE(Dirty());

  OnMarkReported(Window(), CircleIn("7", 10, 20, 20));
  EXPECT_EQ(Current().bubbles.size(), 8u) << "AddCircle goes on adding until Select";
  EXPECT_EQ(fake.ImgEdit1.currentGroup, "8");
  OnEditToolButton(Window(), "Select");
  EXPECT_EQ(fake.ImgEdit1.tool, MarkTool::Select);
  EXPECT_FALSE(Window().state.Editor.AddCircleMode);
  // Back in select mode, a circle in the next free group adds nothing.
  OnMarkReported(Window(), CircleIn("8", 10, 20, 20));
  EXPECT_EQ(Current().bubbles.size(), 8u);
}

TEST_F(BubbleEditorTest, ACircleInAnotherGroupMovesThatBubbleInstead) {
  OnEditToolButton(Window(), "AddCircle");
  // Group 3 names an existing bubble, so the circle at (50, 60) with width 20 re-centres it at
  // (60, 70) with radius 10 and adds no entry.
  OnMarkReported(Window(), CircleIn("3", 50, 60, 20));
  EXPECT_EQ(Current().bubbles.size(), 6u);
  EXPECT_EQ(Current().BubbleCount, 5);
  EXPECT_EQ(Bubble(3).Name, "Q3") << "the name comes from the entry";
  EXPECT_EQ(Bubble(3).L, 60);
  EXPECT_EQ(Bubble(3).T, 70);
  EXPECT_EQ(Bubble(3).R, 10);
}

// A circle drawn in the next free group at a zoom and scroll of the view.
struct ViewCase {
  double zoom;
  int scrollX, scrollY;
  int left, top, width;
  int L, T, R;
};

class DrawnCircleGeometry : public BubbleEditorTest,
                            public ::testing::WithParamInterface<ViewCase> {};

// Page value = (view centre + scroll) * 100 / zoom, rounded half to even. In the second case (100
// + 15 + 40) / 2 = 77.5 gives 78, (200 + 15 + 60) / 2 = 137.5 gives 138, and 15 / 2 = 7.5 gives 8.
TEST_P(DrawnCircleGeometry, IsStoredInPagePixelsRoundedHalfToEven) {
  const ViewCase& c = GetParam();
  fake.ImgEdit1.zoom = c.zoom;
  fake.ImgEdit1.scrollX = c.scrollX;
  fake.ImgEdit1.scrollY = c.scrollY;
  OnEditToolButton(Window(), "AddCircle");
  OnMarkReported(Window(), CircleIn("6", c.left, c.top, c.width));
  ASSERT_EQ(Current().bubbles.size(), 7u);
  EXPECT_EQ(Bubble(6).L, c.L);
  EXPECT_EQ(Bubble(6).T, c.T);
  EXPECT_EQ(Bubble(6).R, c.R);
  EXPECT_EQ(Bubble(6).B, 0);
  // The pending circle records the same rounded values as the stored bubble.
  const PendingCircle& pending = Window().state.Editor.Pending;
  EXPECT_EQ(pending.L, c.L);
  EXPECT_EQ(pending.T, c.T);
  EXPECT_EQ(pending.R, c.R);
}

INSTANTIATE_TEST_SUITE_P(Views, DrawnCircleGeometry,
                         ::testing::Values(ViewCase{100, 0, 0, 100, 200, 30, 115, 215, 15},
                                           // 77.5 and 137.5 go up to the even neighbour, 7.5 to 8.
                                           ViewCase{200, 40, 60, 100, 200, 30, 78, 138, 8},
                                           // 2.5 goes down to 2, 1.5 up to 2.
                                           ViewCase{200, 0, 0, 3, 1, 4, 2, 2, 1},
                                           // An odd width: the half is 15.5.
                                           ViewCase{50, 0, 0, 10, 20, 31, 51, 71, 31}));

TEST_F(BubbleEditorTest, SelectingAMarkMakesItsBubbleCurrentAndStoresWhereItIs) {
  SelectMark(2);
  EXPECT_EQ(Current().CurrentBubble, 2);
  EXPECT_EQ(fake.lvwSettings.selectedKey, "OMR2");
  // The reported rectangle matches the drawn one, so Q2 keeps (80, 100) and radius 14.
  EXPECT_EQ(Bubble(2).L, 80);
  EXPECT_EQ(Bubble(2).T, 100);
  EXPECT_EQ(Bubble(2).R, 14);
  EXPECT_EQ(Bubble(2).Name, "Q2");
  EXPECT_TRUE(Clean()) << "selecting is no change";
}

TEST_F(BubbleEditorTest, AMarkWithoutSizeOnlyChangesTheCurrentBubble) {
  // A mark with zero width and height makes bubble 4 current without moving it or calling the
  // window.
  OnMarkReported(Window(), MarkReport{1, 0, 7, 7, 0, 0, 1, "4"});
  EXPECT_EQ(Current().CurrentBubble, 4);
  EXPECT_EQ(Bubble(4).L, 160);
  EXPECT_TRUE(fake.transcript.Lines().empty()) << fake.transcript.Text();
}

TEST_F(BubbleEditorTest, AGroupNameThatIsNoNumberDoesNothing) {
  OnEditToolButton(Window(), "AddCircle");
  SelectMark(2);
  fake.transcript.Clear();
  const std::vector<OmrBubble> before = Current().bubbles;
  // Each string fails as a bubble number, so neither the reports nor the moves may change
  // anything. That includes leading space, trailing text, decimals and 99999.
  for (const char* group : {"", "abc", "6x", " 6", "99999", "2.0"}) {
    OnMarkReported(Window(), CircleIn(group, 1, 2, 30));
    OnMarkMoved(Window(), 1, group);
  }
  EXPECT_EQ(Current().bubbles.size(), before.size());
  EXPECT_EQ(Current().CurrentBubble, 2);
  EXPECT_EQ(Bubble(2).L, before[2].L);
  EXPECT_TRUE(fake.transcript.Lines().empty()) << fake.transcript.Text();
  EXPECT_TRUE(Clean());
}

TEST_F(BubbleEditorTest, AMarkOfAGroupBeyondTheListIsNotStored) {
  // Group 40 becomes the current bubble, though no slot exists to store it in. Delete then finds
  // no live bubble 40 and leaves the count at 5.
  OnMarkReported(Window(), CircleIn("40", 1, 2, 30));
  EXPECT_EQ(Current().CurrentBubble, 40);
  EXPECT_EQ(Current().bubbles.size(), 6u);
  OnEditToolButton(Window(), "Delete");
  EXPECT_EQ(Current().BubbleCount, 5);
}

TEST_F(BubbleEditorTest, SelectingAMarkOfAProcessedPageLeavesTheProfileAlone) {
  // A processed page's marks show results, so reports there may select entries but must not edit
  // the profile.
  Window().state.Editor.ShowingRunResult = true;
  Window().state.Editor.AddCircleMode = true;
  const std::vector<OmrBubble> before = Current().bubbles;
  OnMarkReported(Window(), CircleIn("2", 300, 300, 40));
  OnMarkReported(Window(), CircleIn("6", 300, 300, 40));
  EXPECT_EQ(fake.lvwSettings.selectedKey, "OMR2") << "the entry is selected all the same";
  EXPECT_EQ(Current().bubbles.size(), before.size());
  EXPECT_EQ(Bubble(2).L, before[2].L);
  EXPECT_EQ(Bubble(2).R, before[2].R);
  OnMarkMoved(Window(), 1, "2");
  OnBubbleRenamed(Window(), "OMR2", "X");
  EXPECT_EQ(Bubble(2).Name, "Q2");
  EXPECT_TRUE(Clean());
}

TEST_F(BubbleEditorTest, InReviewACircleInTheNextGroupDoesNotGrowTheProfile) {
  Window().state.Editor.AddCircleMode = true;
  // In review the next free group adds no bubble, entry or unsaved change.
  Window().state.ReviewMode = true;
  OnMarkReported(Window(), CircleIn("6", 10, 10, 20));
  EXPECT_EQ(Current().bubbles.size(), 6u);
  EXPECT_EQ(Current().BubbleCount, 5);
  EXPECT_EQ(fake.lvwSettings.FindItem("OMR6"), 0);
  EXPECT_TRUE(Clean());
}

TEST_F(BubbleEditorTest, DraggingAMarkOfTheProfileIsAnUnsavedChange) {
  // Any drag of a profile mark counts as a change without further calls to the window.
  OnMarkMoved(Window(), 1, "2");
  EXPECT_TRUE(Dirty());
  EXPECT_TRUE(fake.transcript.Lines().empty()) << fake.transcript.Text();
}

TEST_F(BubbleEditorTest, DeletingTheSelectedBubbleSelectsTheNextOne) {
  SelectMark(3);
  fake.transcript.Clear();
  OnEditToolButton(Window(), "Delete");

  EXPECT_FALSE(Bubble(3).InUse);
  EXPECT_EQ(Current().bubbles.size(), 6u) << "the entry keeps its place";
  EXPECT_EQ(Current().BubbleCount, 4);
  EXPECT_TRUE(fake.ImgEdit1.MarksIn("3").empty());
  EXPECT_EQ(fake.lvwSettings.FindItem("OMR3"), 0);
  EXPECT_EQ(Current().CurrentBubble, 4);
  EXPECT_EQ(fake.lvwSettings.selectedKey, "OMR4");
  EXPECT_EQ(fake.ImgEdit1.selectedGroup, "4");
  EXPECT_TRUE(Dirty());
  // The count in the status bar is updated first. The mark is then deleted through its group, and
  // the next entry is selected in both list and view.
  EXPECT_THAT(fake.transcript.Lines(),
              ElementsAre("StatusBar1[ElapsedTime]=OMRs:4", "ImgEdit1.SelectGroup(3)",
                          "ImgEdit1.DeleteSelectedMarks", "lvwSettings.RemoveItem(OMR3)",
                          "lvwSettings.SelectItem(OMR4)", "ImgEdit1.SelectGroup(4)"));
}

// With no live bubble above 5, the search goes down to 4.
TEST_F(BubbleEditorTest, DeletingTheHighestBubbleSelectsTheOneBelow) {
  SelectMark(5);
  OnEditToolButton(Window(), "Delete");
  EXPECT_EQ(Current().CurrentBubble, 4);
  EXPECT_EQ(fake.lvwSettings.selectedKey, "OMR4");
}

TEST_F(BubbleEditorTest, TheUpwardSearchEndsAtTheBubbleCount) {
  // After deleting 2, 3 and then 1, only bubbles 4 and 5 are live. The count is 2, so an upward
  // search from 1 checks only 2, which is dead, and selects nothing.
  for (int i : {2, 3}) {
    SelectMark(i);
    OnEditToolButton(Window(), "Delete");
  }
  SelectMark(1);
  OnEditToolButton(Window(), "Delete");
  // Bubbles 4 and 5 are live, but above the count of 2 live bubbles.
  EXPECT_EQ(Current().BubbleCount, 2);
  EXPECT_EQ(Current().CurrentBubble, 1);
  EXPECT_EQ(fake.lvwSettings.selectedKey, "");
}

TEST_F(BubbleEditorTest, DeletingTheLastLiveBubbleLeavesNothingSelected) {
  for (int i : {5, 4, 3, 2, 1}) {
    SelectMark(i);
    OnEditToolButton(Window(), "Delete");
  }
  EXPECT_EQ(Current().BubbleCount, 0);
  EXPECT_EQ(fake.lvwSettings.ItemCount(), 0);
  EXPECT_EQ(fake.lvwSettings.selectedKey, "");
  EXPECT_EQ(fake.ImgEdit1.selectedGroup, "");
  EXPECT_EQ(fake.ImgEdit1.MarkCount(), 0);
}

TEST_F(BubbleEditorTest, DeleteWithNoLiveBubbleSelectedOnlyMarksTheProfileChanged) {
  // Nothing is current after opening, so Delete only sets the unsaved flags.
  ASSERT_EQ(Current().CurrentBubble, 0);
  OnEditToolButton(Window(), "Delete");
  EXPECT_TRUE(Dirty());
  EXPECT_EQ(Current().BubbleCount, 5);
  EXPECT_TRUE(fake.transcript.Lines().empty()) << fake.transcript.Text();

  SelectMark(2);
  OnEditToolButton(Window(), "Delete");
  // Pointing back at the already deleted bubble checks that deleting a dead bubble neither lowers
  // the count nor calls the window.
  Current().CurrentBubble = 2;  // the deleted bubble is still the current one
  fake.transcript.Clear();
  OnEditToolButton(Window(), "Delete");
  EXPECT_EQ(Current().BubbleCount, 4);
  EXPECT_TRUE(fake.transcript.Lines().empty()) << fake.transcript.Text();
}

TEST_F(BubbleEditorTest, ClickingAnEntrySelectsItsMarkAndNothingElse) {
  // Only the key's form is checked: "OMR7" selects group 7 though no bubble 7 exists, while keys
  // without "OMR" and a whole number make no call.
  OnBubbleEntrySelected(Window(), "OMR7");
  EXPECT_THAT(fake.transcript.Lines(), ElementsAre("ImgEdit1.SelectGroup(7)"));
  fake.transcript.Clear();
  for (const char* key : {"", "OMR", "X7", "omr7", "OMR7a"}) OnBubbleEntrySelected(Window(), key);
  EXPECT_TRUE(fake.transcript.Lines().empty()) << fake.transcript.Text();
}

TEST_F(BubbleEditorTest, RenamingAnEntryNamesItsBubble) {
  SelectMark(2);
  // The rename goes by the entry's key, not by the current bubble.
  OnBubbleRenamed(Window(), "OMR4", "Q1A");
  EXPECT_EQ(Bubble(4).Name, "Q1A");
  EXPECT_EQ(Bubble(2).Name, "Q2");
  EXPECT_TRUE(Dirty());
  // An empty name is stored as it is.
  OnBubbleRenamed(Window(), "OMR5", "");
  EXPECT_EQ(Bubble(5).Name, "");
}

TEST_F(BubbleEditorTest, RenamingAnEntryOfNoBubbleChangesNothing) {
  // Keys outside 1 to 5, malformed keys and keys without "OMR" all leave every name as it was.
  for (const char* key : {"OMR0", "OMR6", "OMR-1", "OMRx", "Q4", ""}) {
    OnBubbleRenamed(Window(), key, "Z");
  }
  EXPECT_THAT(Names(), ElementsAre("Q1", "Q2", "Q3", "Q4", "Q5"));
  EXPECT_TRUE(Clean());
}

TEST_F(BubbleEditorTest, ADoubleClickOutsideReviewDoesNothing) {
  fake.lvwSettings.SelectItem("OMR2");
  fake.transcript.Clear();
  // Outside review a double click neither calls the window nor marks the form changed.
  OnBubbleDoubleClick(Window());
  EXPECT_TRUE(fake.transcript.Lines().empty()) << fake.transcript.Text();
  EXPECT_FALSE(Window().state.FormDirty);
}

// Adds bubble 6, renames bubble 2 with XML-special characters and deletes bubble 3, then saves.
TEST_F(BubbleEditorTest, AnEditedProfileIsSavedWithItsChangesAndNumberedAfresh) {
  OnEditToolButton(Window(), "AddCircle");
  OnMarkReported(Window(), CircleIn("6", 100, 200, 30));
  OnEditToolButton(Window(), "Select");
  OnBubbleRenamed(Window(), "OMR2", "A&B <2>");
  SelectMark(3);
  OnEditToolButton(Window(), "Delete");
  ASSERT_TRUE(Dirty());

  ASSERT_TRUE(SaveProfile(Window()));
  EXPECT_TRUE(Clean());

  const Expected<Profile> saved = ReadProfileFile(path);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved->Count, 5);
  std::vector<std::string> names;
  for (const OmrBubble& bubble : saved->Verariz) names.push_back(bubble.Name);
  // The deleted bubble is left out, the rest keep their order, and the name with & and < >
  // survives the file.
  EXPECT_THAT(names, ElementsAre("Q1", "A&B <2>", "Q4", "Q5", "Un-named-6"));
  EXPECT_EQ(saved->Verariz.back().L, 115);
  EXPECT_EQ(saved->Verariz.back().T, 215);
  EXPECT_EQ(saved->Verariz.back().R, 15);

  pugi::xml_document file;
  ASSERT_TRUE(file.load_file(path.c_str()));
  std::vector<std::string> ids;
  for (const pugi::xml_node omr : file.first_child().child("OMRs").children()) {
    ids.emplace_back(omr.attribute("ID").value());
  }
  // IDs are renumbered 1 to 5 with no gap where bubble 3 was.
  EXPECT_THAT(ids, ElementsAre("1", "2", "3", "4", "5"));

  // Reopening gives keys OMR1 to OMR5 and a next free group of 6.
  ASSERT_TRUE(LoadProfile(Window()));
  EXPECT_THAT(fake.lvwSettings.Keys(), ElementsAre("OMR1", "OMR2", "OMR3", "OMR4", "OMR5"));
  EXPECT_EQ(fake.ImgEdit1.currentGroup, "6");
}

// A window over the same working folder with no profile ever opened.
class NoProfileOpenTest : public testing::ProfileWindow {};

// With no profile, only entry OMR1 is selected and shown. The bubbles keep just slot 0 with a
// count of 0, and nothing is marked unsaved.
TEST_F(NoProfileOpenTest, TheEditorLeavesTheWindowAlone) {
  Window().state.Editor.SelectMode = true;
  OnEditToolButton(Window(), "AddCircle");
  fake.transcript.Clear();
  OnMarkReported(Window(), CircleIn("1", 10, 10, 20));
  OnMarkMoved(Window(), 1, "1");
  OnEditToolButton(Window(), "Delete");
  OnBubbleRenamed(Window(), "OMR1", "Z");
  StoreBubbleGeometry(Window());
  DeleteCurrentBubble(Window());
  EXPECT_EQ(Window().current.bubbles.size(), 1u);
  EXPECT_EQ(Window().current.BubbleCount, 0);
  EXPECT_FALSE(Window().state.ProfileDirty);
  EXPECT_THAT(fake.transcript.Lines(),
              ElementsAre("lvwSettings.SelectItem(OMR1)", "lvwSettings.EnsureVisible(OMR1)"));
}

// The editor's events while a form is open in review.
class BubbleEventsInReviewTest : public reviewtest::ReviewTest {
 protected:
  void SetUp() override {
    AddProfile(reviewtest::GridProfile("P", 10, 200));
    // The form has bubble 8 marked.
    PutForm("a", "P", reviewtest::MarksFor(ProfileAt(0), {8}));
    ClickReview();
    OpenFormForReview(window, "a");
    ASSERT_TRUE(window.review.Opened);
    fake.transcript.Clear();
  }
};

TEST_F(BubbleEventsInReviewTest, ADraggedMarkGoesBack) {
  const std::vector<fakes::FakeMark> placed = fake.ImgEdit1.MarksIn("8");
  ASSERT_EQ(placed.size(), 1u);
  // The fake mark is moved elsewhere, so OnMarkMoved must put it back where the page placed it.
  fake.ImgEdit1.groups["8"] = {fakes::FakeMark{200, 300, 26, 26, MarkTool::Select}};
  OnMarkMoved(window, 1, "8");
  EXPECT_EQ(fake.ImgEdit1.MarksIn("8"), placed);
  EXPECT_FALSE(window.state.ProfileDirty);
  EXPECT_FALSE(window.state.FormDirty);
}

TEST_F(BubbleEventsInReviewTest, SelectingAMarkSelectsItsEntry) {
  const fakes::FakeMark mark = fake.ImgEdit1.MarksIn("8").at(0);
  OnMarkReported(window, MarkReport{1, 0, mark.left, mark.top, mark.width, mark.height, 1, "8"});
  EXPECT_EQ(fake.lvwSettings.selectedKey, "OMR8");
}

TEST_F(BubbleEventsInReviewTest, ADoubleClickFlipsTheSelectedBubble) {
  fake.lvwSettings.SelectItem("OMR8");
  OnBubbleDoubleClick(window);
  // Bubble 8 was marked, so the double click unmarks it, shows 0 and makes the form unsaved.
  EXPECT_EQ(fake.lvwSettings.SubItemText("OMR8", 2), "0");
  EXPECT_TRUE(window.state.FormDirty);
}

}  // namespace
}  // namespace markwise
