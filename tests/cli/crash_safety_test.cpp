// markwise-cli process killed without warning at random moments of a run:
// whatever moment the kill comes, every page is in ProcessIn or ProcessOut
// (never both, never neither), every result file is whole, and nothing the
// run leaves half-done is taken for a page or a result.
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <pugixml.hpp>

#include "cli/cli_child.h"
#include "engine/formats/form_result.h"
#include "engine/storage/atomic_file.h"
#include "engine/storage/folder_listing.h"

namespace markwise {
namespace {

namespace fs = std::filesystem;
using clitest::Child;
using clitest::FilesIn;
using clitest::ReadText;
using Clock = std::chrono::steady_clock;

constexpr int kPages = 100;
constexpr int kKills = 20;

std::string PageName(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "page%04d.tif", n);
  return name;
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

class CrashSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "markwise-crash-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    ::setenv("MARKWISE_SETTINGS", (root / "settings.ini").c_str(), 1);
    // Small pages keep the run short; at 150 dpi they are still read right.
    ASSERT_EQ(Tool(MARKWISE_FORMGEN, {"batch", "--layout", "1", "--dpi", "150", "--pages",
                                      std::to_string(kPages), "--ext", "tif", "--out-dir",
                                      (root / "made").string(), "--max-shift", "3", "--seed", "5"}),
              0)
        << err;
  }
  void TearDown() override {
    if (!mountedOut.empty()) ::umount2(mountedOut.c_str(), MNT_DETACH);
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  int Tool(const char* program, std::vector<std::string> words) {
    clitest::ToolRun run = clitest::RunTool(program, std::move(words), root);
    err = std::move(run.err);
    return run.status;
  }

  // A working folder with the survey profile and every page in ProcessIn.
  fs::path MakeWorkFolder(const std::string& name) {
    const fs::path work = root / name;
    markwise::clitest::MakeWorkFolder(work);
    EXPECT_EQ(Tool(MARKWISE_FORMGEN, {"profile", "--layout", "1", "--dpi", "150", "--out",
                                      (work / "Profiles" / "survey.bsp").string()}),
              0)
        << err;
    for (int n = 1; n <= kPages; ++n) {
      fs::copy_file(root / "made" / PageName(n), work / "ProcessIn" / PageName(n));
    }
    return work;
  }

  int Process(const fs::path& work) { return Tool(MARKWISE_CLI, {"process", "--workdir", work}); }

  void MeasureARun();
  void KillRunsThenFinish(const fs::path& work, bool copyMayStay);

  fs::path root;
  std::string err;
  double startUp = 0, perPage = 0;  // seconds
  fs::path mountedOut;
};

// What a folder pair holds after a run, however it ended.
struct Folders {
  std::set<std::string> in, out;  // every entry, hidden ones included
};

Folders Look(const fs::path& work) {
  Folders seen;
  for (const std::string& name : FilesIn(work / "ProcessIn")) seen.in.insert(name);
  for (const std::string& name : FilesIn(work / "ProcessOut")) seen.out.insert(name);
  return seen;
}

// Every page whole in exactly one of the two folders; nothing else but
// results and our own hidden temporary files, which no listing of pages or
// results takes. Across file systems a move is a copy and then a removal, and
// a kill between the two leaves a whole copy in both (the next run reads the
// page again and replaces the copy): `copyMayStay` allows that, and only that.
// Returns the number of temporary files left.
int ExpectPagesWholeAndInOnePlace(const fs::path& work, const fs::path& made,
                                  const std::string& when, bool copyMayStay = false) {
  const Folders seen = Look(work);
  std::set<std::string> pages;
  for (int n = 1; n <= kPages; ++n) {
    const std::string page = PageName(n);
    pages.insert(page);
    const std::string original = ReadText(made / page);
    const bool in = seen.in.contains(page), out = seen.out.contains(page);
    EXPECT_TRUE(in || out) << when << ": " << page << " is lost";
    if (in) EXPECT_EQ(ReadText(work / "ProcessIn" / page), original) << when << ": " << page;
    if (out) EXPECT_EQ(ReadText(work / "ProcessOut" / page), original) << when << ": " << page;
    if (in && out) EXPECT_TRUE(copyMayStay) << when << ": " << page << " is in both";
  }
  int temporary = 0;
  for (const auto* folder : {&seen.in, &seen.out}) {
    for (const std::string& name : *folder) {
      if (pages.contains(name)) continue;
      if (IsAtomicTempName(name) || name.starts_with(".markwise-tmp-")) {
        ++temporary;
        continue;
      }
      EXPECT_TRUE(folder == &seen.out && name.ends_with(".xml")) << when << ": stray " << name;
    }
  }
  for (const std::string& name : ListNormalFiles((work / "ProcessIn").string() + "/")) {
    EXPECT_TRUE(pages.contains(name)) << when << ": the run would take " << name;
  }
  for (const std::string& name :
       ListFilesWithExtension((work / "ProcessOut").string() + "/", "xml")) {
    EXPECT_FALSE(name.starts_with('.')) << when << ": the review would list " << name;
  }
  return temporary;
}

// Every result file parses and names the page of its own base name; returns
// how many results name each page.
std::map<std::string, int> ExpectResultsWhole(const fs::path& work, const std::string& when) {
  std::map<std::string, int> named;
  const std::string out = (work / "ProcessOut").string() + "/";
  for (const std::string& name : ListFilesWithExtension(out, "xml")) {
    pugi::xml_document document;
    const Expected<pugi::xml_node> root = LoadResultDocument(out + name, document);
    if (!root) {
      ADD_FAILURE() << when << ": " << root.error() << "\n" << ReadText(out + name);
      continue;
    }
    const std::string image = root->attribute("Image").value();
    EXPECT_EQ(ResultFileName(image), name) << when;
    EXPECT_EQ(ResultMarks(*root).select_nodes("OMR").size(), 60u) << when << ": " << name;
    ++named[image];
  }
  return named;
}

// A run without a kill: every page is read, and it shows how long a run
// takes, from its start up and per page.
void CrashSafety::MeasureARun() {
  const fs::path trial = MakeWorkFolder("trial");
  ASSERT_FALSE(HasFailure());
  Clock::time_point start = Clock::now();
  ASSERT_EQ(Process(trial), 0) << err;
  const double fullRun = SecondsSince(start);
  ASSERT_EQ(ExpectResultsWhole(trial, "trial").size(), static_cast<std::size_t>(kPages)) << err;
  start = Clock::now();
  ASSERT_EQ(Process(trial), 0) << err;  // nothing left: the cost of starting alone
  startUp = SecondsSince(start);
  perPage = std::max(fullRun - startUp, 0.01) / kPages;
}

// Runs on `work` killed kKills times, each run going on with what the one
// before left, and then a run to the end.
void CrashSafety::KillRunsThenFinish(const fs::path& work, bool copyMayStay) {
  const fs::path made = root / "made";
  std::mt19937 random(20260113);
  int killed = 0, temporary = 0;
  for (int round = 0; round < kKills; ++round) {
    const int left = static_cast<int>(ListNormalFiles((work / "ProcessIn").string() + "/").size());
    // A moment within this run's share of the pages still to do, from its
    // start up, so that the kills spread over the whole folder.
    const double expected = startUp + perPage * 2.0 * left / (kKills - round);
    const auto moment = std::chrono::duration<double>(
        std::uniform_real_distribution<double>(0.0, expected)(random));
    Child child({MARKWISE_CLI, "process", "--workdir", work.string()}, root / "run-out.txt",
                root / "run-err.txt");
    ASSERT_TRUE(child.started());
    std::this_thread::sleep_for(moment);
    if (::kill(child.pid(), SIGKILL) == 0) ++killed;
    child.Wait();

    const std::string when =
        "kill " + std::to_string(round + 1) + " after " + std::to_string(moment.count()) + " s";
    temporary = ExpectPagesWholeAndInOnePlace(work, made, when, copyMayStay);
    for (const auto& [image, count] : ExpectResultsWhole(work, when)) {
      EXPECT_EQ(count, 1) << when << ": " << image;
    }
    if (HasFailure()) return;
  }
  RecordProperty("killed", killed);
  RecordProperty("temporary files left", temporary);

  // The run after the last kill finishes what is left, and clears away what
  // the kills left unfinished.
  ASSERT_EQ(Process(work), 0) << err;
  EXPECT_EQ(ExpectPagesWholeAndInOnePlace(work, made, "after the final run"), 0);
  if (temporary > 0) EXPECT_THAT(err, ::testing::HasSubstr("unfinished temporary files"));
  EXPECT_TRUE(ListNormalFiles((work / "ProcessIn").string() + "/").empty());
  const std::map<std::string, int> named = ExpectResultsWhole(work, "after the final run");
  EXPECT_EQ(named.size(), static_cast<std::size_t>(kPages));
  for (int n = 1; n <= kPages; ++n) {
    const auto found = named.find(PageName(n));
    EXPECT_TRUE(found != named.end() && found->second == 1) << PageName(n);
    EXPECT_TRUE(fs::exists(work / "ProcessOut" / PageName(n)));
  }
}

TEST_F(CrashSafety, KillsAtRandomMomentsLoseNoPageAndLeaveNoPartResult) {
  MeasureARun();
  ASSERT_FALSE(HasFailure());
  const fs::path work = MakeWorkFolder("work");
  ASSERT_FALSE(HasFailure());
  KillRunsThenFinish(work, false);
}

// With ProcessOut on another file system a page is copied, not renamed.
TEST_F(CrashSafety, KillsWhileCopyingToAnotherFileSystemLoseNoPage) {
  MeasureARun();
  ASSERT_FALSE(HasFailure());
  const fs::path work = MakeWorkFolder("work");
  ASSERT_FALSE(HasFailure());
  const fs::path out = work / "ProcessOut";
  if (::mount("tmpfs", out.c_str(), "tmpfs", 0, "size=16m") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << "); needs root";
  }
  mountedOut = out;
  KillRunsThenFinish(work, true);
}

}  // namespace
}  // namespace markwise
