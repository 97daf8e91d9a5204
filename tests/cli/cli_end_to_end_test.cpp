// markwise-cli as a user runs it, on forms drawn by markwise-formgen.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/formats/profile_file.h"
#include "formgen/form_generator.h"

namespace markwise {
namespace {

namespace fs = std::filesystem;

// What a shell command printed and its exit status; -1 when it did not start or did not exit by
// itself.
struct CommandResult {
  int status = -1;
  std::string out;
};

// Wraps a word in single quotes for the shell. Each quote inside is closed, escaped and reopened,
// so it's becomes 'it'\''s'.
std::string Quoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs the command through the shell with standard error discarded. It reads in 4096-byte chunks
// until end of file, so output longer than one buffer is kept whole.
CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return result;
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
    result.out.append(buffer.data(), n);
  }
  // pclose gives the wait status; a command ended by a signal yields -1 instead of a code.
  const int raw = ::pclose(pipe);
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return result;
}

class CliEndToEnd : public ::testing::Test {
 protected:
  // One root folder per process, named by the process id so suites running side by side never
  // share one. It is cleared first in case an earlier process with the same id left one behind.
  // The settings path is set in the environment that every command inherits, so runs use a
  // settings file inside the root.
  static void SetUpTestSuite() {
    // CTest runs every case in a process of its own, two at a time.
    root = fs::temp_directory_path() / ("markwise-cli-e2e-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "work");
    ::setenv("MARKWISE_SETTINGS", (root / "settings.ini").c_str(), 1);
  }
  static void TearDownTestSuite() { fs::remove_all(root); }

  // MARKWISE_CLI and MARKWISE_FORMGEN are macros holding the programs' paths; quoting keeps a path
  // with spaces as one word.
  static std::string Cli(const std::string& arguments) {
    return Quoted(MARKWISE_CLI) + " " + arguments;
  }
  static std::string Formgen(const std::string& arguments) {
    return Quoted(MARKWISE_FORMGEN) + " " + arguments;
  }
  static std::string Work() { return (root / "work").string(); }

  // Draws a blank form and makes a profile of it; returns the truth of the form.
  static formgen::GroundTruth MakeProfile(int layout, int dpi, const std::string& name) {
    // The image and its truth file sit in the root, beside the work folder and not in it.
    const std::string image = (root / (name + ".tif")).string();
    const std::string truth = (root / (name + ".truth")).string();
    EXPECT_EQ(RunCommand(Formgen("blank --layout " + std::to_string(layout) + " --dpi " +
                                 std::to_string(dpi) + " --out " + Quoted(image) + " --truth " +
                                 Quoted(truth)))
                  .status,
              0);
    // The radius follows the resolution: 14 at 300 dpi, 9 at any other.
    const int radius = dpi == 300 ? 14 : 9;
    EXPECT_EQ(
        RunCommand(Cli("create-profile --workdir " + Quoted(Work()) + " --image " + Quoted(image) +
                       " --name " + name + " --radius " + std::to_string(radius)))
            .status,
        0);
    // A truth file that cannot be read gives a truth with no bubbles, so later count checks fail
    // instead of crashing.
    return formgen::ReadGroundTruth(truth).value_or(formgen::GroundTruth{});
  }

  static fs::path root;
};

fs::path CliEndToEnd::root;

struct LayoutCase {
  int layout;
  int dpi;
};

class ProfileFromBlankForm : public CliEndToEnd,
                             public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(ProfileFromBlankForm, FindsExactlyThePrintedBubblesInReadingOrder) {
  const auto [layout, dpi] = GetParam();
  // Each case gets its own profile name, such as "L1at200" for layout 1 at 200 dpi, so cases never
  // overwrite each other's profiles in the shared work folder.
  const std::string name = "L" + std::to_string(layout) + "at" + std::to_string(dpi);
  const formgen::GroundTruth truth = MakeProfile(layout, dpi, name);
  const Expected<Profile> profile = ReadProfileFile(Work() + "/Profiles/" + name + ".bsp");
  ASSERT_TRUE(profile.ok()) << profile.error();
  EXPECT_TRUE(profile->Active);
  EXPECT_EQ(profile->DPI_X, dpi);
  // Equal counts, plus a profile bubble within one pixel of each printed bubble's left and top,
  // show the profile found the printed bubbles.
  ASSERT_EQ(profile->Verariz.size(), truth.bubbles.size());
  for (const formgen::TruthBubble& expected : truth.bubbles) {
    const auto near =
        std::find_if(profile->Verariz.begin(), profile->Verariz.end(), [&](const OmrBubble& b) {
          return std::abs(b.L - expected.x) <= 1 && std::abs(b.T - expected.y) <= 1;
        });
    EXPECT_NE(near, profile->Verariz.end()) << expected.name;
  }
  // Reading order: top to bottom, each row left to right.
  for (std::size_t i = 1; i < profile->Verariz.size(); ++i) {
    const OmrBubble& a = profile->Verariz[i - 1];
    const OmrBubble& b = profile->Verariz[i];
    // Strict order: two bubbles with the same top and left fail.
    EXPECT_TRUE(a.T < b.T || (a.T == b.T && a.L < b.L)) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ProfileFromBlankForm,
                         ::testing::Values(LayoutCase{0, 300}, LayoutCase{1, 300},
                                           LayoutCase{0, 200}, LayoutCase{1, 200}),
                         [](const auto& info) {
                           // Case names such as "Layout1At300".
                           return "Layout" + std::to_string(info.param.layout) + "At" +
                                  std::to_string(info.param.dpi);
                         });

struct PageCase {
  int layout;
  int dpi;
  int shiftX;
  int shiftY;
  int seed;
  double rotate = 0;
};

// The profile name this suite gives each layout: 0 is Answers, 1 is Survey, any other is IdExam.
const char* ProfileOfLayout(int layout) {
  return layout == 0 ? "Answers" : layout == 1 ? "Survey" : "IdExam";
}

class ReadFilledPage : public CliEndToEnd, public ::testing::WithParamInterface<PageCase> {
 protected:
  // The base setup runs first so the root and settings exist. Then one profile per layout is made
  // once for all cases; layout 2 is made at 200 dpi.
  static void SetUpTestSuite() {
    CliEndToEnd::SetUpTestSuite();
    blanks[0] = MakeProfile(0, 300, "Answers");
    blanks[1] = MakeProfile(1, 300, "Survey");
    blanks[2] = MakeProfile(2, 200, "IdExam");
  }
  static std::array<formgen::GroundTruth, 3> blanks;
};

std::array<formgen::GroundTruth, 3> ReadFilledPage::blanks;

TEST_P(ReadFilledPage, ClassifiesAsItsFormAndReadsEveryMark) {
  const PageCase c = GetParam();
  // The seed is in the file names, so each case writes its own page.
  const std::string page = (root / ("page" + std::to_string(c.seed) + ".png")).string();
  const std::string truthPath = page + ".truth";
  ASSERT_EQ(
      RunCommand(Formgen("filled --layout " + std::to_string(c.layout) + " --dpi " +
                         std::to_string(c.dpi) + " --fill-random 0.25 --shift " +
                         std::to_string(c.shiftX) + "," + std::to_string(c.shiftY) + " --rotate " +
                         std::to_string(c.rotate) + " --seed " + std::to_string(c.seed) +
                         " --out " + Quoted(page) + " --truth " + Quoted(truthPath)))
          .status,
      0);
  const auto truth = formgen::ReadGroundTruth(truthPath);
  ASSERT_TRUE(truth.has_value());

  // The blank forms' copies from making the profiles go first.
  for (const auto& entry : fs::directory_iterator(Work() + "/Temp")) fs::remove(entry.path());
  // read prints the result XML on standard output, and that output is parsed directly.
  const CommandResult read =
      RunCommand(Cli("read --workdir " + Quoted(Work()) + " " + Quoted(page)));
  ASSERT_EQ(read.status, 0) << read.out;
  pugi::xml_document result;
  ASSERT_TRUE(result.load_string(read.out.c_str()));
  const pugi::xml_node root = result.first_child();
  EXPECT_STREQ(root.attribute("Profile").value(), ProfileOfLayout(c.layout));
  // A full confidence and no Check attribute mean the page fitted its profile without doubt.
  EXPECT_STREQ(root.attribute("Confidence").value(), "100");
  EXPECT_FALSE(root.attribute("Check")) << "every bubble fits: " << root.attribute("Check").value();
  // The profile numbers its bubbles in reading order, the generator in layout
  // order: match them by place on the blank form.
  const auto profile = ReadProfileFile(Work() + "/Profiles/" + ProfileOfLayout(c.layout) + ".bsp");
  ASSERT_TRUE(profile.ok());
  const formgen::GroundTruth& blank = blanks[static_cast<std::size_t>(c.layout)];
  std::size_t i = 0;
  int wrong = 0;
  for (pugi::xml_node mark : root.child("OMRs").children("OMR")) {
    ASSERT_LT(i, profile->Verariz.size());
    const OmrBubble& bubble = profile->Verariz[i++];
    // For each mark, in output order, take the profile bubble with the same index. Find the
    // generator's bubble at that place on the blank form, then compare the read tick with whether
    // that bubble was fully filled. A fill below 1.0 counts as empty. The filled page's truth is
    // indexed by j, so it must list bubbles in the same order as the blank's truth.
    std::size_t j = 0;
    while (j < blank.bubbles.size() && (std::abs(blank.bubbles[j].x - bubble.L) > 1 ||
                                        std::abs(blank.bubbles[j].y - bubble.T) > 1)) {
      ++j;
    }
    ASSERT_LT(j, truth->bubbles.size()) << bubble.Name;
    const bool filled = truth->bubbles[j].fill >= 1.0;
    if ((mark.attribute("Checked").as_int() == 1) != filled) ++wrong;
  }
  // Every bubble on the page must have been read: the number of marks equals the page's bubble
  // count.
  EXPECT_EQ(i, truth->bubbles.size());
  EXPECT_EQ(wrong, 0);
  // Reading a page writes no copy of it anywhere.
  EXPECT_TRUE(fs::is_empty(Work() + "/Temp"));
}

// Shifts up to 20 pixels, pages scanned at other resolutions than their
// profile (200 against 300, 150 and 300 against 200) and pages fed skewed.
INSTANTIATE_TEST_SUITE_P(
    Pages, ReadFilledPage,
    ::testing::Values(PageCase{0, 300, 0, 0, 1}, PageCase{1, 300, 12, -9, 2},
                      PageCase{0, 300, -20, 20, 3}, PageCase{1, 200, 8, 5, 4},
                      PageCase{0, 200, -6, 14, 5}, PageCase{2, 150, 4, -4, 6},
                      PageCase{2, 300, -10, 3, 7}, PageCase{0, 300, 3, 2, 8, 0.3},
                      PageCase{0, 300, 0, -5, 9, -0.3}, PageCase{0, 300, -4, 0, 10, 0.6},
                      PageCase{0, 300, 6, 6, 11, -0.6}, PageCase{0, 300, 0, 0, 12, 1.0},
                      PageCase{0, 300, -3, 7, 13, -1.0}, PageCase{1, 300, 5, 0, 14, 1.0},
                      PageCase{1, 300, 0, 5, 15, -1.0}, PageCase{2, 200, 2, 2, 16, 0.6}),
    [](const auto& info) { return "Seed" + std::to_string(info.param.seed); });

// A page with a half-filled bubble is printed with its exception, as a run
// writes it, and a clean one with none.
TEST_F(ReadFilledPage, PrintsThePagesExceptionsAsARunWritesThem) {
  // Two pages of layout 1: one with a partial fill, which must print the flag "unsure", and one
  // with a full fill, which must print no flag.
  for (const auto& [partial, flags] : {std::pair<const char*, const char*>{"3:0.45", "unsure"},
                                       std::pair<const char*, const char*>{"3:1", ""}}) {
    // Both cases write the same file in turn.
    const std::string page = (root / "partial.png").string();
    ASSERT_EQ(RunCommand(Formgen("filled --layout 1 --dpi 300 --partial " + std::string(partial) +
                                 " --out " + Quoted(page)))
                  .status,
              0);
    const CommandResult read =
        RunCommand(Cli("read --workdir " + Quoted(Work()) + " " + Quoted(page)));
    ASSERT_EQ(read.status, 0) << read.out;
    pugi::xml_document result;
    ASSERT_TRUE(result.load_string(read.out.c_str()));
    // pugixml gives an empty value for a missing attribute, so the clean case passes whether Flags
    // is absent or empty.
    EXPECT_STREQ(result.first_child().attribute("Flags").value(), flags) << partial;
  }
}

class SheetWithoutForm : public CliEndToEnd, public ::testing::WithParamInterface<const char*> {};

// Sheets the generator makes with no form on them: read, each exits with 1.
TEST_P(SheetWithoutForm, IsUnclassifiedAndExitsWithOne) {
  const std::string page = (root / (std::string(GetParam()) + "-sheet.tif")).string();
  ASSERT_EQ(RunCommand(Formgen("sheet --kind " + std::string(GetParam()) +
                               " --dpi 150 --noise 0.001 --out " + Quoted(page)))
                .status,
            0);
  // A profile exists, so the sheet is compared with a form and still rejected.
  MakeProfile(0, 300, "Only");
  const CommandResult read =
      RunCommand(Cli("read --workdir " + Quoted(Work()) + " " + Quoted(page)));
  EXPECT_EQ(read.status, 1) << read.out;
  // No OMR element means nothing was read from the sheet.
  EXPECT_EQ(read.out.find("<OMR "), std::string::npos) << read.out;
}

INSTANTIATE_TEST_SUITE_P(Kinds, SheetWithoutForm, ::testing::Values("blank", "bars", "black"));

TEST_F(CliEndToEnd, ADemoFolderIsReadyForNewProcessAndReview) {
  const std::string demo = (root / "demo").string();
  // The demo folder gets six pages. After a profile is made from its answers image, process must
  // leave one result XML per page in ProcessOut.
  ASSERT_EQ(RunCommand(Cli("demo --workdir " + Quoted(demo) + " --pages 6")).status, 0);
  EXPECT_TRUE(fs::exists(demo + "/ProfileImages/answers.tif"));
  ASSERT_EQ(RunCommand(Cli("create-profile --workdir " + Quoted(demo) + " --image " +
                           Quoted(demo + "/ProfileImages/answers.tif") + " --name Answers"))
                .status,
            0);
  ASSERT_EQ(RunCommand(Cli("process --workdir " + Quoted(demo))).status, 0);
  int results = 0;
  for (const auto& entry : fs::directory_iterator(demo + "/ProcessOut")) {
    results += entry.path().extension() == ".xml" ? 1 : 0;
  }
  EXPECT_EQ(results, 6);
}

TEST_F(CliEndToEnd, AFormWithoutBubblesMakesNoProfile) {
  formgen::FormLayout layout;
  layout.name = "no-bubbles";
  // A tiny page with nothing drawn, so create-profile finds no bubbles, exits with 1 and writes no
  // profile.
  layout.pageWidth = 3;
  layout.pageHeight = 2;
  const formgen::Page page = formgen::RenderForm(layout, formgen::RenderOptions{});
  const std::string image = (root / "no-bubbles.tif").string();
  std::string reason;
  ASSERT_TRUE(formgen::SavePage(page.bitmap.get(), image, &reason)) << reason;
  EXPECT_EQ(RunCommand(Cli("create-profile --workdir " + Quoted(Work()) + " --image " +
                           Quoted(image) + " --name Empty"))
                .status,
            1);
  EXPECT_FALSE(fs::exists(Work() + "/Profiles/Empty.bsp"));
}

TEST_F(CliEndToEnd, MisuseExitsWithTwoAndHelpWithZero) {
  // Exit code 2 for a missing page, a profile name with a parent-folder step, or an unknown
  // command; 0 for help.
  EXPECT_EQ(RunCommand(Cli("read")).status, 2);
  EXPECT_EQ(RunCommand(Cli("create-profile --name ../evil --image x.tif")).status, 2);
  EXPECT_EQ(RunCommand(Cli("read --help")).status, 0);
  EXPECT_EQ(RunCommand(Cli("create-profile --help")).status, 0);
  EXPECT_EQ(RunCommand(Cli("no-such-command")).status, 2);
}

}  // namespace
}  // namespace markwise
