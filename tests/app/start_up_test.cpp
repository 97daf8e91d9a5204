#include "app/start_up.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/fakes/fake_prompt.h"
#include "app/fakes/fake_settings_store.h"
#include "engine/scratch_folder.h"

namespace markwise {
namespace {

namespace fs = std::filesystem;
using fakes::FakePrompt;
using fakes::FakeSettingsStore;
using ::testing::ElementsAre;

class StartUpTest : public ::testing::Test {
 protected:
  // The settings dialog as the operator leaves it: it stores the folder it
  // opens on when none is set (here: `dialogFolder`), like the real one.
  void OpenDialog() {
    ++dialogs;
    if (settings.WorkDir.empty()) {
      settings.WorkDir = dialogFolder;
      store.WriteSetting(kSettingsSection, "WorkDir", dialogFolder);
    }
  }
  void Start() {
    StartUpSettings(settings, store, prompt, [this] { OpenDialog(); });
  }

  ScratchFolder scratch;
  std::string dialogFolder = scratch.path().string();
  AppSettings settings;
  FakeSettingsStore store;
  FakePrompt prompt;
  int dialogs = 0;
};

TEST_F(StartUpTest, FirstStartWritesTheDefaultsAndAsksForTheWorkingFolder) {
  Start();
  EXPECT_THAT(store.writes, ElementsAre("VerariZize=14", "FillThreshold=50",
                                        "DisplayDuringProcess=1", "WorkDir=" + dialogFolder));
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(settings.WorkDir, dialogFolder);
  EXPECT_TRUE(settings.DisplayDuringProcess);
  EXPECT_FALSE(settings.ProcessSingle);
  for (std::string_view name : {"ProfileImages", "Profiles", "ProcessIn", "ProcessOut",
                                "ProcessFinal", "ProcessReject", "Temp", "Log"}) {
    EXPECT_TRUE(fs::is_directory(scratch.path() / name)) << name;
  }
  EXPECT_TRUE(prompt.asked.empty());
}

TEST_F(StartUpTest, AKnownWorkingFolderOpensNoDialog) {
  store.values = {{"WorkDir", dialogFolder}, {"VerariZize", "12"}, {"FillThreshold", "60"}};
  Start();
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(settings.VerariZize, 12);
  EXPECT_EQ(settings.FillThreshold, 60);
  EXPECT_TRUE(store.writes.empty());
  EXPECT_TRUE(fs::is_directory(scratch.path() / "Temp"));
}

TEST_F(StartUpTest, AFolderThatCannotTakeSubFoldersOffersTheDialogOnceOnly) {
  const std::string gone = (scratch.path() / "removed").string();
  store.values = {{"WorkDir", gone}, {"VerariZize", "14"}, {"FillThreshold", "50"}};
  Start();
  ASSERT_EQ(prompt.asked.size(), 1u);
  EXPECT_EQ(prompt.asked[0].title, "Working Directory");
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(settings.WorkDir, gone);
}

}  // namespace
}  // namespace markwise
