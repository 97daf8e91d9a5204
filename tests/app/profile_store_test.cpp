/*
 * Checks LoadAllProfiles against a scratch folder of profile files built for each test. Each test
 * writes XML texts with Put, loads the folder, then inspects the returned ProfileSet along with
 * what the function sent to two recording fakes. LineRecorder keeps every log line with its
 * show-in-status flag. PanelRecorder keeps every panel write in order, so a test can check both
 * the sequence and the final text of a panel. The fixture's folder is named after the running test
 * and is emptied before and after it, so no test sees another's files.
 */
#include "app/profile_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace markwise {
namespace {

namespace fs = std::filesystem;

// Log sink that keeps each message with its showInStatus flag, in the order written, so a test can
// compare whole lines or just the last one.
struct LineRecorder final : LogSink {
  std::vector<std::pair<std::string, bool>> lines;
  void Write(std::string_view message, bool showInStatus) override {
    lines.emplace_back(message, showInStatus);
  }
};

struct PanelRecorder final : StatusBar {
  std::vector<std::pair<std::string, std::string>> texts;
  void SetPanelText(std::string_view key, std::string_view text) override {
    texts.emplace_back(key, text);
  }
  // Scans from the newest write back, so the result is the panel's current text; a key never
  // written gives an empty string.
  std::string Last(std::string_view key) const {
    for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
      if (it->first == key) return it->second;
    }
    return {};
  }
};

// Builds a profile whose bubbles all sit at the same spot (L 100, T 200, R 14) named "Q". Two
// calls with the same count therefore describe the same layout; for example, ProfileText(true, 2)
// holds OMR IDs 1 and 2 with Count 2 and Active "1".
std::string ProfileText(bool active, int bubbles) {
  std::string text =
      R"(<Markwise Profile="p" Image="/img/p.tif" DPI_X="300" DPI_Y="300" Active=")" +
      std::string(active ? "1" : "0") + R"("><OMRs Count=")" + std::to_string(bubbles) + R"(">)";
  for (int i = 1; i <= bubbles; ++i) {
    text += R"(<OMR ID=")" + std::to_string(i) + R"(" L="100" T="200" R="14" B="0" Name="Q"/>)";
  }
  return text + "</OMRs></Markwise>";
}

class LoadAllProfilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Naming the folder after the test keeps tests apart, and the remove_all before create clears
    // anything a crashed earlier run left behind.
    folder = fs::temp_directory_path() /
             ("markwise-store-" +
              std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }
  void Put(const std::string& name, const std::string& text) {
    // Binary mode writes the text byte for byte, with no newline translation.
    std::ofstream(folder / name, std::ios::binary) << text;
  }
  // The trailing slash matters: the loader is given a folder prefix, and tests expect paths such
  // as Folder() + "Exam.BSP" in the status panel.
  std::string Folder() const { return folder.string() + "/"; }

  fs::path folder;
  LineRecorder log;
  PanelRecorder status;
};

TEST_F(LoadAllProfilesTest, TenProfilesThreeActive) {
  for (int i = 0; i < 10; ++i) {
    // Odd numbers get ".Bsp" and even ones ".bsp", so the count of 10 shows the extension is
    // matched whatever its case. Only i 0, 1 and 2 are active, which gives 3.
    Put("form" + std::to_string(i) + (i % 2 ? ".Bsp" : ".bsp"), ProfileText(i < 3, 2));
  }
  // A file without the profile extension must be skipped, not counted or reported.
  Put("notes.txt", "not a profile");
  const ProfileSet set = LoadAllProfiles(Folder(), log, status);
  EXPECT_EQ(set.ProfileCount, 10);
  EXPECT_EQ(set.ActiveProfileCount, 3);
  ASSERT_EQ(set.profiles.size(), 10u);
  EXPECT_EQ(set.profiles[0].Verariz[0].RingLength, 88);
  ASSERT_FALSE(log.lines.empty());
  // The summary line comes last and is logged with showInStatus false; it goes to the File panel
  // instead, and the Message panel ends on "Ready".
  EXPECT_EQ(log.lines.back(), (std::pair<std::string, bool>{"Profiles:10, Active:3", false}));
  EXPECT_EQ(status.Last("File"), "Profiles:10, Active:3");
  EXPECT_EQ(status.Last("Message"), "Ready");
}

