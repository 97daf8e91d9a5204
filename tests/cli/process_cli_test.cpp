// markwise-cli process and profiles, run as the operator runs them, on a
// working folder of generated pages whose truth is known.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <pugixml.hpp>

#include "cli/cli_child.h"
#include "cli/cli_work_folder.h"
#include "engine/formats/profile_file.h"
#include "formgen/ground_truth.h"

namespace {

namespace fs = std::filesystem;
namespace fg = markwise::formgen;

std::size_t Occurrences(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

// Runs the program on a pseudo-terminal, as an operator at a shell does, and
// returns everything it wrote there.
std::string RunOnTerminal(const std::vector<std::string>& words) {
  int terminal = -1;
  const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid < 0) return {};
  if (pid == 0) {
    std::vector<char*> argv;
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  std::string output;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(terminal, buffer, sizeof buffer);
    if (got <= 0) break;  // EIO once the program has ended
    output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(terminal);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return output;
}
using markwise::clitest::Child;
using markwise::clitest::FilesIn;
using markwise::clitest::ReadText;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class ProcessCli : public markwise::clitest::CliWorkFolder {
 protected:
  // A profile of each standard form, as the detector finds it on the blank
  // form. Returns the blank forms' truth.
  std::vector<fg::GroundTruth> MakeProfiles() {
    std::vector<fg::GroundTruth> blanks;
    for (int layout = 0; layout < 3; ++layout) {
      const std::string name = "form" + std::to_string(layout);
      const fs::path image = work / "ProfileImages" / (name + ".tif");
      const fs::path truth = root / (name + ".truth");
      EXPECT_EQ(Formgen({"blank", "--layout", std::to_string(layout), "--out", image.string(),
                         "--truth", truth.string()}),
                0)
          << err;
      EXPECT_EQ(Run({"create-profile", "--workdir", work.string(), "--image", image.string(),
                     "--name", name}),
                0)
          << err;
      blanks.push_back(fg::ReadGroundTruth(truth.string()).value_or(fg::GroundTruth{}));
    }
    return blanks;
  }
  // A profile of each standard form, written from the blank's truth: quicker
  // where the detector is not what is tested.
  void WriteProfiles() {
    for (int layout = 0; layout < 3; ++layout) {
      const std::string name = "form" + std::to_string(layout);
      ASSERT_EQ(Formgen({"profile", "--layout", std::to_string(layout), "--out",
                         (work / "Profiles" / (name + ".bsp")).string()}),
                0)
          << err;
    }
  }
  // Filled-in pages of one form, shifted a little, put into ProcessIn under
  // "{prefix}{n}.{ext}"; their truth stays outside.
  void MakePages(int layout, const std::string& ext, int pages, const std::string& prefix) {
    const fs::path made = root / ("made-" + prefix);
    ASSERT_EQ(Formgen({"batch", "--layout", std::to_string(layout), "--pages",
                       std::to_string(pages), "--ext", ext, "--out-dir", made.string(),
                       "--max-shift", "8", "--seed", std::to_string(layout + 7)}),
              0)
        << err;
    for (int n = 1; n <= pages; ++n) {
      char stem[16];
      std::snprintf(stem, sizeof stem, "page%04d", n);
      const std::string page = prefix + std::to_string(n);
      fs::copy_file(made / (std::string(stem) + "." + ext),
                    work / "ProcessIn" / (page + "." + ext));
      fs::copy_file(made / (std::string(stem) + ".truth"), root / (page + ".truth"));
    }
  }
};

TEST_F(ProcessCli, ReadsEveryPageRightAndMovesItOn) {
  const std::vector<fg::GroundTruth> blanks = MakeProfiles();
  ASSERT_FALSE(HasFailure());
  MakePages(0, "tif", 2, "answers-");
  MakePages(1, "tif", 2, "survey-");
  MakePages(2, "png", 2, "exam-");
  std::ofstream(work / "ProcessIn" / "notes.txt") << "call the printer";

  ASSERT_EQ(Run({"process", "--workdir", work.string()}), 0) << err;

  EXPECT_THAT(FilesIn(work / "ProcessIn"), IsEmpty());
  EXPECT_TRUE(fs::exists(work / "ProcessOut" / "notes.txt"));
  EXPECT_FALSE(fs::exists(work / "ProcessOut" / "notes.xml"));
  EXPECT_THAT(err, HasSubstr("Processing started"));
  EXPECT_THAT(err, HasSubstr("\n: Processing complete\n"));
  EXPECT_THAT(err, HasSubstr("Processed 7 Files, "));

  const std::vector<std::pair<std::string, int>> forms = {
      {"answers-", 0}, {"survey-", 1}, {"exam-", 2}};
  int bubbles = 0;
  for (const auto& [prefix, layout] : forms) {
    const std::string name = "form" + std::to_string(layout);
    // The profile numbers its bubbles in reading order, the generator in
    // layout order: they are matched by their place on the blank form.
    const auto profile = markwise::ReadProfileFile((work / "Profiles" / (name + ".bsp")).string());
    ASSERT_TRUE(profile.ok()) << profile.error();
    const fg::GroundTruth& blank = blanks[static_cast<std::size_t>(layout)];
    std::vector<std::size_t> truthIndex;
    for (const markwise::OmrBubble& bubble : profile->Verariz) {
      const auto at = std::find_if(blank.bubbles.begin(), blank.bubbles.end(), [&](const auto& b) {
        return std::abs(b.x - bubble.L) <= 1 && std::abs(b.y - bubble.T) <= 1;
      });
      ASSERT_NE(at, blank.bubbles.end()) << name << " " << bubble.Name;
      truthIndex.push_back(static_cast<std::size_t>(at - blank.bubbles.begin()));
    }
    for (int n = 1; n <= 2; ++n) {
      const std::string page = prefix + std::to_string(n);
      const auto truth = fg::ReadGroundTruth((root / (page + ".truth")).string());
      ASSERT_TRUE(truth.has_value()) << page;
      pugi::xml_document result;
      ASSERT_TRUE(result.load_file((work / "ProcessOut" / (page + ".xml")).c_str())) << page;
      const pugi::xml_node resultRoot = result.first_child();
      EXPECT_STREQ(resultRoot.attribute("Profile").value(), name.c_str()) << page;
      std::size_t j = 0;
      for (pugi::xml_node mark : resultRoot.child("OMRs").children("OMR")) {
        ASSERT_LT(j, truthIndex.size()) << page;
        const fg::TruthBubble& bubble = truth->bubbles[truthIndex[j++]];
        EXPECT_STREQ(mark.attribute("Checked").value(), bubble.fill >= 1 ? "1" : "0")
            << page << " " << bubble.name;
        ++bubbles;
      }
      EXPECT_EQ(j, truth->bubbles.size()) << page;
      EXPECT_TRUE(fs::exists(work / "ProcessOut" / (page + (prefix == "exam-" ? ".png" : ".tif"))));
    }
  }
  EXPECT_EQ(bubbles, 2 * (200 + 60 + 120));
}

TEST_F(ProcessCli, SingleTakesOnePage) {
  WriteProfiles();
  MakePages(1, "tif", 2, "survey-");
  ASSERT_EQ(Run({"process", "--workdir", work.string(), "--single", "--display"}), 0) << err;
  EXPECT_EQ(FilesIn(work / "ProcessIn").size(), 1u);
  EXPECT_EQ(FilesIn(work / "ProcessOut").size(), 2u);
  EXPECT_THAT(err, HasSubstr("Processed 1 Files, "));
  EXPECT_THAT(err, HasSubstr("survey-2.tif: 14 of 60 marks filled"));
}

// A name of the file system's full 255 bytes leaves no room for anything
// added to it: the page must still get its result and move on.
TEST_F(ProcessCli, APageWithALongestNameIsProcessed) {
  WriteProfiles();
  MakePages(1, "tif", 1, "survey-");
  const std::string name = std::string(251, 'n') + ".tif";
  fs::rename(work / "ProcessIn" / "survey-1.tif", work / "ProcessIn" / name);
  ASSERT_EQ(Run({"process", "--workdir", work.string()}), 0) << err;
  EXPECT_THAT(FilesIn(work / "ProcessIn"), IsEmpty()) << err;
  EXPECT_TRUE(fs::exists(work / "ProcessOut" / name));
  EXPECT_TRUE(fs::exists(work / "ProcessOut" / (std::string(251, 'n') + ".xml")));
}

// On a terminal the run draws one progress line and prints only what needs
// the operator: here the page that is not a page, and the run's end, once.
TEST_F(ProcessCli, ATerminalGetsAProgressLineAndOnlyTheProblems) {
  WriteProfiles();
  MakePages(1, "tif", 6, "survey-");
  std::ofstream(work / "ProcessIn" / "notes.txt") << "not a page";
  const std::string shown = RunOnTerminal({MARKWISE_CLI, "process", "--workdir", work.string()});
  EXPECT_THAT(shown, HasSubstr("notes.txt: Unrecognized File type"));
  EXPECT_THAT(shown, HasSubstr("/7 pages, "));
  EXPECT_THAT(shown, HasSubstr(" pages/s"));
  EXPECT_EQ(Occurrences(shown, "Processed 7 Files, "), 1u) << shown;
  EXPECT_EQ(Occurrences(shown, "Processing complete"), 0u) << shown;
  EXPECT_EQ(Occurrences(shown, "classified as"), 0u) << shown;
  EXPECT_EQ(Occurrences(shown, "Loaded Profile"), 0u) << shown;
  EXPECT_EQ(Occurrences(shown, "Profiles:"), 0u) << shown;
  // The log file keeps every line, as a run in the window writes it.
  EXPECT_EQ(FilesIn(work / "ProcessIn").size(), 0u);
}

// Off a terminal (a pipe, a file, CI) every process-log line is printed once.
TEST_F(ProcessCli, OffATerminalEveryLogLineIsPrintedOnce) {
  WriteProfiles();
  MakePages(1, "tif", 3, "survey-");
  ASSERT_EQ(Run({"process", "--workdir", work.string()}), 0) << err;
  EXPECT_EQ(Occurrences(err, "Processing started"), 1u) << err;
  EXPECT_EQ(Occurrences(err, "classified as"), 3u) << err;
  EXPECT_EQ(Occurrences(err, "Processing complete"), 4u) << err;
  EXPECT_EQ(Occurrences(err, "Processed 3 Files, "), 1u) << err;
  EXPECT_EQ(Occurrences(err, "Profiles:3, Active:3"), 1u) << err;
}

TEST_F(ProcessCli, RefusesWithoutProfiles) {
  MakePages(1, "tif", 1, "survey-");
  EXPECT_EQ(Run({"process", "--workdir", work.string()}), 1);
  EXPECT_THAT(err, HasSubstr("No Profiles to match images against!"));
  EXPECT_EQ(FilesIn(work / "ProcessIn").size(), 1u);
}

TEST_F(ProcessCli, RefusesWithoutAnActiveProfile) {
  ASSERT_EQ(Formgen({"profile", "--layout", "1", "--active", "0", "--out",
                     (work / "Profiles" / "form1.bsp").string()}),
            0);
  EXPECT_EQ(Run({"process", "--workdir", work.string()}), 1);
  EXPECT_THAT(err, HasSubstr("None of your Profiles are active!"));
}

TEST_F(ProcessCli, CtrlCEndsTheRunAfterThePageAtHand) {
  WriteProfiles();
  MakePages(1, "tif", 1, "survey-");
  const fs::path first = work / "ProcessIn" / "survey-1.tif";
  constexpr int kPages = 150;  // seconds of work, far more than the signal takes
  for (int n = 2; n <= kPages; ++n) {
    fs::copy_file(first, work / "ProcessIn" / ("survey-" + std::to_string(n) + ".tif"));
  }
  const fs::path errPath = root / "run-err.txt";
  Child child({MARKWISE_CLI, "process", "--workdir", work.string()}, root / "run-out.txt", errPath);
  ASSERT_TRUE(child.started());
  // The interrupt handler is in place before the run says it has started.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (ReadText(errPath).find("Processing started") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ::kill(child.pid(), SIGINT);
  EXPECT_EQ(child.Wait(), 3);
  const std::string log = ReadText(errPath);
  EXPECT_EQ(Occurrences(log, "Processing interrupted by user"), 1u) << log;
  EXPECT_EQ(Occurrences(log, "Processed "), 1u) << log;
  const std::size_t left = FilesIn(work / "ProcessIn").size();
  const std::size_t moved = FilesIn(work / "ProcessOut").size() / 2;  // page and result
  EXPECT_GT(left, 0u);
  EXPECT_EQ(left + moved, static_cast<std::size_t>(kPages));
}

TEST_F(ProcessCli, ProfilesListsEachProfile) {
  WriteProfiles();
  ASSERT_EQ(Formgen({"profile", "--layout", "1", "--active", "0", "--image", "/forms/survey.tif",
                     "--out", (work / "Profiles" / "old survey.bsp").string()}),
            0);
  std::ofstream(work / "Profiles" / "broken.bsp") << "<Markwise";
  EXPECT_EQ(Run({"profiles", "--workdir", work.string()}), 1);
  std::vector<std::string> lines;
  std::istringstream text(out);
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  EXPECT_THAT(lines, ::testing::ElementsAre("form0\tactive\t200\t", "form1\tactive\t60\t",
                                            "form2\tactive\t120\t",
                                            "old survey\tinactive\t60\t/forms/survey.tif"));
  EXPECT_THAT(err, HasSubstr("broken.bsp"));
}

}  // namespace
