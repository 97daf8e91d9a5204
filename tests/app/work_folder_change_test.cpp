/*
 * Tests ChangeWorkFolder, which moves the window and the stored settings to a new working folder
 * and reports Taken, Same, RunGoing, Cancelled or Failed. On Taken the folder and all its
 * sub-folders are made, the setting is written once, logs and profiles come from the new folder,
 * its name is shown as title, and what was open from the old folder is closed. Any other outcome
 * must leave window, store and titles as they were, which ExpectOldFolderKept checks. Unsaved work
 * is asked about form first, then profile. A Cancel at either question stops the change before the
 * new folder is made.
 */
#include "app/work_folder_change.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/fakes/fake_settings_store.h"
#include "app/profile_window.h"
#include "app/review_mode.h"
#include "app/work_folder_hold.h"
#include "engine/storage/folder_lock.h"

namespace markwise {
namespace {

namespace fs = std::filesystem;
using fakes::FakeSettingsStore;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class WorkFolderChangeTest : public testing::ProfileWindow {
 protected:
  // The store starts out holding the current folder, so the only sign of a change is an entry in
  // store.writes.
  WorkFolderChangeTest() {
    store.values["WorkDir"] = settings.WorkDir;
    old = settings.WorkDir;
  }

  // Each title the change shows is collected, so tests can check that only a taken change shows
  // one.
  FolderChange Change(const std::string& folder) {
    return ChangeWorkFolder(Window(), store, folder,
                            [this](const std::string& shown) { titles.push_back(shown); });
  }

  // The old folder, as the window and the store held it, everything unchanged.
  void ExpectOldFolderKept() const {
    EXPECT_EQ(settings.WorkDir, old);
    EXPECT_EQ(store.values.at("WorkDir"), old);
    EXPECT_THAT(store.writes, IsEmpty());
    EXPECT_EQ(window->folders.Profiles, WorkFoldersOf(old).Profiles);
    // rfind with start 0 is a prefix test: the profile log must still lie in the old Log folder.
    EXPECT_EQ(window->profileLog.PathFor(clock.Now()).rfind(WorkFoldersOf(old).Log, 0), 0u);
    EXPECT_THAT(titles, IsEmpty());
  }

  ScratchFolder other;
  std::string next = (other.path() / "Forms").string();  // not there yet: it is made
  std::string old;
  FakeSettingsStore store;
  std::vector<std::string> titles;
};

TEST_F(WorkFolderChangeTest, TheNewFolderIsTakenAtOnceAsAFreshStartWouldTakeIt) {
  // A profile from the old folder is made to look open, so the test can show the change closes it.
  PutProfile("Before.bsp", "none.tif");
  Window().state.ProfileFilePath = Folders().Profiles + "Before.bsp";
  Window().current.ProfileFilePath = Window().state.ProfileFilePath;
  Window().SelectedProfileNumber = 1;
  fs::create_directories(next + "/Profiles");
  // A profile with no bubbles, so the new folder yields exactly one profile, named after its file.
  WriteBytes(next + "/Profiles/Elsewhere.bsp",
             "<Markwise Profile=\"Elsewhere.bsp\" Image=\"none.tif\" DPI_X=\"300\" DPI_Y=\"300\" "
             "Active=\"1\"><OMRs Count=\"0\"></OMRs></Markwise>");

  EXPECT_EQ(Change(next), FolderChange::Taken);

  EXPECT_EQ(settings.WorkDir, next);
  EXPECT_THAT(store.writes, ElementsAre("WorkDir=" + next));
  // Every sub-folder is checked, not just Profiles, because the change makes the folder as a fresh
  // start would.
  for (std::string_view name : kWorkFolderNames) {
    EXPECT_TRUE(fs::is_directory(fs::path(next) / name)) << name;
  }
  EXPECT_EQ(Folders().ProcessIn, WorkFoldersOf(next).ProcessIn);
  EXPECT_EQ(window->processLog.PathFor(clock.Now()).rfind(next + "/Log/", 0), 0u);
  EXPECT_THAT(titles, ElementsAre(next));
  // The profiles are the new folder's, and nothing of the old one is open.
  ASSERT_EQ(window->profiles.profiles.size(), 1u);
  EXPECT_EQ(window->profiles.profiles[0].Name, "Elsewhere");
  EXPECT_EQ(fake.StatusBar1.Panel("File"), "Profiles:1, Active:1");
  EXPECT_TRUE(window->state.ProfileFilePath.empty());
  EXPECT_TRUE(window->current.ProfileFilePath.empty());
  EXPECT_EQ(window->SelectedProfileNumber, 0);
  EXPECT_FALSE(fake.chkActive.enabled);
  EXPECT_FALSE(fake.MainToolbar.Usable("Save"));
  EXPECT_TRUE(fake.transcript.Contains("ImgEdit1.ClearView"));
  EXPECT_TRUE(Logged("Working folder: [" + next + "], before [" + old + "]"));
  EXPECT_EQ(fake.StatusBar1.Panel("Message"), "Now working in \"Forms\"");
  // The old folder's profile log keeps a line naming the folder that work moved to.
  EXPECT_NE(ReadBytes(WorkFoldersOf(old).Log + "MarkwiseVerariz-Profile-20260314.Log")
                .find("Working folder left for [" + next + "]"),
            std::string::npos);
}

// The window's own operations lock the new folder, and the old one is free.
TEST_F(WorkFolderChangeTest, AfterTheChangeTheWindowHoldsTheNewFolderOnly) {
  // WorkFolderHold locks the window's current folder. While it is held the command-line tool
  // cannot lock the new folder but can lock the old one, so no lock on the old folder is left.
  ASSERT_EQ(Change(next), FolderChange::Taken);
  const WorkFolderHold held(Window());
  ASSERT_TRUE(held);
  EXPECT_FALSE(FolderLock::Take(next, "markwise-cli"));
  EXPECT_TRUE(FolderLock::Take(old, "markwise-cli"));
}

TEST_F(WorkFolderChangeTest, TheSameFolderChangesNothing) {
  // A trailing slash must not make the same folder look different; Same writes nothing and asks
  // nothing.
  EXPECT_EQ(Change(old + "/"), FolderChange::Same);
  ExpectOldFolderKept();
  EXPECT_THAT(fake.MsgBox.asked, ::testing::IsEmpty());
}

// A run is never left writing to one folder while the window reads another.
TEST_F(WorkFolderChangeTest, DuringARunTheChangeIsRefusedWithAReason) {
  Window().state.RunGoing = true;
  // Unsaved work is set too, to show the running pass is checked first: the refusal is the only
  // message, with no save question.
  Window().state.ProfileDirty = true;
  EXPECT_EQ(Change(next), FolderChange::RunGoing);
  ExpectOldFolderKept();
  // Refused before anything is made on disk.
  EXPECT_FALSE(fs::exists(next));
  EXPECT_THAT(fake.MsgBox.Texts(),
              ElementsAre("The working folder cannot change while pages are being processed. "
                          "Choose \"Forms\" again in the settings once the run has ended."));
}

// One row of the prompt table: which work is unsaved, the answers queued for the message box in
// order, the expected outcome and the expected question texts in order.
struct UnsavedCase {
  bool formDirty;
  bool profileDirty;
  std::vector<PromptAnswer> answers;
  FolderChange outcome;
  std::vector<std::string> asked;
};

class UnsavedWorkAtChange : public WorkFolderChangeTest,
                            public ::testing::WithParamInterface<UnsavedCase> {};

TEST_P(UnsavedWorkAtChange, IsAskedAboutFormFirstThenProfileAndCancelKeepsTheOldFolder) {
  const UnsavedCase& c = GetParam();
  Window().state.FormDirty = c.formDirty;
  Window().state.ReviewFileName = "page7.xml";
  Window().state.ProfileDirty = c.profileDirty;
  Window().state.ProfileFilePath = Folders().Profiles + "Exam.bsp";
  // Answers are queued; each question takes the next one.
  for (PromptAnswer answer : c.answers) fake.MsgBox.Answer(answer);

  EXPECT_EQ(Change(next), c.outcome);
  EXPECT_EQ(fake.MsgBox.Texts(), c.asked);
  if (c.outcome == FolderChange::Cancelled) {
    ExpectOldFolderKept();
    EXPECT_FALSE(fs::exists(next));
  } else {
    EXPECT_EQ(settings.WorkDir, next);
  }
}

const std::string kFormAsked = "Save changes to Form \"page7.xml\"?";
const std::string kProfileAsked = "Save changes to Profile \"Exam\"?";

// Example: with both form and profile unsaved, No then Cancel asks both questions and ends
// Cancelled. A No at the form does not end the questions, and the Cancel at the profile still
// keeps the old folder. With nothing unsaved, nothing is asked and the change is taken.
INSTANTIATE_TEST_SUITE_P(
    Prompts, UnsavedWorkAtChange,
    ::testing::Values(
        UnsavedCase{true, true, {PromptAnswer::Cancel}, FolderChange::Cancelled, {kFormAsked}},
        UnsavedCase{true,
                    true,
                    {PromptAnswer::No, PromptAnswer::Cancel},
                    FolderChange::Cancelled,
                    {kFormAsked, kProfileAsked}},
        UnsavedCase{false, true, {PromptAnswer::Cancel}, FolderChange::Cancelled, {kProfileAsked}},
        UnsavedCase{true,
                    true,
                    {PromptAnswer::No, PromptAnswer::No},
                    FolderChange::Taken,
                    {kFormAsked, kProfileAsked}},
        UnsavedCase{false, false, {}, FolderChange::Taken, {}}));

// A file where the folder should be stands for any folder the system refuses
// (no permission, a full disk): the window goes on in the old one.
TEST_F(WorkFolderChangeTest, AFolderThatCannotBeMadeKeepsTheOldOneAndSaysWhy) {
  // A plain file where the folder should go makes creating it fail, standing for any refusal by
  // the system.
  const std::string blocked = other.File("Taken");
  WriteBytes(blocked, "not a folder");
  Window().state.ProfileFilePath = Folders().Profiles + "Open.bsp";

  EXPECT_EQ(Change(blocked), FolderChange::Failed);
  ExpectOldFolderKept();
  // Unlike on Taken, the open profile stays open, since the old folder stays in use.
  EXPECT_EQ(Window().state.ProfileFilePath, Folders().Profiles + "Open.bsp");
  ASSERT_EQ(fake.MsgBox.asked.size(), 1u);
  EXPECT_EQ(fake.MsgBox.asked[0].title, "Working Directory");
  const std::string& text = fake.MsgBox.asked[0].text;
  EXPECT_TRUE(text.starts_with("Markwise cannot work in \"Taken\": ")) << text;
  EXPECT_TRUE(text.ends_with(". It goes on in \"" + ShortFolderName(old) + "\".")) << text;
  // The message names folders only by their last names, so the full path of the new folder must
  // not appear.
  EXPECT_EQ(text.find(other.path().string()), std::string::npos) << text;
}

TEST_F(WorkFolderChangeTest, FromReviewModeTheWindowReturnsToProfileMode) {
  // Review mode is entered the way a click leaves it, with the Review button pressed.
  fake.MainToolbar.Click("Review");
  ASSERT_TRUE(fake.MainToolbar.Button("Review").pressed);
  fake.ImgThumbnail1.visible = true;
  fake.chkActive.visible = true;
  SwitchReviewMode(Window());
  ASSERT_TRUE(Window().state.ReviewMode);

  // Taking the folder leaves review mode: the button is released, the review list is hidden and
  // the thumbnail stays shown.
  EXPECT_EQ(Change(next), FolderChange::Taken);
  EXPECT_FALSE(Window().state.ReviewMode);
  EXPECT_FALSE(fake.MainToolbar.Button("Review").pressed);
  EXPECT_TRUE(fake.ImgThumbnail1.visible);
  EXPECT_FALSE(fake.lvwReview.visible);
}

struct ShortNameCase {
  std::string folder;
  std::string name;
};

class ShortFolderNames : public ::testing::TestWithParam<ShortNameCase> {};

TEST_P(ShortFolderNames, AreTheLastNameOfThePath) {
  EXPECT_EQ(ShortFolderName(GetParam().folder), GetParam().name);
}

// A trailing slash is dropped before the last name is taken, so "/home/op/Markwise/" gives
// "Markwise"; the root has no last name and stays "/".
INSTANTIATE_TEST_SUITE_P(Paths, ShortFolderNames,
                         ::testing::Values(ShortNameCase{"/home/op/Markwise", "Markwise"},
                                           ShortNameCase{"/home/op/Markwise/", "Markwise"},
                                           ShortNameCase{"Forms", "Forms"},
                                           ShortNameCase{"/", "/"}));

}  // namespace
}  // namespace markwise
