// Creating a profile from the scan of a blank form, in the main window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/main_commands.h"
#include "app/profile_store.h"
#include "app/profile_window.h"
#include "engine/formats/profile_file.h"
#include "formgen/form_generator.h"

namespace markwise {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::ProfileWindow;

// A small form of three bubbles in a row, 3 x 2 inches at 300 dpi.
formgen::FormLayout ThreeBubbles() {
  // A page 3 by 2 inches at 300 dpi is 900 by 600 pixels. Q1A's centre at half an inch lands at
  // pixel 150.
  formgen::FormLayout layout;
  layout.name = "three";
  layout.pageWidth = 3;
  layout.pageHeight = 2;
  layout.bubbles = {{"Q1A", 0.5, 0.5}, {"Q1B", 1.0, 0.5}, {"Q1C", 1.5, 0.5}};
  return layout;
}

class CreateProfileTest : public ProfileWindow {
 protected:
  // The blank form saved under `name` in ProfileImages, in the format its
  // extension names.
  std::string PutBlankForm(const std::string& name) const {
    // Rendered with default options, then saved in the format the file name's extension names.
    const formgen::Page page = formgen::RenderForm(ThreeBubbles(), formgen::RenderOptions{});
    const std::string path = Folders().ProfileImages + name;
    std::string reason;
    // A failed save is reported with its reason, and the path is returned all the same.
    EXPECT_TRUE(formgen::SavePage(page.bitmap.get(), path, &reason)) << reason;
    return path;
  }
  // CreateProfile takes the profile's path, name and source image from the window state set here.
  bool Create(const std::string& image, const std::string& name = "survey") {
    Window().state.ProfileFilePath = Folders().Profiles + name + ".bsp";
    Window().state.ProfileName = name;
    Window().state.SourceImagePath = image;
    return CreateProfile(Window());
  }
};

TEST_F(CreateProfileTest, WritesTheProfileAndOpensItForEditing) {
  const std::string image = PutBlankForm("form.tif");
  // Columns and zoom are set first so the test can check that creation replaces them.
  fake.lvwSettings.columns = {{"OMR Name", 1000}, {"Val", 400}};
  fake.ImgEdit1.SetZoom(40);

  ASSERT_TRUE(Create(image));

  const std::string path = Folders().Profiles + "survey.bsp";
  const Expected<Profile> written = ReadProfileFile(path);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->Verariz.size(), 3u);
  EXPECT_TRUE(written->Active);
  pugi::xml_document document;
  ASSERT_TRUE(LoadProfileXml(path, document));
  EXPECT_EQ(std::string(document.first_child().attribute("Image").value()), image);
  EXPECT_EQ(std::string(document.first_child().attribute("Profile").value()), "survey");

  EXPECT_THAT(ProfileLog(),
              ::testing::IsSupersetOf(
                  {"New Profile: <survey> 3 OMR Verariz Identified.", "Created Profile: survey"}));
  EXPECT_EQ(fake.ImgEdit1.shownFile, image) << "a TIFF whose bits are ink is shown itself";
  // The list ends with one name column, whatever columns it had before.
  EXPECT_THAT(fake.lvwSettings.columns, ElementsAre(fakes::FakeColumn{"OMR Name", 1600}));
  EXPECT_THAT(fake.lvwSettings.Keys(), ElementsAre("OMR1", "OMR2", "OMR3"));
  EXPECT_THAT(fake.lvwSettings.Texts(), ElementsAre("Un-named-1", "Un-named-2", "Un-named-3"));
  // Marks are drawn at zoom 100 before the page is fitted to the view's width.
  EXPECT_TRUE(fake.transcript.Contains("ImgEdit1.Zoom=100"));
  // The mark of bubble 1 starts at 150 - 14 = 136 and is 28 wide, drawn at zoom 100.
  EXPECT_THAT(fake.ImgEdit1.MarksIn("1"),
              ElementsAre(fakes::FakeMark{136, 136, 28, 28, MarkTool::MarkedCircle}));
  // Fitting to width scales the page's 900 pixels to 800, giving a zoom of about 88.9.
  EXPECT_DOUBLE_EQ(fake.ImgEdit1.Zoom(), 100.0 * 800 / 900);
  // Three bubbles leave group 4 as the next free one.
  EXPECT_EQ(fake.ImgEdit1.currentGroup, "4");
  EXPECT_EQ(Window().current.BubbleCount, 3);
  EXPECT_EQ(fake.ImgEdit1.tool, MarkTool::Select);
  EXPECT_TRUE(Window().state.Editor.SelectMode);
  // Creation writes the file, so nothing is left unsaved.
  EXPECT_FALSE(Window().state.ProfileDirty);
  EXPECT_TRUE(fake.chkActive.Checked());
  EXPECT_TRUE(fake.chkActive.Enabled());
  for (const char* key : {"Save", "Delete", "FitWidth"}) {
    EXPECT_TRUE(fake.MainToolbar.Usable(key)) << key;
  }
  for (const char* key : {"Select", "AddCircle", "Delete"}) {
    EXPECT_TRUE(fake.CfgToolBar.Usable(key)) << key;
  }
}

// A new profile is one to process with at once: it joins the profile set and
// the strip, its thumbnail selected, without a save.
TEST_F(CreateProfileTest, TheNewProfileJoinsTheSetAndTheStripAtOnce) {
  ASSERT_TRUE(Create(PutBlankForm("form.tif")));
  EXPECT_EQ(Window().profiles.ProfileCount, 1);
  EXPECT_EQ(Window().state.ActiveProfileCount, 1);
  EXPECT_EQ(Window().SelectedProfileNumber, 1);
  EXPECT_EQ(fake.ImgThumbnail1.ThumbCount(), 1);
  EXPECT_EQ(fake.StatusBar1.Panel("File"), "Profiles:1, Active:1");
  EXPECT_FALSE(Window().state.ProfileDirty);
}

