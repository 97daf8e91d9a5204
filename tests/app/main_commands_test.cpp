/*
 * Tests the main toolbar's command handler and the close query on the fake window that the
 * ProfileWindow fixture provides. The zoom steps are checked as plain functions on sample values,
 * then through toolbar keys, where an unknown key leaves the zoom alone. The New command is driven
 * by queued dialog choices (the image file, then the profile name) and message box answers. It is
 * tested with a cancelled image dialog, names that cannot be file names, an existing profile the
 * user keeps, and a rendered blank form whose bubbles become the new profile. QueryClose asks
 * about the reviewed form before the profile.
 */
#include "app/main_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/profile_window.h"
#include "app/window_state.h"
#include "formgen/form_generator.h"

namespace markwise {
namespace {

struct ZoomCase {
  double from;
  double to;
};

class ZoomIn : public ::testing::TestWithParam<ZoomCase> {};
class ZoomOut : public ::testing::TestWithParam<ZoomCase> {};

TEST_P(ZoomIn, StepsByAQuarterAtLeastOne) {
  EXPECT_EQ(ZoomInStep(GetParam().from), GetParam().to);
}
TEST_P(ZoomOut, StepsByAFifthDownToTwo) {
  EXPECT_EQ(ZoomOutStep(GetParam().from), GetParam().to);
}

// Worked cases: 2 becomes 3, 10 becomes 12 and 100 becomes 125. 6000 rises only to 6500, and 6500
// stays where it is, so 6500 is the top.
INSTANTIATE_TEST_SUITE_P(Steps, ZoomIn,
                         ::testing::Values(ZoomCase{2, 3}, ZoomCase{10, 12}, ZoomCase{6000, 6500},
                                           ZoomCase{6500, 6500}, ZoomCase{100, 125}));
// Zoom-out stops at 2: 2 stays at 2 and 3 drops to 2, while 100 gives 80 and 12 gives 10.
INSTANTIATE_TEST_SUITE_P(Steps, ZoomOut,
                         ::testing::Values(ZoomCase{2, 2}, ZoomCase{100, 80}, ZoomCase{12, 10},
                                           ZoomCase{3, 2}));

class MainCommandsTest : public testing::ProfileWindow {};

TEST_F(MainCommandsTest, ZoomKeysChangeTheViewAndNeverFailOnAnEmptyView) {
  for (const char* key : {"ZoomIn", "ZoomIn", "ZoomOut", "FitPage", "FitWidth", "ZoomToOrig"}) {
    OnMainToolbarButton(Window(), key);
  }
  // The key sequence ends with ZoomToOrig, so the view is back at 100 whatever the fits did on the
  // empty view.
  EXPECT_EQ(fake.ImgEdit1.Zoom(), 100);
  OnMainToolbarButton(Window(), "ZoomIn");
  EXPECT_EQ(fake.ImgEdit1.Zoom(), 125);
  OnMainToolbarButton(Window(), "NoSuchKey");
  EXPECT_EQ(fake.ImgEdit1.Zoom(), 125);
}

TEST_F(MainCommandsTest, NewWithTheImageDialogCancelledCreatesNothing) {
  fake.CommonDialog1.Cancel();
  OnMainToolbarButton(Window(), "New");
  EXPECT_EQ(Window().state.ProfileFilePath, "");
  EXPECT_TRUE(std::filesystem::is_empty(Folders().Profiles));
  EXPECT_EQ(fake.ImgEdit1.ShownFile(), "");
  ASSERT_EQ(fake.CommonDialog1.shown.size(), 1u);
  const FileDialogOptions& image = fake.CommonDialog1.shown[0].options;
  EXPECT_EQ(image.initialFolder, Folders().ProfileImages);
  EXPECT_EQ(image.filter, "Image Files (*.Tif;*.Jpg;*.Png)|*.Tif;*.Jpg;*.Png");
  EXPECT_TRUE(image.mustExist);
  EXPECT_EQ(image.title, "Choose the scan of a blank form");
}

struct BadNameCase {
  const char* name;
};
class MainCommandsNames : public MainCommandsTest,
                          public ::testing::WithParamInterface<BadNameCase> {};

// A name that is no file name is refused with a word and makes nothing.
TEST_P(MainCommandsNames, ANameThatIsNoFileNameMakesNothing) {
  const std::string image = Folders().ProfileImages + "form.tif";
  std::ofstream(image) << "never read";
  // The dialog answers are taken in the order queued: first the image file, then the profile name
  // under test.
  fake.CommonDialog1.Choose(image).Choose(GetParam().name);
  OnMainToolbarButton(Window(), "New");
  EXPECT_TRUE(std::filesystem::is_empty(Folders().Profiles));
  // Only one message box is shown, the refusal of the name.
  EXPECT_EQ(fake.MsgBox.asked.size(), 1u);
}
INSTANTIATE_TEST_SUITE_P(Names, MainCommandsNames,
                         ::testing::Values(BadNameCase{""}, BadNameCase{"a/b"}, BadNameCase{".."}));

TEST_F(MainCommandsTest, NewOverAnExistingProfileAsksFirst) {
  const std::string image = Folders().ProfileImages + "form.tif";
  std::ofstream(image) << "never read";
  std::ofstream(Folders().Profiles + "Exam.bsp") << "kept";
  fake.CommonDialog1.Choose(image).Choose("Exam");
  // No to the replace question must leave the existing profile's bytes untouched.
  fake.MsgBox.Answer(PromptAnswer::No);
  OnMainToolbarButton(Window(), "New");
  EXPECT_EQ(fake.MsgBox.LastText(), "A profile named \"Exam\" exists. Replace it?");
  EXPECT_EQ(ReadBytes(Folders().Profiles + "Exam.bsp"), "kept");
}

TEST_F(MainCommandsTest, NewMakesAProfileFromTheChosenBlankForm) {
  formgen::RenderOptions options;
  options.dpi = 150;
  const formgen::Page blank = formgen::RenderForm(formgen::StandardLayout(1), options);
  const std::string image = Folders().ProfileImages + "survey.tif";
  ASSERT_TRUE(formgen::SavePage(blank.bitmap.get(), image));
  settings.VerariZize = 7;
  fake.CommonDialog1.Choose(image).Choose("Survey");
  OnMainToolbarButton(Window(), "New");
  EXPECT_TRUE(std::filesystem::exists(Folders().Profiles + "Survey.bsp"));
  // The new profile's bubble count and the settings list's rows must both equal the bubbles the
  // renderer drew.
  EXPECT_EQ(Window().current.BubbleCount, static_cast<int>(blank.truth.bubbles.size()));
  EXPECT_EQ(fake.lvwSettings.ItemCount(), static_cast<int>(blank.truth.bubbles.size()));
}

TEST_F(MainCommandsTest, StopOnlyAsksTheRunToStop) {
  OnMainToolbarButton(Window(), "Stop");
  EXPECT_TRUE(Window().state.StopRequested);
}

TEST_F(MainCommandsTest, ClosingAsksAboutTheFormFirstAndCancelKeepsTheWindow) {
  Window().state.FormDirty = true;
  Window().state.ProfileDirty = true;
  Window().state.ReviewFileName = "a.xml";
  fake.MsgBox.Answer(PromptAnswer::Cancel);
  // False means the window stays open. Cancel on the first question, the one about the form, ends
  // the query there.
  EXPECT_FALSE(QueryClose(Window()));
  EXPECT_TRUE(Window().state.ProfileDirty);  // the profile was not asked about
}

TEST_F(MainCommandsTest, ClosingWithNoToBothClosesWithoutSaving) {
  Window().state.FormDirty = true;
  Window().state.ProfileDirty = true;
  // Two answers are queued, one for the form and one for the profile. Each No clears its dirty
  // flag without saving.
  fake.MsgBox.Answer(PromptAnswer::No).Answer(PromptAnswer::No);
  EXPECT_TRUE(QueryClose(Window()));
  EXPECT_FALSE(Window().state.FormDirty);
  EXPECT_FALSE(Window().state.ProfileDirty);
}

}  // namespace
}  // namespace markwise
