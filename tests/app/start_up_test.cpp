/*
 * Tests StartUpSettings, which loads settings from a fake store, writes defaults on a first start,
 * makes the working folder's sub-folders and calls a settings dialog when no usable folder is
 * known. The fixture's OpenDialog counts each call, cancels the first cancels of them, and
 * otherwise makes and stores dialogFolder as the dialog's OK would. A prompt answer decides
 * whether a cancelled start opens the dialog again or ends.
 */
#include "app/start_up.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/fakes/fake_prompt.h"
#include "app/fakes/fake_settings_store.h"
#include "engine/pipeline/work_folder_setup.h"
#include "engine/scratch_folder.h"

namespace markwise {
namespace {

namespace fs = std::filesystem;
using fakes::FakePrompt;
using fakes::FakeSettingsStore;
using ::testing::ElementsAre;

class StartUpTest : public ::testing::Test {
 protected:
  // The settings dialog as the operator leaves it: OK takes `dialogFolder`
  // (the real dialog makes its folders then), Cancel leaves everything.
  void OpenDialog() {
    ++dialogs;
    if (cancels > 0) {
      --cancels;
      return;
    }
    // A folder already known is left alone.
    if (settings.WorkDir.empty()) {
      // Folder creation reports to its own prompt rather than the fixture's, so prompt.asked holds
      // only what start-up asks.
      SilentPrompt quiet;
      // When the folders cannot be made, nothing is set or stored, as after Cancel.
      if (!CreateWorkFolders(dialogFolder, quiet)) return;
      settings.WorkDir = dialogFolder;
      store.WriteSetting(kSettingsSection, "WorkDir", dialogFolder);
    }
  }
  bool Start() {
    return StartUpSettings(settings, store, prompt, [this] { OpenDialog(); });
  }

  ScratchFolder scratch;
  std::string dialogFolder = scratch.path().string();
  AppSettings settings;
  FakeSettingsStore store;
  FakePrompt prompt;
  int dialogs = 0;
  int cancels = 0;  // the first dialogs are cancelled
};

TEST_F(StartUpTest, FirstStartWritesTheDefaultsAndAsksForTheWorkingFolder) {
  EXPECT_TRUE(Start());
  // A first start writes the size, fill threshold and display tick defaults, with no ProcessSingle
  // write, and the folder from the dialog comes last.
  EXPECT_THAT(store.writes, ElementsAre("VerariZize=14", "FillThreshold=50",
                                        "DisplayDuringProcess=1", "WorkDir=" + dialogFolder));
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(settings.WorkDir, dialogFolder);
  EXPECT_TRUE(settings.DisplayDuringProcess);
  EXPECT_FALSE(settings.ProcessSingle);
  for (std::string_view name : {"ProfileImages", "Profiles", "ProcessIn", "ProcessOut",
                                "ProcessFinal", "ProcessReject", "Temp", "Log"}) {
    // All eight sub-folders exist in the chosen folder.
    EXPECT_TRUE(fs::is_directory(scratch.path() / name)) << name;
  }
  EXPECT_TRUE(prompt.asked.empty());
}

TEST_F(StartUpTest, AKnownWorkingFolderOpensNoDialog) {
  store.values = {{"WorkDir", dialogFolder}, {"VerariZize", "12"}, {"FillThreshold", "60"}};
  Start();
  // Stored values are read as they are and nothing is written; Temp shows the sub-folders are made
  // for a known folder too.
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(settings.VerariZize, 12);
  EXPECT_EQ(settings.FillThreshold, 60);
  EXPECT_TRUE(store.writes.empty());
  EXPECT_TRUE(fs::is_directory(scratch.path() / "Temp"));
}

// A cancelled first dialog makes nothing; the operator is told a folder is
// needed, and may choose one after all or end the program.
TEST_F(StartUpTest, CancelMakesNothingAndAsksWhetherToChooseAFolder) {
  cancels = 1;
  prompt.Answer(PromptAnswer::Yes);
  EXPECT_TRUE(Start());
  // Yes opens the dialog again, and this time it accepts.
  EXPECT_EQ(dialogs, 2);
  ASSERT_EQ(prompt.asked.size(), 1u);
  EXPECT_THAT(prompt.asked[0].text, ::testing::HasSubstr("needs a working folder"));
  EXPECT_EQ(settings.WorkDir, dialogFolder);
}

TEST_F(StartUpTest, CancelAndNoEndsTheProgramWithNothingMade) {
  const std::string folder = (scratch.path() / "never").string();
  dialogFolder = folder;
  cancels = 1;
  prompt.Answer(PromptAnswer::No);
  EXPECT_FALSE(Start());
  // No ends start-up after the one dialog: false, no folder and no WorkDir write.
  EXPECT_EQ(dialogs, 1);
  EXPECT_TRUE(settings.WorkDir.empty());
  EXPECT_FALSE(fs::exists(folder));
  for (const std::string& write : store.writes) EXPECT_FALSE(write.starts_with("WorkDir"));
}

TEST_F(StartUpTest, AFolderThatCannotTakeSubFoldersOffersTheDialog) {
  const std::string gone = (scratch.path() / "removed" / "x").string();
  // A file named removed sits where the folder's parent should be, so removed/x cannot take
  // sub-folders.
  std::ofstream(scratch.path() / "removed") << "a file, not a folder";
  store.values = {{"WorkDir", gone}, {"VerariZize", "14"}, {"FillThreshold", "50"}};
  cancels = 1;
  prompt.Answer(PromptAnswer::No);
  EXPECT_FALSE(Start());
  EXPECT_EQ(prompt.asked[0].title, "Working Directory");
  EXPECT_EQ(dialogs, 1);
  // The operator is told under Working Directory, the dialog is offered and cancelled, and No ends
  // start-up; memory keeps the stored folder.
  EXPECT_EQ(settings.WorkDir, gone);
}

}  // namespace
}  // namespace markwise