TEST_F(LoadAllProfilesTest, EachProfileIsLoggedByItsFileNameAndNamedWithoutExtension) {
  Put("Exam.BSP", ProfileText(true, 1));
  const ProfileSet set = LoadAllProfiles(Folder(), log, status);
  ASSERT_EQ(set.profiles.size(), 1u);
  EXPECT_EQ(set.profiles[0].Name, "Exam");
  // The log line keeps the extension while Name drops it, and this line is flagged for the status
  // bar.
  EXPECT_EQ(log.lines[0], (std::pair<std::string, bool>{"Loaded Profile: Exam.BSP", true}));
  EXPECT_NE(std::find(status.texts.begin(), status.texts.end(),
                      std::pair<std::string, std::string>{
                          "Message", "Loading profile " + Folder() + "Exam.BSP"}),
            status.texts.end());
}

TEST_F(LoadAllProfilesTest, AnUnreadableProfileIsLoggedAndTheOthersStillLoad) {
  Put("good.bsp", ProfileText(true, 1));
  // Truncated XML that cannot be parsed; the load must go on past it.
  Put("broken.bsp", "<Markwise Profile=");
  const ProfileSet set = LoadAllProfiles(Folder(), log, status);
  EXPECT_EQ(set.ProfileCount, 1);
  EXPECT_EQ(set.profiles[0].Name, "good");
  bool reported = false;
  for (const auto& [line, shown] : log.lines) {
    // Any log line naming the broken file counts, since the exact wording of the parse error is
    // not fixed here.
    reported = reported || line.find("broken.bsp") != std::string::npos;
  }
  EXPECT_TRUE(reported);
  EXPECT_EQ(log.lines.back().first, "Profiles:1, Active:1");
}

TEST_F(LoadAllProfilesTest, AProfileWithoutBubblesIsSaidToBePassedOver) {
  Put("empty.bsp", ProfileText(true, 0));
  Put("good.bsp", ProfileText(true, 1));
  const ProfileSet set = LoadAllProfiles(Folder(), log, status);
  ASSERT_EQ(set.profiles.size(), 2u);  // still offered for editing
  std::vector<std::string> passedOver;
  for (const auto& [line, shown] : log.lines) {
    if (line.starts_with("Profile not used")) passedOver.push_back(line);
  }
  // Exactly one such line, naming only the profile with a zero OMR count.
  EXPECT_EQ(passedOver,
            std::vector<std::string>{"Profile not used for reading: empty.bsp: it has no bubbles"});
}

TEST_F(LoadAllProfilesTest, TwoActiveProfilesOfOneLayoutAreWarnedOfOnce) {
  Put("first.bsp", ProfileText(true, 2));
  // first and second are both active with identical two-bubble layouts. other differs by its third
  // bubble, so only one pair clashes.
  Put("second.bsp", ProfileText(true, 2));
  Put("resting.bsp", ProfileText(false, 2));  // inactive: never read
  Put("other.bsp", ProfileText(true, 3));
  const ProfileSet set = LoadAllProfiles(Folder(), log, status);
  ASSERT_EQ(set.profiles.size(), 4u);
  std::vector<std::string> warnings;
  for (const auto& [line, shown] : log.lines) {
    if (line.starts_with("Warning: ")) warnings.push_back(line);
  }
  // One warning for the clashing pair, naming both profiles, rather than one warning per profile.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("have the same layout"), std::string::npos);
  EXPECT_NE(warnings[0].find("first"), std::string::npos);
  EXPECT_NE(warnings[0].find("second"), std::string::npos);
}

TEST_F(LoadAllProfilesTest, AnEmptyFolderGivesAnEmptySet) {
  const ProfileSet set = LoadAllProfiles(Folder(), log, status);
  EXPECT_EQ(set.ProfileCount, 0);
  // The summary is logged even when no profile was found.
  EXPECT_EQ(log.lines.back().first, "Profiles:0, Active:0");
}

}  // namespace
}  // namespace markwise
