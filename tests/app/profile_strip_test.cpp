/*
 * Checks the profile thumbnail strip: BuildProfileStrip writes one page per loaded profile into
 * Markwise_Profiles.tif and hands that file to the thumbnail control. The click and hover handlers
 * map a thumbnail number, counted from 1, back onto window.profiles.profiles. Tests read the strip
 * file directly through FreeImage, page by page in profile order, and follow the window through
 * the fake screen's transcript. Tests build the strip before clicking, so a thumbnail number
 * refers to the profile list that build loaded.
 */
#include "app/profile_strip.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "app/profile_store.h"
#include "app/profile_window.h"
#include "decode/page_admin.h"
#include "engine/storage/folder_listing.h"
#include "engine/tiff_structure.h"

namespace markwise {
namespace {

namespace fs = std::filesystem;
using testing::BitSet;
using testing::BubbleSpec;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::InkBox;
using testing::LooksInked;
using testing::ProfileWindow;

class ProfileStrip : public ProfileWindow {
 protected:
  std::string StripPath() const { return Folders().Profiles + "Markwise_Profiles.tif"; }

  // Page `index` (from 0) of the strip file.
  FiBitmap StripPage(int index) const {
    // Opened as an existing file, read-only; a missing or unreadable strip gives a null result.
    FIMULTIBITMAP* file = FreeImage_OpenMultiBitmap(FIF_TIFF, StripPath().c_str(), FALSE, TRUE);
    if (file == nullptr) return nullptr;
    FIBITMAP* locked = FreeImage_LockPage(file, index);
    // The clone outlives the file, which is closed before returning. A page index past the end
    // gives a null copy.
    FiBitmap copy(locked != nullptr ? FreeImage_Clone(locked) : nullptr);
    // Unlocked as unchanged, so nothing is written back to the strip.
    if (locked != nullptr) FreeImage_UnlockPage(file, locked, FALSE);
    FreeImage_CloseMultiBitmap(file);
    return copy;
  }

  // The strip page of the profile of that name.
  FiBitmap PageOf(const std::string& name) const {
    // Strip pages follow the order of window->profiles.profiles, so the profile's index is its
    // page index.
    for (std::size_t i = 0; i < window->profiles.profiles.size(); ++i) {
      if (window->profiles.profiles[i].Name == name) return StripPage(static_cast<int>(i));
    }
    ADD_FAILURE() << "no profile " << name;
    return nullptr;
  }

  // Three profiles: a over a two-page TIFF, b over a JPEG, c over a PNG, each
  // page with its ink in a place of its own.
  void PutThreeProfiles() {
    // Each image puts its ink in a different place, so a page can be told apart from the others.
    // a's second page has ink at 150, 60, which must not reach the strip.
    PutProfile("a.bsp", PutTiff("a.tif", 200, 100, {{{10, 10, 20, 20}}, {{150, 60, 20, 20}}}));
    PutProfile("b.bsp", PutGreyImage("b.jpg", FIF_JPEG, 240, 120, {{60, 30, 40, 40}}));
    PutProfile("c.bsp", PutGreyImage("c.png", FIF_PNG, 160, 80, {{100, 20, 30, 30}}));
  }

