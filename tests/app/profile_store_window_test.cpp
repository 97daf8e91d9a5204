// Opening, saving and deleting a profile in the main window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/form_review.h"
#include "app/main_commands.h"
#include "app/profile_store.h"
#include "app/profile_strip.h"
#include "app/profile_window.h"
#include "engine/analysis/numeric.h"
#include "engine/formats/profile_file.h"
#include "engine/storage/folder_listing.h"
#include "engine/tiff_structure.h"

namespace markwise {
namespace {

namespace fs = std::filesystem;
using testing::BubbleSpec;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::InkBox;
using testing::ProfileWindow;

// Two bubbles with radius 14, 50 pixels apart; the second has no name, which the list shows as
// "Un-named-<number>".
const std::vector<BubbleSpec> kTwoBubbles = {{100, 200, 14, "Q1A"}, {150, 200, 14, ""}};

class ProfileStoreWindow : public ProfileWindow {
 protected:
  // A profile "exam" over a one-page TIFF of the given width.
  std::string PutExam(int width = 600, std::string_view active = "1",
                      const std::vector<BubbleSpec>& bubbles = kTwoBubbles) {
    // One page 400 high with a single ink box, so only the width changes between tests.
    const std::string image = PutTiff("exam.tif", width, 400, {{{10, 10, 20, 20}}});
    return PutProfile("exam.bsp", image, active, bubbles);
  }
  bool Open(const std::string& path) {
    Window().state.ProfileFilePath = path;
    // Mirrors the window flow: the path goes into state first, and LoadProfile's result says
    // whether the profile was loaded.
    return LoadProfile(Window());
  }
  std::vector<std::string> MessagePanelTexts() const {
    return fake.LinesOf("StatusBar1[Message]=");
  }
  // The operator's click on "Profile Active", as the box reports it.
  void ClickActive() {
    // The box is flipped before the handler runs, as a real checkbox is toggled before its click
    // event, so the handler sees the new state.
    fake.chkActive.checked = !fake.chkActive.checked;
    OnActiveClicked(Window(), fake.chkActive.checked);
  }
  std::string ActiveIn(const std::string& path) const {
    pugi::xml_document document;
    EXPECT_TRUE(LoadProfileXml(path, document));
    // Reads Active straight from the file's root element, so it shows what reached disk rather
    // than the window's state.
    return document.first_child().attribute("Active").value();
  }
};

TEST_F(ProfileStoreWindow, OpeningAProfileLogsItAndShowsItsNameImageAndCount) {
  const std::string path = PutExam();
  ASSERT_TRUE(Open(path));

  EXPECT_THAT(ProfileLog(), ElementsAre("Loaded Profile: exam"));
  EXPECT_THAT(MessagePanelTexts(),
              ElementsAre("StatusBar1[Message]=Loaded Profile: exam",
                          "StatusBar1[Message]=Profile [exam], Image [exam.tif]"));
  // After an open, the ElapsedTime panel carries the bubble count.
  EXPECT_EQ(fake.StatusBar1.Panel("ElapsedTime"), "OMRs:2");
  EXPECT_EQ(fake.ImgEdit1.shownFile, Folders().ProfileImages + "exam.tif");
  EXPECT_EQ(Window().state.SourceImagePath, Folders().ProfileImages + "exam.tif");
  EXPECT_EQ(Window().current.ProfileFilePath, path);
  EXPECT_EQ(fake.ImgEdit1.Zoom(), 100);
  EXPECT_GE(fake.ImgEdit1.renders, 1);
}

TEST_F(ProfileStoreWindow, OpeningAProfileLeavesItReadyForEditing) {
  ASSERT_TRUE(Open(PutExam()));

  EXPECT_THAT(fake.lvwSettings.Keys(), ElementsAre("OMR1", "OMR2"));
  // The nameless second bubble is listed with its number, as "Un-named-2".
  EXPECT_THAT(fake.lvwSettings.Texts(), ElementsAre("Q1A", "Un-named-2"));
  EXPECT_EQ(fake.lvwSettings.SelectedKey(), "OMR1");
  EXPECT_EQ(fake.lvwSettings.lastEnsuredVisible, "OMR1");
  EXPECT_EQ(fake.ImgEdit1.selectedGroup, "0");
  // Two bubbles were loaded, so the next one added will start group 3.
  EXPECT_EQ(fake.ImgEdit1.currentGroup, "3") << "the group of the next bubble added";
  EXPECT_EQ(fake.ImgEdit1.tool, MarkTool::Select);
  EXPECT_EQ(fake.ImgEdit1.MarkCount(), 2);
  EXPECT_TRUE(Window().state.Editor.SelectMode);
  EXPECT_FALSE(Window().state.Editor.ShowingRunResult);
  EXPECT_FALSE(Window().state.ProfileDirty);
  // BubbleCount counts real bubbles. current.bubbles keeps slot 0 apart, which is why the
  // two-bubble profile shows size 3 elsewhere.
  EXPECT_EQ(Window().current.BubbleCount, 2);
  for (const char* key :
       {"Save", "Delete", "ZoomToOrig", "ZoomIn", "ZoomOut", "FitPage", "FitWidth"}) {
    EXPECT_TRUE(fake.MainToolbar.Usable(key)) << key;
  }
  for (const char* key : {"Select", "AddCircle", "Delete"}) {
    EXPECT_TRUE(fake.CfgToolBar.Usable(key)) << key;
  }
}

TEST_F(ProfileStoreWindow, OpeningReplacesTheBubblesOfTheProfileOpenBefore) {
  ASSERT_TRUE(Open(PutExam()));
  Window().state.ProfileDirty = true;
  // A profile with no bubbles over the same image. Opening it must clear the list and reset the
  // dirty flag set just before.
  const std::string empty = PutProfile("blank.bsp", Folders().ProfileImages + "exam.tif", "1");
  ASSERT_TRUE(Open(empty));
  EXPECT_EQ(fake.lvwSettings.ItemCount(), 0);
  // Size 1 is the reserved slot 0 alone, and the next group is "1" because no bubble is left.
  EXPECT_EQ(Window().current.bubbles.size(), 1u);
  EXPECT_EQ(fake.ImgEdit1.currentGroup, "1");
  EXPECT_FALSE(Window().state.ProfileDirty);
}

TEST_F(ProfileStoreWindow, OpeningAfterReviewDropsTheValueColumn) {
  // Columns as the review view leaves them. Opening a profile removes the Val column and gives the
  // name column a width of 1600.
  fake.lvwSettings.columns = {{"OMR Name", 1000}, {"Val", 400}};
  ASSERT_TRUE(Open(PutExam()));
  EXPECT_THAT(fake.lvwSettings.columns, ElementsAre(fakes::FakeColumn{"OMR Name", 1600}));
}

struct ActiveCase {
  const char* name;
  // An empty string is passed on to PutExam and leaves the attribute out of the file.
  const char* attribute;  // "" leaves it out
  bool ticked;
};

class ActiveBox : public ProfileStoreWindow, public ::testing::WithParamInterface<ActiveCase> {};

TEST_P(ActiveBox, IsTickedForExactlyOne) {
  // The box starts in the opposite state, so the check proves the open set it rather than leaving
  // it alone.
  fake.chkActive.checked = !GetParam().ticked;
  ASSERT_TRUE(Open(PutExam(600, GetParam().attribute)));
  EXPECT_EQ(fake.chkActive.Checked(), GetParam().ticked);
}

INSTANTIATE_TEST_SUITE_P(Attributes, ActiveBox,
                         ::testing::Values(ActiveCase{"One", "1", true},
                                           ActiveCase{"Zero", "0", false},
                                           ActiveCase{"Missing", "", false},
                                           ActiveCase{"OnePointZero", "1.0", false}),
                         [](const auto& test) { return std::string(test.param.name); });

// The zoom falls in steps of 4 % from 100 until the page is at most 750 view
// pixels wide.
TEST_F(ProfileStoreWindow, AWidePageOpensZoomedOutUntilItFits) {
  ASSERT_TRUE(Open(PutExam(2000)));
  // 2000 x 0.96^24 = 750.8 is still too wide; 0.96^25 gives 720.8.
  int steps = 0;
  for (const std::string& line : fake.LinesOf("ImgEdit1.Zoom="))
    steps += line != "ImgEdit1.Zoom=100";
  EXPECT_EQ(steps, 25);
  // 100 × 0.96^25 is about 36.04 percent, compared exactly because the zoom is stepped by repeated
  // multiplication.
  EXPECT_NEAR(fake.ImgEdit1.Zoom(), 100 * std::pow(0.96, 25), 1e-9);
  EXPECT_LE(fake.ImgEdit1.ShownWidth(), 750);
  // The bubbles were drawn at zoom 100, before the page was zoomed out.
  EXPECT_THAT(fake.ImgEdit1.MarksIn("1"),
              ElementsAre(fakes::FakeMark{86, 186, 28, 28, MarkTool::MarkedCircle}));
}

TEST_F(ProfileStoreWindow, ANarrowPageStaysAtFullSize) {
  ASSERT_TRUE(Open(PutExam(750)));
  // A 750-wide page already fits at 100, so no step is taken.
  EXPECT_EQ(fake.ImgEdit1.Zoom(), 100);
}

// A page view that zooms out no further than 2 %, as real views do.
class FlooredView final : public PageView {
 public:
  // Wraps the fake view and forwards every call unchanged, except SetZoom.
  explicit FlooredView(fakes::FakePageView& view) : view_(view) {}
  void ShowFile(std::string_view path) override { view_.ShowFile(path); }
  void ShowPage(const BilevelImage& page) override { view_.ShowPage(page); }
  void Render() override { view_.Render(); }
  std::string ShownFile() const override { return view_.ShownFile(); }
  void ClearView() override { view_.ClearView(); }
  int ImageHeight() const override { return view_.ImageHeight(); }
  int ShownWidth() const override { return view_.ShownWidth(); }
  double Zoom() const override { return view_.Zoom(); }
  // Any request below 2 percent is raised to 2, so the zoom stops falling once it reaches the
  // floor.
  void SetZoom(double percent) override { view_.SetZoom(std::max(percent, 2.0)); }
  void FitTo(FitMode mode) override { view_.FitTo(mode); }
  int ScrollX() const override { return view_.ScrollX(); }
  int ScrollY() const override { return view_.ScrollY(); }
  void SelectTool(MarkTool tool) override { view_.SelectTool(tool); }
  void StartGroup(std::string_view group) override { view_.StartGroup(group); }
  void UseGroup(std::string_view group) override { view_.UseGroup(group); }
  void SelectGroup(std::string_view group) override { view_.SelectGroup(group); }
  void DeleteGroup(std::string_view group) override { view_.DeleteGroup(group); }
  void DeleteSelectedMarks() override { view_.DeleteSelectedMarks(); }
  void DrawMark(int left, int top, int width, int height) override {
    view_.DrawMark(left, top, width, height);
  }

