// The ink threshold from the command line and from the stored setting, on
// grey scans with light pencil drawn by markwise-formgen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "cli/cli_work_folder.h"
#include "engine/formats/profile_file.h"
#include "formgen/ground_truth.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Every test starts with a working folder holding one profile, made from layout 0.
class ThresholdCli : public markwise::clitest::CliWorkFolder {
 protected:
  void SetUp() override {
    CliWorkFolder::SetUp();
    // A fatal failure here ends SetUp, and the test body is then not run.
    ASSERT_EQ(Formgen({"profile", "--layout", "0", "--out",
                       (work / "Profiles" / "answers.bsp").string()}),
              0)
        << err;
  }

  // Bubbles 0 to 4 pencilled at darkness 0.45 on a grey scan: about 138,
  // where the print is about 24, so that the level 60 keeps the print and
  // sees no mark.
  fs::path LightPencilPage() {
    // The page is written outside the working folder, so read takes it by path and process gets a
    // copy.
    const fs::path page = root / "light.jpg";
    // EXPECT is used because the function returns a value; the path is returned even when the
    // generator fails.
    EXPECT_EQ(Formgen({"filled", "--fill", "0,1,2,3,4", "--pencil", "0.45", "--texture", "--out",
                       page.string()}),
              0)
        << err;
    return page;
  }
  // How many marks the result document on standard output says are filled.
  int FilledMarks() const {
    pugi::xml_document result;
    // Parses the standard output of the last Run. Output that is not XML gives -1, which matches
    // none of the expected counts.
    if (!result.load_string(out.c_str())) return -1;
    int filled = 0;
    for (pugi::xml_node mark : result.first_child().child("OMRs").children("OMR")) {
      // as_int turns "1" and "0" into counts, and a missing attribute counts as 0.
      filled += mark.attribute("Checked").as_int();
    }
    return filled;
  }
  // Into the section the earlier runs wrote.
  void StoreThreshold(const std::string& value) {
    // The file must begin with the header written by earlier runs. Threshold goes right after that
    // header, so "[Common]\nX=1\n" becomes "[Common]\nThreshold=60\nX=1\n".
    std::string settings = markwise::clitest::ReadText(root / "settings.ini");
    const std::string section = "[Common]\n";
    ASSERT_EQ(settings.find(section), 0u) << settings;
    settings.insert(section.size(), "Threshold=" + value + "\n");
    std::ofstream(root / "settings.ini", std::ios::trunc) << settings;
  }
};

TEST_F(ThresholdCli, ReadTakesTheThresholdGivenOverTheStoredOne) {
  const fs::path page = LightPencilPage();
  ASSERT_EQ(Run({"read", "--workdir", work.string(), page.string()}), 0) << err;
  // With no option and no stored setting, all five pencilled bubbles are seen.
  EXPECT_EQ(FilledMarks(), 5);
  ASSERT_EQ(Run({"read", "--workdir", work.string(), "--threshold", "60", page.string()}), 0)
      << err;
  EXPECT_EQ(FilledMarks(), 0);

  StoreThreshold("60");
  ASSERT_EQ(Run({"read", "--workdir", work.string(), page.string()}), 0) << err;
  // The stored 60 applies when no option is given. The explicit auto on the next run overrides it.
  EXPECT_EQ(FilledMarks(), 0);
  ASSERT_EQ(Run({"read", "--workdir", work.string(), "--threshold", "auto", page.string()}), 0)
      << err;
  EXPECT_EQ(FilledMarks(), 5);
}

