/*
 * Tests for ActivityLog: the daily file name for each log kind, the 12-hour time that starts each
 * line, one CR LF line per Write, escaping of control characters, echoes to the "Message" panel, a
 * new file after midnight, a move to another folder, and how a failed write is reported.
 * FixedClock sets the time the log reads on each Write, and PanelRecorder keeps every panel text
 * in order, so the tests can count echoes and failure notes.
 */
#include "engine/storage/activity_log.h"
#include "engine/pipeline/operator_feedback.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace markwise {
namespace {

namespace fs = std::filesystem;

// Now returns whatever the test last stored, so a test can change the time between two Write
// calls.
struct FixedClock final : Clock {
  LocalTime now;
  LocalTime Now() const override { return now; }
};

// Records each key and text pair in call order, so the tests can check both how many texts there
// were and their order.
struct PanelRecorder final : StatusBar {
  std::vector<std::pair<std::string, std::string>> texts;
  void SetPanelText(std::string_view key, std::string_view text) override {
    texts.emplace_back(key, text);
  }
};

// Reads in binary mode, so the CR LF bytes are compared exactly as they were written.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ActivityLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder's name joins the random seed and the test's name, so each test gets its own
    // folder. It is removed first so that nothing left from an earlier run is read.
    folder = fs::temp_directory_path() /
             ("markwise-log-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
              "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }
  // The log is given folder paths ending in a slash, here and in the tests that move it.
  std::string LogFolder() const { return folder.string() + "/"; }

  fs::path folder;
  FixedClock clock;
  PanelRecorder status;
};

struct TimeCase {
  int hour, minute, second;
  const char* text;
};

class LogTimeTest : public ::testing::TestWithParam<TimeCase> {};

// Hour 0 reads as 12 AM, hour 12 as 12 PM and hour 14 as 02 PM, with each field padded to two
// digits.
TEST_P(LogTimeTest, TwelveHourClockWithDesignator) {
  LocalTime t;
  t.hour = GetParam().hour;
  t.minute = GetParam().minute;
  t.second = GetParam().second;
  EXPECT_EQ(FormatLogTime(t), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Times, LogTimeTest,
                         ::testing::Values(TimeCase{9, 5, 7, "09:05:07 AM"},
                                           TimeCase{14, 30, 0, "02:30:00 PM"},
                                           TimeCase{0, 0, 1, "12:00:01 AM"},
                                           TimeCase{12, 0, 0, "12:00:00 PM"},
                                           TimeCase{23, 59, 59, "11:59:59 PM"}));

TEST_F(ActivityLogTest, NamesTheDailyFilesOfBothLogs) {
  // The fields go year, month, day, then hour, minute, second; the date 2026-12-05 gives the
  // 20261205 part of the file name.
  clock.now = {2026, 12, 5, 10, 0, 0};
  ActivityLog profile(LogKind::Profile, LogFolder(), clock, MessagePanel(&status));
  ActivityLog process(LogKind::Process, LogFolder(), clock, MessagePanel(&status));
  EXPECT_EQ(fs::path(profile.PathFor(clock.now)).filename(),
            "MarkwiseVerariz-Profile-20261205.Log");
  EXPECT_EQ(fs::path(process.PathFor(clock.now)).filename(),
            "MarkwiseVerariz-Process-20261205.Log");
}

TEST_F(ActivityLogTest, AppendsOneLinePerCallWithCrLf) {
  clock.now = {2026, 12, 5, 9, 5, 7};
  ActivityLog log(LogKind::Process, LogFolder(), clock, MessagePanel(&status));
  log.Write("Processing started", true);
  // Even an empty message makes a full line: the time, one space, then CR LF.
  log.Write("", false);
  EXPECT_EQ(ReadAll(folder / "MarkwiseVerariz-Process-20261205.Log"),
            "09:05:07 AM Processing started\r\n09:05:07 AM \r\n");
}

// A page name with a CR LF in it cannot start a line of its own that reads
// like the program's.
TEST_F(ActivityLogTest, ControlCharactersInAMessageAreEscaped) {
  clock.now = {2026, 12, 5, 9, 5, 7};
  ActivityLog log(LogKind::Process, LogFolder(), clock, MessagePanel(&status));
  // The CR, LF and ESC bytes are written as the texts \r, \n and \x1b, so the whole message stays
  // on one line.
  log.Write("a\r\n09:05:07 AM Processing complete\x1b[2J.tif: Unrecognized File type", false);
  EXPECT_EQ(ReadAll(folder / "MarkwiseVerariz-Process-20261205.Log"),
            "09:05:07 AM a\\r\\n09:05:07 AM Processing complete\\x1b[2J.tif: Unrecognized File "
            "type\r\n");
}

TEST_F(ActivityLogTest, EchoesToTheMessagePanelOnlyWhenAsked) {
  ActivityLog log(LogKind::Profile, LogFolder(), clock, MessagePanel(&status));
  log.Write("shown", true);
  log.Write("not shown", false);
  ASSERT_EQ(status.texts.size(), 1u);
  EXPECT_EQ(status.texts[0], (std::pair<std::string, std::string>{"Message", "shown"}));
}

TEST_F(ActivityLogTest, LinesEitherSideOfMidnightLandInTwoFiles) {
  // The log is made before any time is set. The file is picked from the clock at each Write, so
  // 23:59:59 and 00:00:01 fall in two files.
  ActivityLog log(LogKind::Process, LogFolder(), clock, MessagePanel(&status));
  clock.now = {2026, 12, 31, 23, 59, 59};
  log.Write("before", false);
  clock.now = {2027, 1, 1, 0, 0, 1};
  log.Write("after", false);
  EXPECT_EQ(ReadAll(folder / "MarkwiseVerariz-Process-20261231.Log"), "11:59:59 PM before\r\n");
  EXPECT_EQ(ReadAll(folder / "MarkwiseVerariz-Process-20270101.Log"), "12:00:01 AM after\r\n");
}

// Another working folder taken while the program runs: later lines go to its
// Log folder, and a failure there is said afresh.
TEST_F(ActivityLogTest, MovedLinesGoToTheOtherFolder) {
  clock.now = {2026, 12, 5, 9, 5, 7};
  // The "gone" folder does not exist, so the first Write fails and is reported. After MoveTo it
  // writes into "next". Moving back fails again and is reported again, which makes two texts.
  ActivityLog log(LogKind::Profile, (folder / "gone").string() + "/", clock, MessagePanel(&status));
  log.Write("lost", false);
  fs::create_directories(folder / "next");
  log.MoveTo((folder / "next").string() + "/");
  log.Write("kept", false);
  EXPECT_EQ(ReadAll(folder / "next" / "MarkwiseVerariz-Profile-20261205.Log"),
            "09:05:07 AM kept\r\n");
  log.MoveTo((folder / "gone").string() + "/");
  log.Write("lost again", false);
  EXPECT_EQ(status.texts.size(), 2u);
}

TEST_F(ActivityLogTest, AnUnwritableLogIsReportedOnceAndNeverStopsTheCaller) {
  ActivityLog log(LogKind::Process, (folder / "gone").string() + "/", clock, MessagePanel(&status));
  log.Write("one", false);
  log.Write("two", false);
  // Two failing writes give only one report.
  ASSERT_EQ(status.texts.size(), 1u);
  EXPECT_EQ(status.texts[0].first, "Message");
  EXPECT_NE(status.texts[0].second.find("could not be written"), std::string::npos);

  // Once the folder is back the lines arrive again, and a later failure is said again.
  fs::create_directories(folder / "gone");
  log.Write("three", false);
  EXPECT_NE(ReadAll(log.PathFor(clock.now)).find("three"), std::string::npos);
  fs::remove_all(folder / "gone");
  log.Write("four", false);
  // The write that worked cleared the failure, so the new failure makes a second text.
  EXPECT_EQ(status.texts.size(), 2u);
}

// A run echoes every line in the bar; the note that the log is not written
// must not vanish under the next line.
TEST_F(ActivityLogTest, AnUnwritableLogStaysSaidUnderEchoedLines) {
  ActivityLog log(LogKind::Process, (folder / "gone").string() + "/", clock, MessagePanel(&status));
  log.Write("one", true);
  log.Write("two", false);
  log.Write("three", true);
  // The four texts are "one", the failure note, "three" and the note again. The note follows each
  // echoed line, while the unechoed "two" adds nothing.
  ASSERT_EQ(status.texts.size(), 4u);
  EXPECT_EQ(status.texts[0].second, "one");
  EXPECT_EQ(status.texts[2].second, "three");
  EXPECT_EQ(status.texts[3].second, "The log could not be written: " + log.PathFor(clock.now));
}

}  // namespace
}  // namespace markwise