 private:
  // Not owned: the fake view must outlive this wrapper.
  fakes::FakePageView& view_;
};

// A page still wider than 750 view pixels at the view's smallest zoom must not
// keep the window busy for ever.
TEST_F(ProfileStoreWindow, AViewThatStopsZoomingOutEndsTheFit) {
  const std::string path = PutExam();
  // At the 2 percent floor this page is still 100000 × 0.02 = 2000 view pixels wide, so the fit
  // can never reach 750 by zooming.
  fake.ImgEdit1.pageSizes[Folders().ProfileImages + "exam.tif"] = {100000, 400};
  FlooredView floored(fake.ImgEdit1);
  Screen screen = fake.screen;
  // A copy of the fake screen with every member kept except the page view, which is swapped for
  // the floored wrapper.
  Screen withFloor{screen.MainToolbar,   screen.CfgToolBar,    screen.StatusBar1,
                   screen.ProgressBar1,  screen.chkActive,     screen.cboProfiles,
                   screen.ImgThumbnail1, screen.lvwReview,     floored,
                   screen.lvwSettings,   screen.CommonDialog1, screen.MsgBox,
                   screen.Events};
  MainWindow window(withFloor, settings, clock);  // the bars already have their buttons
  window.state.ProfileFilePath = path;

  ASSERT_TRUE(LoadProfile(window));

  EXPECT_EQ(fake.ImgEdit1.Zoom(), 2);
  // The fit ends at the floor with the page still 2000 wide, rather than looping.
  EXPECT_EQ(fake.ImgEdit1.ShownWidth(), 2000);
}

TEST_F(ProfileStoreWindow, APngProfileIsShownThroughItsTwoColourCopy) {
  // A grey PNG with one ink box; its top-left corner is at 40, 50.
  const std::string png = PutGreyImage("form.png", FIF_PNG, 300, 200, {InkBox{40, 50, 30, 20}});
  const std::string path = PutProfile("survey.bsp", png, "1", kTwoBubbles);
  ASSERT_TRUE(Open(path));

  // The PNG is not shown directly: a two-colour copy in the Temp folder becomes both the shown
  // file and SourceImagePath.
  const std::string copy = Folders().Temp + "temp.tif";
  EXPECT_EQ(fake.ImgEdit1.shownFile, copy);
  EXPECT_EQ(Window().state.SourceImagePath, copy);
  EXPECT_THAT(MessagePanelTexts(),
              Contains("StatusBar1[Message]=Profile [survey], Image [form.png]"));
  const auto pages = TiffStructure::Read(copy);
  ASSERT_TRUE(pages);
  EXPECT_EQ(pages->at(0).compression, kCompressionGroup4);
  const FiBitmap shown = LoadBitmapAs(copy, FIF_TIFF);
  ASSERT_TRUE(shown);
  EXPECT_TRUE(testing::BitSet(shown.get(), 45, 55)) << "ink is the set bit";
  EXPECT_TRUE(testing::LooksInked(shown.get(), 45, 55));
  // Point 5, 5 lies outside the ink box, so its bit must be clear.
  EXPECT_FALSE(testing::BitSet(shown.get(), 5, 5));

  // Saving never rewrites Image: the file still names the PNG.
  ASSERT_TRUE(SaveProfile(Window()));
  pugi::xml_document document;
  ASSERT_TRUE(LoadProfileXml(path, document));
  // The saved Image is still the PNG path, not the temporary copy the view shows.
  EXPECT_EQ(std::string(document.first_child().attribute("Image").value()), png);
}

TEST_F(ProfileStoreWindow, AProfileThatCannotBeReadChangesNothing) {
  const std::string good = PutExam();
  ASSERT_TRUE(Open(good));
  Window().state.ProfileDirty = true;
  // Holds the good file's bytes as they stood after the open.
  const std::string text = ReadBytes(good);
  WriteBytes(Folders().Profiles + "broken.bsp", "<Markwise Profile=");
  fake.transcript.Clear();

  // The open fails before anything replaces the loaded profile.
  EXPECT_FALSE(Open(Folders().Profiles + "broken.bsp"));

  EXPECT_THAT(ProfileLog().back(), HasSubstr("Profile not loaded: broken.bsp: "));
  // After the transcript was cleared, the failure writes only one status message.
  EXPECT_THAT(fake.transcript.Lines(),
              ElementsAre(HasSubstr("StatusBar1[Message]=Profile not loaded")));
  EXPECT_EQ(Window().current.ProfileFilePath, good);
  // Three slots: the reserved slot 0 plus the two bubbles of the good profile.
  EXPECT_EQ(Window().current.bubbles.size(), 3u);
  EXPECT_TRUE(Window().state.ProfileDirty);
  // The document still belongs to the good file: saving writes it there.
  Window().state.ProfileFilePath = good;
  ASSERT_TRUE(SaveProfile(Window()));
  // Saving went to the good file; the broken one keeps its bytes.
  EXPECT_EQ(ReadBytes(Folders().Profiles + "broken.bsp"), "<Markwise Profile=");
}

TEST_F(ProfileStoreWindow, AMissingImageIsLoggedAndTheBubblesStillShow) {
  const std::string path =
      PutProfile("lost.bsp", Folders().ProfileImages + "gone.jpg", "1", kTwoBubbles);
  ASSERT_TRUE(Open(path));
  // The image is missing, but the open still succeeds and lists both bubbles. With no page to fit,
  // the zoom stays at 100.
  EXPECT_TRUE(Logged("Profile image not found: " + Folders().ProfileImages + "gone.jpg"));
  EXPECT_EQ(fake.lvwSettings.ItemCount(), 2);
  EXPECT_EQ(fake.ImgEdit1.Zoom(), 100);
}

TEST_F(ProfileStoreWindow, SavingWritesTheFileLogsAndRebuildsTheStrip) {
  const std::string path = PutExam();
  ASSERT_TRUE(Open(path));
  // The name holds XML special characters, and the read-back below must match, so the writer and
  // the reader have to agree on escaping.
  Window().current.bubbles[1].Name = "Renamed <&>";
  // Bubble 2 is taken out of use and the count lowered to match; the file then holds only bubble
  // 1, with Count 1.
  Window().current.bubbles[2].InUse = false;
  --Window().current.BubbleCount;
  Window().state.ProfileDirty = true;
  fake.transcript.Clear();

  ASSERT_TRUE(SaveProfile(Window()));

  EXPECT_TRUE(Logged("Saved Profile: exam"));
  EXPECT_TRUE(fake.transcript.Contains("StatusBar1[Message]=Saved Profile: exam"));
  EXPECT_FALSE(Window().state.ProfileDirty);
  const Expected<Profile> saved = ReadProfileFile(path);
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->Verariz.size(), 1u);
  EXPECT_EQ(saved->Verariz[0].Name, "Renamed <&>");
  EXPECT_EQ(saved->Count, 1);
  // The strip was rebuilt after the save, from the file as saved.
  EXPECT_TRUE(fake.transcript.Contains("ImgThumbnail1.StripFile(" + Folders().Profiles +
                                       "Markwise_Profiles.tif)"));
  // The rebuilt list comes from the folder, where exam is the only profile.
  ASSERT_EQ(Window().profiles.profiles.size(), 1u);
  EXPECT_EQ(Window().profiles.profiles[0].Count, 1);
  // The open profile stays as it was, so a second save writes the same file.
  EXPECT_EQ(Window().current.ProfileFilePath, path);
  ASSERT_TRUE(SaveProfile(Window()));
  EXPECT_EQ(ReadProfileFile(path)->Verariz[0].Name, "Renamed <&>");
}

// A click on the box is an edit of the profile, which reaches the file with
// the save.
TEST_F(ProfileStoreWindow, TheActiveBoxReachesTheFileOnlyWhenSaved) {
  const std::string path = PutExam();
  // The strip is built first, so profiles.ActiveProfileCount is counted from the files: 1 before
  // the save and 0 after it.
  BuildProfileStrip(Window());
  ASSERT_TRUE(Open(path));
  const std::string before = ReadBytes(path);

  ClickActive();
  // The click changes state at once but leaves the file's bytes and the file-based count alone
  // until the save.
  EXPECT_FALSE(Window().state.ProfileActive);
  EXPECT_TRUE(Window().state.ProfileDirty);
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_EQ(Window().profiles.ActiveProfileCount, 1);

  ASSERT_TRUE(SaveProfile(Window()));
  EXPECT_EQ(ActiveIn(path), "0");
  EXPECT_FALSE(Window().state.ProfileDirty);
  EXPECT_EQ(Window().profiles.ActiveProfileCount, 0);
  EXPECT_EQ(Window().state.ActiveProfileCount, 0);
}

// The box only shows the profile's Active; the save never reads it back.
TEST_F(ProfileStoreWindow, TheSaveWritesActiveAsTheProfileHoldsIt) {
  const std::string path = PutExam(600, "1");
  ASSERT_TRUE(Open(path));
  // The box is unchecked without going through OnActiveClicked, so the profile's own Active value
  // is unchanged.
  fake.chkActive.checked = false;
  ASSERT_TRUE(SaveProfile(Window()));
  EXPECT_EQ(ActiveIn(path), "1");
}

TEST_F(ProfileStoreWindow, AClickWithoutAProfileOpenPutsTheBoxBack) {
  // No profile is open, so the handler undoes the click and leaves the box clear.
  ClickActive();
  EXPECT_FALSE(fake.chkActive.Checked());
  EXPECT_FALSE(Window().state.ProfileDirty);
  EXPECT_FALSE(Window().state.ProfileActive);
}

// Ways to leave the open profile, each guarded by the unsaved-work prompt.
struct Leaving {
  const char* name;
  // Plain function pointer, so each case can be a capture-free lambda acting on the window.
  void (*leave)(MainWindow& window);
};

class ActiveTickedAlone : public ProfileStoreWindow,
                          public ::testing::WithParamInterface<Leaving> {};

TEST_P(ActiveTickedAlone, AsksOnLeavingAndYesWritesTheTick) {
  // The open profile starts inactive, so after the click only the tick separates it from the file.
  // A second profile is there for the way that opens another one.
  const std::string path = PutExam(600, "0");
  PutProfile("other.bsp", Folders().ProfileImages + "exam.tif", "1");
  BuildProfileStrip(Window());
  ASSERT_TRUE(Open(path));
  ClickActive();
  fake.MsgBox.Answer(PromptAnswer::Yes);

  GetParam().leave(Window());

  ASSERT_FALSE(fake.MsgBox.asked.empty());
  // The prompt names the profile by the base name of its path.
  EXPECT_EQ(fake.MsgBox.asked[0].text, "Save changes to Profile \"" + BaseNameOf(path) + "\"?");
  EXPECT_EQ(fake.MsgBox.asked[0].buttons, PromptButtons::YesNoCancel);
  // Yes saves before leaving, so the tick reaches the file as Active "1".
  EXPECT_EQ(ActiveIn(path), "1");
  EXPECT_FALSE(Window().state.ProfileDirty);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ActiveTickedAlone,
    ::testing::Values(
        Leaving{"OpeningAnotherProfile",
                [](MainWindow& window) {
                  // ProfileIndexOf counts from 0 while thumbnails are numbered from 1.
                  OnThumbnailClick(window, ProfileIndexOf(window.profiles, "other") + 1);
                }},
        Leaving{"Process", [](MainWindow& window) { OnMainToolbarButton(window, "Process"); }},
        Leaving{"Review", [](MainWindow& window) { OnMainToolbarButton(window, "Review"); }},
        Leaving{"Closing", [](MainWindow& window) { (void)QueryClose(window); }}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ProfileStoreWindow, ASaveThatFailsIsReportedAndKeepsTheChanges) {
  ASSERT_TRUE(Open(PutExam()));
  Window().state.ProfileDirty = true;
  // With the Profiles folder gone, writing the file fails.
  fs::remove_all(Folders().Profiles);
  fake.transcript.Clear();

  EXPECT_FALSE(SaveProfile(Window()));

  EXPECT_TRUE(Window().state.ProfileDirty);
  EXPECT_THAT(ProfileLog().back(), HasSubstr("Profile not saved: exam: "));
  ASSERT_EQ(fake.MsgBox.asked.size(), 1u);
  EXPECT_THAT(fake.MsgBox.asked[0].text, HasSubstr("could not be saved"));
  EXPECT_EQ(fake.MsgBox.asked[0].buttons, PromptButtons::Ok);
  EXPECT_FALSE(Logged("Saved Profile: exam"));
  // A failed save triggers no strip rebuild, so the thumbnail control gets no call.
  EXPECT_TRUE(fake.LinesOf("ImgThumbnail1").empty()) << "nothing to rebuild";
}

TEST_F(ProfileStoreWindow, DeclinedDeletionChangesNothingAndLogsNothing) {
  const std::string path = PutExam();
  ASSERT_TRUE(Open(path));
  // The day's profile log as it stood before the prompt; the comparison afterwards proves a
  // declined deletion logs nothing.
  const std::string log = ReadBytes(Window().profileLog.PathFor(clock.Now()));
  fake.transcript.Clear();
  fake.MsgBox.Answer(PromptAnswer::No);

  EXPECT_FALSE(DeleteProfile(Window()));

  // The only thing shown is the Yes/No prompt whose default is No.
  EXPECT_THAT(fake.transcript.Lines(), ElementsAre("MsgBox.Ask(YesNoDefaultNo: Delete profile \"" +
                                                   fs::path(path).stem().string() + "\"?)"));
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(ReadBytes(Window().profileLog.PathFor(clock.Now())), log);
}

TEST_F(ProfileStoreWindow, AcceptedDeletionRemovesTheFileAndClearsTheView) {
  // A second profile over a blank 100 by 100 page, so the strip keeps one thumbnail after the
  // deletion.
  const std::string keep = PutProfile("keep.bsp", PutTiff("keep.tif", 100, 100, {{}}), "1");
  const std::string path = PutExam();
  BuildProfileStrip(Window());
  ASSERT_TRUE(Open(path));
  Window().state.ProfileDirty = true;
  fake.MsgBox.Answer(PromptAnswer::Yes);

  EXPECT_TRUE(DeleteProfile(Window()));

  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(Logged("Deleted Profile: exam"));
  EXPECT_TRUE(fake.transcript.Contains("StatusBar1[Message]=Deleted Profile: exam"));
  EXPECT_EQ(fake.ImgEdit1.shownFile, "");
  EXPECT_EQ(fake.ImgEdit1.MarkCount(), 0);
  EXPECT_EQ(fake.lvwSettings.ItemCount(), 0);
  ASSERT_EQ(Window().profiles.profiles.size(), 1u);
  EXPECT_EQ(Window().profiles.profiles[0].Name, "keep");
  EXPECT_EQ(fake.ImgThumbnail1.ThumbCount(), 1);
  EXPECT_EQ(Window().current.ProfileFilePath, path) << "the paths stay in place";
  // Nothing is open any more: no prompt for the deleted profile's changes, and
  // no save that would bring it back.
  EXPECT_FALSE(Window().state.ProfileDirty);
  EXPECT_FALSE(fake.MainToolbar.Usable("Save"));
  EXPECT_FALSE(fake.MainToolbar.Usable("Delete"));
  EXPECT_FALSE(fake.CfgToolBar.Usable("AddCircle"));
  // The Active box is disabled along with the editing buttons.
  EXPECT_FALSE(fake.chkActive.Enabled());
  EXPECT_TRUE(fs::exists(Folders().ProfileImages + "exam.tif")) << "the image is left alone";
}

TEST_F(ProfileStoreWindow, DeletingTheLastProfileEmptiesTheStrip) {
  const std::string path = PutExam();
  BuildProfileStrip(Window());
  ASSERT_TRUE(Open(path));
  fake.MsgBox.Answer(PromptAnswer::Yes);
  EXPECT_TRUE(DeleteProfile(Window()));
  EXPECT_EQ(fake.ImgThumbnail1.ThumbCount(), 0);
  EXPECT_EQ(fake.ImgThumbnail1.file, "");
}

TEST_F(ProfileStoreWindow, AReadOnlyProfileIsNotDeleted) {
  const std::string path = PutExam();
  ASSERT_TRUE(Open(path));
  // Read, but not write, permission for everyone. Yes is answered, so the refusal comes from the
  // file check, not the prompt.
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fake.transcript.Clear();
  fake.MsgBox.Answer(PromptAnswer::Yes);

  EXPECT_FALSE(DeleteProfile(Window()));

  EXPECT_TRUE(fs::exists(path));
  EXPECT_THAT(ProfileLog().back(), HasSubstr("Profile not deleted: exam: the file is read-only"));
  // The first prompt is the delete confirmation; the second reports the failure.
  ASSERT_EQ(fake.MsgBox.asked.size(), 2u);
  EXPECT_THAT(fake.MsgBox.asked[1].text, HasSubstr("could not be deleted"));
  EXPECT_EQ(fake.lvwSettings.ItemCount(), 2) << "the profile stays open";
  EXPECT_NE(fake.ImgEdit1.shownFile, "");
  EXPECT_TRUE(fake.MainToolbar.Usable("Save"));
  // Owner write is given back before the test ends.
  fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(ProfileStoreWindow, ProfileFilesAreFoundWhateverTheCaseOfTheirExtension) {
  const std::string path = PutProfile("Upper.BSP", "/none.tif", "1");
  // Found as "Upper.BSP" although the search name has no extension and the case differs.
  EXPECT_EQ(ProfileFilePathOf(Folders().Profiles, "Upper"), path);
  // When no file exists, the result is the name with a lower-case ".bsp" added.
  EXPECT_EQ(ProfileFilePathOf(Folders().Profiles, "absent"), Folders().Profiles + "absent.bsp");
}

}  // namespace
}  // namespace markwise