  // Opens thumbnail n as the operator would, from a strip just built.
  void Click(int n) { OnThumbnailClick(Window(), n); }
};

TEST_F(ProfileStrip, HasTheFirstPageOfEachProfileImageInGroup4) {
  PutThreeProfiles();
  BuildProfileStrip(Window());

  EXPECT_EQ(fake.ImgThumbnail1.file, StripPath());
  ASSERT_EQ(fake.ImgThumbnail1.ThumbCount(), 3);
  // Captions read "Profile n of N", with n counted from 1.
  EXPECT_EQ(fake.ImgThumbnail1.CaptionOf(1), "Profile 1 of 3");
  EXPECT_EQ(fake.ImgThumbnail1.CaptionOf(3), "Profile 3 of 3");
  PageAdmin strip;
  ASSERT_TRUE(strip.AdminFile(StripPath()));
  EXPECT_EQ(strip.PageCount(), 3);
  const auto pages = TiffStructure::Read(StripPath());
  ASSERT_TRUE(pages);
  ASSERT_EQ(pages->size(), 3u);
  for (const TiffPageTags& page : *pages) {
    EXPECT_EQ(page.compression, kCompressionGroup4);
    // Every page is one bit deep and Group 4 compressed, whatever format the source image had.
    EXPECT_EQ(page.bitsPerSample, 1u);
  }

  const FiBitmap a = PageOf("a");
  ASSERT_TRUE(a);
  EXPECT_EQ(FreeImage_GetWidth(a.get()), 200u);
  EXPECT_TRUE(LooksInked(a.get(), 15, 15)) << "the first page";
  EXPECT_FALSE(LooksInked(a.get(), 155, 65)) << "not the second";

  const FiBitmap b = PageOf("b");
  ASSERT_TRUE(b);
  EXPECT_EQ(FreeImage_GetWidth(b.get()), 240u);
  // BitSet reads the raw bit and LooksInked reads the displayed colour, so together they show the
  // JPEG page was made two-colour with ink as the set bit, yet still looks dark.
  EXPECT_TRUE(BitSet(b.get(), 80, 50)) << "reduced to two colours and inverted: ink is set";
  EXPECT_FALSE(BitSet(b.get(), 10, 10));
  EXPECT_TRUE(LooksInked(b.get(), 80, 50)) << "and it still looks as it did";

  const FiBitmap c = PageOf("c");
  ASSERT_TRUE(c);
  EXPECT_TRUE(BitSet(c.get(), 110, 30));
  EXPECT_FALSE(BitSet(c.get(), 10, 10));

  EXPECT_EQ(Window().state.ProfileCount, 3);
  // The File panel summary is refreshed by the build as well.
  EXPECT_EQ(fake.StatusBar1.Panel("File"), "Profiles:3, Active:3");
}

TEST_F(ProfileStrip, LeavesTheProfileImagesAsTheyWere) {
  PutThreeProfiles();
  const std::string before = ReadBytes(Folders().ProfileImages + "a.tif");
  BuildProfileStrip(Window());
  EXPECT_EQ(ReadBytes(Folders().ProfileImages + "a.tif"), before);
  PageAdmin copy;
  // The scratch copy in Temp is cut down to one page; the source TIFF keeps both.
  copy.AdminFile(Folders().Temp + "temp2.tif");
  EXPECT_EQ(copy.PageCount(), 1) << "the scratch copy is cut to its first page";
}

TEST_F(ProfileStrip, AProfileWithoutItsImageGetsABlankPageAndALogLine) {
  PutProfile("a.bsp", PutTiff("a.tif", 200, 100, {{{10, 10, 20, 20}}}));
  PutProfile("lost.bsp", Folders().ProfileImages + "gone.png");
  // A .bmp image is not made into a strip page, just like a missing file.
  PutProfile("odd.bsp", Folders().ProfileImages + "form.bmp");
  BuildProfileStrip(Window());

  // Blank pages stand in for the images that cannot be shown, so page i still belongs to profile
  // i.
  ASSERT_EQ(fake.ImgThumbnail1.ThumbCount(), 3) << "in step with the profiles";
  EXPECT_TRUE(LoggedContaining("Profile image not shown: " + Folders().ProfileImages + "gone.png"));
  EXPECT_TRUE(LoggedContaining("Profile image not shown: " + Folders().ProfileImages + "form.bmp"));
  for (const char* name : {"lost", "odd"}) {
    const FiBitmap blank = PageOf(name);
    ASSERT_TRUE(blank) << name;
    EXPECT_FALSE(LooksInked(blank.get(), 5, 5)) << name;
    EXPECT_FALSE(LooksInked(blank.get(), 400, 500)) << name;
  }
  // The page after a missing image is not the one before it.
  EXPECT_TRUE(LooksInked(PageOf("a").get(), 15, 15));
}

TEST_F(ProfileStrip, WithNoProfilesIsGivenNoFileAndClicksDoNothing) {
  // A stale strip file is present, yet with no profiles the control is given an empty file name
  // instead of it.
  WriteBytes(StripPath(), "an old strip");
  BuildProfileStrip(Window());
  EXPECT_TRUE(fake.transcript.Contains("ImgThumbnail1.StripFile()"));
  EXPECT_EQ(fake.ImgThumbnail1.ThumbCount(), 0);
  fake.transcript.Clear();

  Click(1);
  // Both an in-range-looking number and 0 are ignored while the list is empty, and so is hover.
  Click(0);
  OnThumbnailHover(Window(), 1);

  EXPECT_TRUE(fake.transcript.Lines().empty()) << fake.transcript.Text();
  EXPECT_EQ(Window().SelectedProfileNumber, 0);
}

TEST_F(ProfileStrip, AClickOpensProfileNMinusOneAndEnablesEditing) {
  PutThreeProfiles();
  BuildProfileStrip(Window());
  // A thumbnail is already selected, so the check below shows the click replaces the selection
  // rather than adding to it.
  fake.ImgThumbnail1.ThumbSelected(1);

  Click(2);

  const Profile& second = Window().profiles.profiles[1];
  EXPECT_EQ(Window().state.ProfileFilePath, Folders().Profiles + second.Name + ".bsp");
  EXPECT_EQ(Window().current.ProfileFilePath, Window().state.ProfileFilePath);
  EXPECT_TRUE(Logged("Loaded Profile: " + second.Name));
  EXPECT_EQ(Window().SelectedProfileNumber, 2);
  EXPECT_THAT(fake.ImgThumbnail1.selected, ElementsAre(2));
  EXPECT_TRUE(fake.chkActive.Enabled());
  EXPECT_TRUE(fake.chkActive.Checked());
  for (const char* key : {"Select", "AddCircle", "Delete"}) {
    EXPECT_TRUE(fake.CfgToolBar.Usable(key)) << key;
  }
  EXPECT_TRUE(fake.MainToolbar.Usable("Save"));
}

TEST_F(ProfileStrip, CancelAtTheUnsavedChangesPromptLeavesEverythingAsItWas) {
  PutThreeProfiles();
  BuildProfileStrip(Window());
  Click(1);
  // An added bubble, kept in memory only, whose survival below shows Cancel discarded nothing.
  Window().current.bubbles.push_back(OmrBubble{"added", 5, 5, 3, 0, true, 0, -1});
  Window().state.ProfileDirty = true;
  const std::string path = Window().state.ProfileFilePath;
  const std::string file = ReadBytes(path);
  fake.transcript.Clear();
  fake.MsgBox.Answer(PromptAnswer::Cancel);

  Click(3);

  EXPECT_THAT(fake.transcript.Lines(),
              ElementsAre("MsgBox.Ask(YesNoCancel: Save changes to Profile \"" + BaseNameOf(path) +
                          "\"?)"));
  EXPECT_EQ(Window().state.ProfileFilePath, path);
  EXPECT_EQ(Window().SelectedProfileNumber, 1);
  EXPECT_THAT(fake.ImgThumbnail1.selected, ElementsAre(1));
  EXPECT_TRUE(Window().state.ProfileDirty);
  EXPECT_EQ(Window().current.bubbles.back().Name, "added");
  EXPECT_EQ(ReadBytes(path), file);
}

TEST_F(ProfileStrip, YesAtThePromptSavesBeforeOpeningTheOther) {
  PutProfile("a.bsp", PutTiff("a.tif", 200, 100, {{}}), "1", {{50, 50, 14, "Q1"}});
  PutProfile("b.bsp", PutTiff("b.tif", 200, 100, {{}}));
  BuildProfileStrip(Window());
  // The strip's order is not fixed by this test, so the thumbnail number of a is looked up. 3 − a
  // is then the other one: 1 becomes 2 and 2 becomes 1.
  const int a = Window().profiles.profiles[0].Name == "a" ? 1 : 2;
  Click(a);
  Window().current.bubbles[1].Name = "Q1 renamed";
  Window().state.ProfileDirty = true;
  fake.MsgBox.Answer(PromptAnswer::Yes);

  Click(3 - a);

  EXPECT_TRUE(Logged("Saved Profile: a"));
  // Yes saved a's edit to its file before b was opened.
  EXPECT_EQ(ReadProfileFile(Folders().Profiles + "a.bsp")->Verariz[0].Name, "Q1 renamed");
  EXPECT_EQ(Window().SelectedProfileNumber, 3 - a);
  EXPECT_EQ(Window().state.ProfileFilePath, Folders().Profiles + "b.bsp");
  EXPECT_FALSE(Window().state.ProfileDirty);
}

TEST_F(ProfileStrip, AProfileThatCannotBeReadAnyMoreLeavesTheOpenOneInPlace) {
  PutProfile("a.bsp", PutTiff("a.tif", 200, 100, {{}}), "1", {{50, 50, 14, "Q1"}});
  PutProfile("b.bsp", PutTiff("b.tif", 200, 100, {{}}));
  BuildProfileStrip(Window());
  const int a = Window().profiles.profiles[0].Name == "a" ? 1 : 2;
  Click(a);
  // b is made unreadable after the strip was built, so the click still maps to it but the load
  // fails.
  WriteBytes(Folders().Profiles + "b.bsp", "<Markwise");

  Click(3 - a);

  EXPECT_TRUE(LoggedContaining("Profile not loaded: b.bsp"));
  EXPECT_EQ(Window().state.ProfileFilePath, Folders().Profiles + "a.bsp");
  EXPECT_EQ(Window().current.ProfileFilePath, Folders().Profiles + "a.bsp");
  EXPECT_EQ(Window().SelectedProfileNumber, a);
  EXPECT_THAT(fake.ImgThumbnail1.selected, ElementsAre(a));
  // The list still shows a's bubble.
  EXPECT_THAT(fake.lvwSettings.Texts(), ElementsAre("Q1"));
}

TEST_F(ProfileStrip, AProfileFileWithACapitalExtensionOpens) {
  PutProfile("Exam.BSP", PutTiff("exam.tif", 200, 100, {{}}), "1", {{50, 50, 14, "Q1"}});
  BuildProfileStrip(Window());
  Click(1);
  // The path keeps the file's own upper-case extension.
  EXPECT_EQ(Window().state.ProfileFilePath, Folders().Profiles + "Exam.BSP");
  EXPECT_THAT(fake.lvwSettings.Texts(), ElementsAre("Q1"));
}

TEST_F(ProfileStrip, HoveringShowsTheProfileName) {
  PutThreeProfiles();
  BuildProfileStrip(Window());
  OnThumbnailHover(Window(), 3);
  EXPECT_EQ(fake.ImgThumbnail1.toolTip, Window().profiles.profiles[2].Name);
  OnThumbnailHover(Window(), 0);
  OnThumbnailHover(Window(), -1);
  // Numbers 0, −1 and 4 fall outside 1..3 and leave the tooltip as it was.
  OnThumbnailHover(Window(), 4);
  EXPECT_EQ(fake.ImgThumbnail1.toolTip, Window().profiles.profiles[2].Name);
}

TEST_F(ProfileStrip, RebuildingLeavesTheOpenProfileAlone) {
  PutThreeProfiles();
  BuildProfileStrip(Window());
  Click(2);
  const std::string path = Window().current.ProfileFilePath;
  const std::string image = Window().current.SourceImagePath;
  Window().state.ProfileDirty = true;

  // Rebuilding the strip must not reload or close the open profile or clear its unsaved flag.
  BuildProfileStrip(Window());

  EXPECT_EQ(Window().current.ProfileFilePath, path);
  EXPECT_EQ(Window().current.SourceImagePath, image);
  EXPECT_TRUE(Window().state.ProfileDirty);
  EXPECT_TRUE(ProfileElement(Window().current));
}

}  // namespace
}  // namespace markwise