// Waits for the run to hand its threshold to LoadPage (RunOptions::threshold
// into LoadOptions::threshold).
TEST_F(ThresholdCli, ProcessTakesTheThresholdAndMovesABlankPageOn) {
  fs::copy_file(LightPencilPage(), work / "ProcessIn" / "light.jpg");
  // A blank back page with bleed, texture and falloff. It must be reported as blank and moved on
  // without a result file.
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

// A blank form scanned in grey, as the filled-in pages will be, gives the
// profile of its one-bit print: every printed bubble found where it is, none
// made up from texture or shading.
TEST_F(ThresholdCli, GreyBlankFormsGiveTheProfileOfTheirPrint) {
  struct BlankCase {
    std::string file;
    std::vector<std::string> scan;
    std::string threshold;
  };
  // Three scan styles are read with auto and a plain grey scan with the fixed level 128, so both
  // ways of choosing the level are tested.
  const std::vector<BlankCase> cases = {
      {"plain.tif", {}, "auto"},
      {"lit.jpg", {"--texture", "--falloff", "0.3", "--bleed"}, "auto"},
      {"soft.png", {"--blur", "0.8", "--texture"}, "auto"},
      {"level.tif", {}, "128"},
  };
  for (const BlankCase& blank : cases) {
    const fs::path image = root / blank.file;
    const fs::path truthFile = root / (blank.file + ".truth");
    std::vector<std::string> words = {"blank", "--layout",     "1",       "--grey",
                                      "--out", image.string(), "--truth", truthFile.string()};
    words.insert(words.end(), blank.scan.begin(), blank.scan.end());
    ASSERT_EQ(Formgen(words), 0) << err;
    // The profile is named after the file's stem, so "lit.jpg" gives lit.bsp.
    const std::string name = fs::path(blank.file).stem().string();
    ASSERT_EQ(Run({"create-profile", "--workdir", work.string(), "--image", image.string(),
                   "--name", name, "--threshold", blank.threshold}),
              0)
        << blank.file << ": " << err;

    const auto truth = markwise::formgen::ReadGroundTruth(truthFile.string());
    const auto profile = markwise::ReadProfileFile((work / "Profiles" / (name + ".bsp")).string());
    ASSERT_TRUE(truth && profile.ok()) << blank.file;
    // Equal counts catch extra bubbles. The loop then requires each printed bubble to lie within 2
    // pixels, in x and y, of some profile bubble's left and top.
    EXPECT_EQ(profile->Verariz.size(), truth->bubbles.size()) << blank.file;
    for (const auto& printed : truth->bubbles) {
      const bool found =
          std::any_of(profile->Verariz.begin(), profile->Verariz.end(), [&](const auto& bubble) {
            return std::abs(printed.x - bubble.L) <= 2 && std::abs(printed.y - bubble.T) <= 2;
          });
      EXPECT_TRUE(found) << blank.file << ": " << printed.name;
    }
  }
}

TEST_F(ThresholdCli, AThresholdThatIsNeitherAutoNorALevelIsMisuse) {
  // 0 and 255 fall outside 1 to 254, "automatic" is not auto, 12.5 is not whole, and the empty
  // string is neither. page.jpg need not exist, because misuse (exit 2) is what the test expects.
  for (const char* bad : {"0", "255", "automatic", "12.5", ""}) {
    EXPECT_EQ(Run({"read", "--workdir", work.string(), "--threshold", bad, "page.jpg"}), 2) << bad;
    EXPECT_THAT(err, HasSubstr("read: --threshold takes auto or a whole number from 1 to 254"));
    EXPECT_EQ(Run({"process", "--workdir", work.string(), "--threshold", bad}), 2) << bad;
    EXPECT_THAT(err, HasSubstr("process: --threshold takes auto or a whole number from 1 to 254"));
  }
}

TEST_F(ThresholdCli, FormgenRefusesDarknessOutsideZeroToOne) {
  // A pencil darkness of 1.5 is above 1, and a falloff of 0.95 is above the 0.9 limit; both are
  // misuse with exit 2.
  EXPECT_EQ(Formgen({"filled", "--pencil", "1.5", "--out", (root / "p.png").string()}), 2);
  EXPECT_THAT(err, HasSubstr("--pencil must be a number from 0 to 1"));
  EXPECT_EQ(Formgen({"batch", "--pages", "1", "--ext", "png", "--out-dir", root.string(),
                     "--falloff", "0.95"}),
            2);
  EXPECT_THAT(err, HasSubstr("--falloff must be a number from 0 to 0.9"));
}

}  // namespace