// "New" asks for the blank form's scan first, then for the profile's name,
// proposing the scan's; the file is the name with ".bsp".
TEST_F(CreateProfileTest, NewAsksForTheBlankFormThenForTheName) {
  const std::string image = PutBlankForm("answers.tif");
  // Two dialog answers are queued: the blank form's file first, then the profile name "Answers".
  fake.CommonDialog1.Choose(image).Choose("Answers");
  OnMainToolbarButton(Window(), "New");
  ASSERT_EQ(fake.CommonDialog1.shown.size(), 1u);
  EXPECT_EQ(fake.CommonDialog1.shown[0].options.title, "Choose the scan of a blank form");
  // The name dialog proposes the scan's file name without its extension.
  EXPECT_TRUE(fake.transcript.Contains("CommonDialog1.AskText(New profile, answers)"));
  EXPECT_TRUE(fs::exists(Folders().Profiles + "Answers.bsp"));
  EXPECT_EQ(Window().profiles.ProfileCount, 1);
}

TEST_F(CreateProfileTest, NewCancelledAtTheNameMakesNothing) {
  const std::string image = PutBlankForm("answers.tif");
  // The file is chosen but the name is cancelled, so no profile file may appear.
  fake.CommonDialog1.Choose(image).Cancel();
  OnMainToolbarButton(Window(), "New");
  EXPECT_TRUE(fs::is_empty(Folders().Profiles));
}

// The new profile is saved whole without being opened again first.
TEST_F(CreateProfileTest, SavingRightAfterCreationKeepsEveryBubble) {
  ASSERT_TRUE(Create(PutBlankForm("form.tif")));
  // Slot 0 is no bubble, so index 2 is the second bubble and appears as Verariz[1] in the file.
  Window().current.bubbles[2].Name = "Q1B";
  ASSERT_TRUE(SaveProfile(Window()));
  const Expected<Profile> saved = ReadProfileFile(Folders().Profiles + "survey.bsp");
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->Verariz.size(), 3u);
  EXPECT_EQ(saved->Verariz[1].Name, "Q1B");
}

TEST_F(CreateProfileTest, APngFormIsShownThroughItsTwoColourCopy) {
  // The view shows the two-colour copy in Temp, but the state and profile keep the PNG as the
  // source.
  const std::string image = PutBlankForm("form.png");
  ASSERT_TRUE(Create(image));
  EXPECT_EQ(fake.ImgEdit1.shownFile, Folders().Temp + "temp.tif");
  EXPECT_EQ(Window().state.SourceImagePath, image);
  EXPECT_EQ(ReadProfileFile(Folders().Profiles + "survey.bsp")->Verariz.size(), 3u);
}

TEST_F(CreateProfileTest, CreatingOverAnExistingProfileReplacesIt) {
  // The old profile is stored inactive, so Active being true proves the file was replaced.
  PutProfile("survey.bsp", "/old.tif", "0");
  ASSERT_TRUE(Create(PutBlankForm("form.tif")));
  EXPECT_TRUE(ReadProfileFile(Folders().Profiles + "survey.bsp")->Active);
  EXPECT_TRUE(Logged("Created Profile: survey"));
}

TEST_F(CreateProfileTest, ARefusedFormWritesNothingAndLeavesNothingToSave) {
  // Grey and colour forms are reduced to two colours; floating-point samples
  // cannot be.
  const std::string samples = Folders().ProfileImages + "samples.tif";
  // A 300 x 200 floating-point TIFF, a kind of page the creation refuses.
  const FiBitmap page(FreeImage_AllocateT(FIT_FLOAT, 300, 200));
  ASSERT_TRUE(FreeImage_Save(FIF_TIFF, page.get(), samples.c_str(), 0));
  // A successful creation first, so the refusal must also clear what that one left in the window.
  ASSERT_TRUE(Create(PutBlankForm("form.tif"), "first"));

  EXPECT_FALSE(Create(samples));

  EXPECT_FALSE(fs::exists(Folders().Profiles + "survey.bsp"));
  EXPECT_THAT(fake.MsgBox.Texts(), ElementsAre("Image not in bitmap format"));
  EXPECT_FALSE(Logged("Created Profile: survey"));
  EXPECT_EQ(fake.lvwSettings.ItemCount(), 0);
  EXPECT_FALSE(fake.MainToolbar.Usable("Save"));
  EXPECT_FALSE(fake.CfgToolBar.Usable("AddCircle"));
  EXPECT_FALSE(fake.chkActive.Enabled());
  // After the refusal no profile document remains, so a save writes nothing.
  EXPECT_FALSE(SaveProfile(Window())) << "no document is left to write";
  fake.MsgBox.asked.clear();
  EXPECT_FALSE(fs::exists(Folders().Profiles + "survey.bsp"));
}

TEST_F(CreateProfileTest, AFormThatCannotBeLoadedWritesNothing) {
  const std::string broken = Folders().ProfileImages + "broken.jpg";
  // The file holds text, not a picture, so loading fails and no profile is written.
  WriteBytes(broken, "not a picture");
  EXPECT_FALSE(Create(broken));
  EXPECT_FALSE(fs::exists(Folders().Profiles + "survey.bsp"));
  EXPECT_THAT(fake.MsgBox.Texts(), ElementsAre("Image not in bitmap format"));
}

}  // namespace
}  // namespace markwise
