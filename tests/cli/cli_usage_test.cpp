// How markwise-cli answers what an operator types, right or wrong: -h for
// every command, a page or folder that is not there, a number out of range.
// Whatever the answer, a mistyped folder is never made, and a command that
// fails leaves no settings file behind.
#include <stdlib.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/cli_child.h"

namespace markwise {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

struct UsageCase {
  std::string name;
  // "{work}" is a bare working folder, "{typo}" one that does not exist,
  // "{page}" a file outside both.
  std::vector<std::string> words;
  int status;
  std::string err;  // said on stderr
  std::string out;  // said on stdout
  bool writesSettings = false;
  bool leavesWorkBare = true;
};

void PrintTo(const UsageCase& usage, std::ostream* os) {
  *os << usage.name;
}

class CliUsage : public ::testing::TestWithParam<UsageCase> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "markwise-cli-usage-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    fs::create_directories(root / "work");
    std::ofstream(root / "page.tif") << "not read: no profile matches it first";
    // The user's own settings are never touched.
    ::setenv("MARKWISE_SETTINGS", (root / "settings.ini").c_str(), 1);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  std::vector<std::string> Words(const std::vector<std::string>& words) const {
    std::vector<std::string> filled;
    for (const std::string& word : words) {
      if (word == "{work}") {
        filled.push_back((root / "work").string());
      } else if (word == "{typo}") {
        filled.push_back((root / "wrok").string());
      } else if (word == "{page}") {
        filled.push_back((root / "page.tif").string());
      } else {
        filled.push_back(word);
      }
    }
    return filled;
  }

  fs::path root;
};

TEST_P(CliUsage, SaysWhatIsWrongAndMakesNothingItShouldNot) {
  const UsageCase& usage = GetParam();
  // Output goes to files outside the folders under test.
  const fs::path scratch = root / "output";
  fs::create_directories(scratch);
  const clitest::ToolRun run = clitest::RunTool(MARKWISE_CLI, Words(usage.words), scratch);

  EXPECT_EQ(run.status, usage.status) << run.err;
  EXPECT_THAT(run.err, HasSubstr(usage.err));
  EXPECT_THAT(run.out, HasSubstr(usage.out));
  // One clear reason, never the loader's guess about a file it could not open.
  EXPECT_THAT(run.err, Not(HasSubstr("bitmap format")));
  EXPECT_EQ(fs::exists(root / "settings.ini"), usage.writesSettings);
  EXPECT_FALSE(fs::exists(root / "wrok"));
  if (usage.leavesWorkBare) EXPECT_THAT(clitest::FilesIn(root / "work"), IsEmpty());
}

const char* const kCommands[] = {"create-profile", "read",      "process",     "profiles", "review",
                                 "demo",           "questions", "rethreshold", "export",   "key"};

std::vector<UsageCase> HelpCases() {
  std::vector<UsageCase> cases;
  for (const std::string command : kCommands) {
    for (const std::string flag : {"-h", "--help"}) {
      std::string name = command + (flag == "-h" ? "_h" : "_help");
      std::replace(name.begin(), name.end(), '-', '_');
      cases.push_back({name, {command, flag}, 0, "", "Usage: markwise-cli " + command});
    }
  }
  cases.push_back({"h", {"-h"}, 0, "", "Usage: markwise-cli COMMAND"});
  cases.push_back({"version", {"--version"}, 0, "", "markwise-cli "});
  // After "--", -h is a page's name like any other.
  cases.push_back({"read_dash_h_page",
                   {"read", "--workdir", "{work}", "--", "-h"},
                   1,
                   "markwise-cli read: no such file: -h",
                   ""});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Help, CliUsage, ::testing::ValuesIn(HelpCases()),
                         [](const auto& info) { return info.param.name; });

// The commands that work on what a working folder holds make none: a
// mistyped folder is said as such.
std::vector<UsageCase> MissingFolderCases() {
  const std::vector<std::vector<std::string>> commands = {
      {"read", "{page}"},
      {"profiles"},
      {"review"},
      {"questions", "--profile", "exam"},
      {"rethreshold", "--fill-threshold", "40"},
      {"export", "--out", "answers.csv"},
      {"key", "--profile", "exam", "--from-page", "scan01.xml"}};
  std::vector<UsageCase> cases;
  for (std::vector<std::string> words : commands) {
    const std::string command = words[0];
    words.insert(words.begin() + 1, {"--workdir", "{typo}"});
    cases.push_back({command + "_in_missing_folder", words, 1,
                     "markwise-cli " + command + ": no such folder: ", ""});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(MissingFolder, CliUsage, ::testing::ValuesIn(MissingFolderCases()),
                         [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Mistakes, CliUsage,
    ::testing::Values(UsageCase{"read_missing_page",
                                {"read", "--workdir", "{work}", "nofile.tif"},
                                1,
                                "markwise-cli read: no such file: nofile.tif\n",
                                ""},
                      UsageCase{"read_folder_as_page",
                                {"read", "--workdir", "{work}", "{work}"},
                                1,
                                "markwise-cli read: not a file: ",
                                ""},
                      UsageCase{"read_without_profiles",
                                {"read", "--workdir", "{work}", "{page}"},
                                1,
                                "No Profiles to match images against!",
                                ""},
                      UsageCase{"profiles_in_a_file",
                                {"profiles", "--workdir", "{page}"},
                                1,
                                "markwise-cli profiles: not a folder: ",
                                ""},
                      UsageCase{"create_profile_missing_image",
                                {"create-profile", "--workdir", "{work}", "--image", "nofile.tif",
                                 "--name", "x"},
                                1,
                                "markwise-cli create-profile: no such file: nofile.tif",
                                ""},
                      UsageCase{"process_without_profiles",
                                {"process", "--workdir", "{work}"},
                                1,
                                "No Profiles to match images against!",
                                "",
                                false,
                                false},
                      UsageCase{"demo_no_pages",
                                {"demo", "--workdir", "{typo}", "--pages", "0"},
                                2,
                                "markwise-cli demo: --pages takes a whole number from 1 to 1000\n",
                                ""},
                      UsageCase{"demo_too_many_pages",
                                {"demo", "--workdir", "{typo}", "--pages", "1001"},
                                2,
                                "--pages takes a whole number from 1 to 1000",
                                ""},
                      UsageCase{"demo_without_folder", {"demo"}, 2, "give --workdir DIR", ""},
                      UsageCase{"unknown_command", {"prcess"}, 2, "unknown command 'prcess'", ""}),
    [](const auto& info) { return info.param.name; });

// What succeeds stores the defaults of a first start, and no more than it
// needs: the listing commands leave the folder as they found it.
INSTANTIATE_TEST_SUITE_P(
    Successes, CliUsage,
    ::testing::Values(
        UsageCase{"profiles_in_bare_folder", {"profiles", "--workdir", "{work}"}, 0, "", "", true},
        UsageCase{"review_in_bare_folder", {"review", "--workdir", "{work}"}, 0, "", "", true}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace markwise
