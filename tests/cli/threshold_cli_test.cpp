// The ink threshold from the command line and from the stored setting, on
// grey scans with light pencil drawn by markwise-formgen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "cli/cli_child.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class ThresholdCli : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "markwise-cli-ink-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    work = root / "work";
    // The user's own settings are never touched.
    ::setenv("MARKWISE_SETTINGS", (root / "settings.ini").c_str(), 1);
    markwise::clitest::MakeWorkFolder(work);
    ASSERT_EQ(Formgen({"profile", "--layout", "0", "--out",
                       (work / "Profiles" / "answers.bsp").string()}),
              0)
        << err;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  int Tool(const char* program, std::vector<std::string> words) {
    markwise::clitest::ToolRun run = markwise::clitest::RunTool(program, std::move(words), root);
    out = std::move(run.out);
    err = std::move(run.err);
    return run.status;
  }
  int Run(std::vector<std::string> words) { return Tool(MARKWISE_CLI, std::move(words)); }
  int Formgen(std::vector<std::string> words) { return Tool(MARKWISE_FORMGEN, std::move(words)); }

  // Bubbles 0 to 4 pencilled at darkness 0.45 on a grey scan: about 138,
  // where the print is about 24, so that the level 60 keeps the print and
  // sees no mark.
  fs::path LightPencilPage() {
    const fs::path page = root / "light.jpg";
    EXPECT_EQ(Formgen({"filled", "--fill", "0,1,2,3,4", "--pencil", "0.45", "--texture", "--out",
                       page.string()}),
              0)
        << err;
    return page;
  }
  // How many marks the result document on standard output says are filled.
  int FilledMarks() const {
    pugi::xml_document result;
    if (!result.load_string(out.c_str())) return -1;
    int filled = 0;
    for (pugi::xml_node mark : result.first_child().child("OMRs").children("OMR")) {
      filled += mark.attribute("Checked").as_int();
    }
    return filled;
  }
  // Into the section the earlier runs wrote.
  void StoreThreshold(const std::string& value) {
    std::string settings = markwise::clitest::ReadText(root / "settings.ini");
    const std::string section = "[Common]\n";
    ASSERT_EQ(settings.find(section), 0u) << settings;
    settings.insert(section.size(), "Threshold=" + value + "\n");
    std::ofstream(root / "settings.ini", std::ios::trunc) << settings;
  }

  fs::path root, work;
  std::string out, err;
};

TEST_F(ThresholdCli, ReadTakesTheThresholdGivenOverTheStoredOne) {
  const fs::path page = LightPencilPage();
  ASSERT_EQ(Run({"read", "--workdir", work.string(), page.string()}), 0) << err;
  EXPECT_EQ(FilledMarks(), 5);
  ASSERT_EQ(Run({"read", "--workdir", work.string(), "--threshold", "60", page.string()}), 0)
      << err;
  EXPECT_EQ(FilledMarks(), 0);

  StoreThreshold("60");
  ASSERT_EQ(Run({"read", "--workdir", work.string(), page.string()}), 0) << err;
  EXPECT_EQ(FilledMarks(), 0);
  ASSERT_EQ(Run({"read", "--workdir", work.string(), "--threshold", "auto", page.string()}), 0)
      << err;
  EXPECT_EQ(FilledMarks(), 5);
}

// Waits for the run to hand its threshold to LoadPage (RunOptions::threshold
// into LoadOptions::threshold).
TEST_F(ThresholdCli, ProcessTakesTheThresholdAndMovesABlankPageOn) {
  fs::copy_file(LightPencilPage(), work / "ProcessIn" / "light.jpg");
  ASSERT_EQ(Formgen({"blank", "--back", "--bleed", "--texture", "--falloff", "0.3", "--out",
                     (work / "ProcessIn" / "back.jpg").string()}),
            0)
      << err;

  ASSERT_EQ(Run({"process", "--workdir", work.string(), "--threshold", "auto"}), 0) << err;

  EXPECT_THAT(err, HasSubstr("back.jpg: blank page"));
  EXPECT_TRUE(fs::exists(work / "ProcessOut" / "back.jpg"));
  EXPECT_FALSE(fs::exists(work / "ProcessOut" / "back.xml"));
  pugi::xml_document result;
  ASSERT_TRUE(result.load_file((work / "ProcessOut" / "light.xml").c_str()));
  int filled = 0;
  for (pugi::xml_node mark : result.first_child().child("OMRs").children("OMR")) {
    filled += mark.attribute("Checked").as_int();
  }
  EXPECT_EQ(filled, 5);
}

TEST_F(ThresholdCli, AThresholdThatIsNeitherAutoNorALevelIsMisuse) {
  for (const char* bad : {"0", "255", "automatic", "12.5", ""}) {
    EXPECT_EQ(Run({"read", "--workdir", work.string(), "--threshold", bad, "page.jpg"}), 2) << bad;
    EXPECT_THAT(err, HasSubstr("read: --threshold takes auto or a whole number from 1 to 254"));
    EXPECT_EQ(Run({"process", "--workdir", work.string(), "--threshold", bad}), 2) << bad;
    EXPECT_THAT(err, HasSubstr("process: --threshold takes auto or a whole number from 1 to 254"));
  }
}

TEST_F(ThresholdCli, FormgenRefusesDarknessOutsideZeroToOne) {
  EXPECT_EQ(Formgen({"filled", "--pencil", "1.5", "--out", (root / "p.png").string()}), 2);
  EXPECT_THAT(err, HasSubstr("--pencil must be a number from 0 to 1"));
  EXPECT_EQ(Formgen({"batch", "--pages", "1", "--ext", "png", "--out-dir", root.string(),
                     "--falloff", "0.95"}),
            2);
  EXPECT_THAT(err, HasSubstr("--falloff must be a number from 0 to 0.9"));
}

}  // namespace
