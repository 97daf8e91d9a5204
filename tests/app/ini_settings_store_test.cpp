/*
 * Tests the INI-backed settings store against real files, each test in its own temporary folder.
 * Values written by one store are read back by a fresh store on the same path and found as plain
 * key=value text under their section. A path that cannot be created makes a write return false.
 * The MARKWISE_SETTINGS variable chooses the file when no path is given, and LoadSettings on a new
 * file writes the defaults.
 */
#include "app/ini_settings_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace markwise {
namespace {

namespace fs = std::filesystem;

class IniSettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is named after the running test so tests never share files, and remove_all clears
    // anything left there by an earlier run.
    folder = fs::temp_directory_path() /
             ("markwise-ini-" +
              std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }
  fs::path folder;
};

TEST_F(IniSettingsStoreTest, WritesTheCommonSectionAsExactText) {
  const std::string path = (folder / "markwise.ini").string();
  {
    // The store is scoped so it is gone before the second one opens the file, and the read-back
    // sees only what reached the disk. The value includes a comma and a space, which must come
    // back unchanged.
    IniSettingsStore store(path);
    EXPECT_TRUE(store.WriteSetting("Common", "WorkDir", "/home/op/OMR, forms"));
    EXPECT_TRUE(store.WriteSetting("Common", "VerariZize", "14"));
  }
  IniSettingsStore again(path);
  EXPECT_EQ(again.ReadSetting("Common", "WorkDir"), "/home/op/OMR, forms");
  EXPECT_EQ(again.ReadSetting("Common", "VerariZize"), "14");
  EXPECT_EQ(again.ReadSetting("Common", "Missing"), "");
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  EXPECT_NE(text.str().find("[Common]"), std::string::npos);
  EXPECT_NE(text.str().find("VerariZize=14"), std::string::npos);
}

TEST_F(IniSettingsStoreTest, ReportsAWriteThatDidNotReachTheFile) {
  // A regular file stands where the store's folder would be, so the file cannot be created and the
  // write must report false.
  std::ofstream(folder / "not-a-folder") << "x";
  IniSettingsStore store((folder / "not-a-folder" / "markwise.ini").string());
  EXPECT_FALSE(store.WriteSetting("Common", "FillThreshold", "50"));
}

TEST_F(IniSettingsStoreTest, TheEnvironmentNamesTheFile) {
  const std::string path = (folder / "portable.ini").string();
  ::setenv("MARKWISE_SETTINGS", path.c_str(), 1);
  // The variable is unset right after construction, yet FilePath still returns it, so the store
  // takes the path when it is built.
  IniSettingsStore store;
  ::unsetenv("MARKWISE_SETTINGS");
  EXPECT_EQ(store.FilePath(), path);
  EXPECT_TRUE(store.WriteSetting("Common", "ProcessSingle", "1"));
  EXPECT_TRUE(fs::exists(path));
}

TEST_F(IniSettingsStoreTest, AFirstStartThroughTheStoreWritesTheDefaults) {
  const std::string path = (folder / "first.ini").string();
  IniSettingsStore store(path);
  const AppSettings settings = LoadSettings(store);
  EXPECT_TRUE(settings.DisplayDuringProcess);
  // A separate store on the same path checks that the default was written to the file, not only
  // returned in the struct.
  EXPECT_EQ(IniSettingsStore(path).ReadSetting("Common", "FillThreshold"), "50");
}

}  // namespace
}  // namespace markwise
