/*
 * Tests LoadMainWindow, which takes the window, a flag saying whether the image library is
 * available, and a callback that builds the strip. Without the library it returns false, shows the
 * reason in the status bar and a message box, logs it, and adds no buttons to either toolbar. With
 * it, the callback runs before any main toolbar button exists, then both toolbars get their
 * buttons and the circle-adding mode is switched off. Each test gets a fresh scratch working
 * folder whose sub-folders exist before the window is built, because members are initialised in
 * declaration order.
 */
#include "app/window_load.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/fakes/fake_screen.h"
#include "engine/pipeline/work_folder_setup.h"
#include "engine/scratch_folder.h"
#include "engine/storage/clock.h"
#include "engine/storage/work_folders.h"

namespace markwise {
namespace {

using fakes::FakeScreen;

class WindowLoadTest : public ::testing::Test {
 protected:
  // Makes every sub-folder with a prompt that asks nothing, so the Log folder exists before the
  // window writes its profile log there.
  static AppSettings WorkingIn(const ScratchFolder& folder) {
    AppSettings settings;
    settings.WorkDir = folder.path().string();
    SilentPrompt silent;
    CreateWorkFolders(settings.WorkDir, silent);
    return settings;
  }

  // Finds the profile log by its name prefix only; returns empty when there is none, so a later
  // find fails the check instead of crashing.
  std::string ProfileLogText() const {
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path() / "Log")) {
      if (entry.path().filename().string().starts_with("MarkwiseVerariz-Profile-")) {
        return ReadBytes(entry.path().string());
      }
    }
    return {};
  }

  // Order matters: scratch must exist before settings is built from it, and settings and controls
  // before window takes them.
  ScratchFolder scratch;
  AppSettings settings = WorkingIn(scratch);
  FakeScreen controls;
  SystemClock clock;
  MainWindow window{controls.screen, settings, clock};
  int stripsBuilt = 0;
};

TEST_F(WindowLoadTest, WithoutTheImageLibraryTheWindowStaysBareAndSaysWhy) {
  // The counter shows the strip callback is never called when the library is missing.
  EXPECT_FALSE(LoadMainWindow(window, false, [this] { ++stripsBuilt; }));
  EXPECT_EQ(controls.StatusBar1.Panel("Message"), "FreeImage is not available");
  ASSERT_EQ(controls.MsgBox.asked.size(), 1u);
  EXPECT_EQ(controls.MsgBox.asked[0].text, "FreeImage is not available");
  EXPECT_EQ(controls.MsgBox.asked[0].buttons, PromptButtons::Ok);
  // The search includes the CRLF ending so a whole log entry is matched.
  EXPECT_NE(ProfileLogText().find(" FreeImage is not available\r\n"), std::string::npos);
  EXPECT_EQ(stripsBuilt, 0);
  EXPECT_TRUE(controls.MainToolbar.buttons.empty());
  EXPECT_TRUE(controls.CfgToolBar.buttons.empty());
}

TEST_F(WindowLoadTest, BuildsTheStripBeforeTheToolBarButtons) {
  // Set beforehand so the load is seen to clear it.
  window.state.Editor.AddCircleMode = true;
  EXPECT_TRUE(LoadMainWindow(window, true, [this] {
    ++stripsBuilt;
    // Checked inside the callback, at the moment it runs, which proves the strip comes before the
    // buttons.
    EXPECT_TRUE(controls.MainToolbar.buttons.empty());
  }));
  EXPECT_EQ(stripsBuilt, 1);
  EXPECT_EQ(controls.MainToolbar.ButtonCount(), 17);
  EXPECT_EQ(controls.CfgToolBar.ButtonCount(), 3);
  EXPECT_FALSE(window.state.Editor.AddCircleMode);
  EXPECT_TRUE(controls.MsgBox.asked.empty());
}

TEST_F(WindowLoadTest, AMissingStripBuilderLeavesTheRestOfTheSetUp) {
  // A null builder is skipped: the load still succeeds and the buttons are still added.
  EXPECT_TRUE(LoadMainWindow(window, true, nullptr));
  EXPECT_EQ(controls.MainToolbar.ButtonCount(), 17);
}

}  // namespace
}  // namespace markwise
