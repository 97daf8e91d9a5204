// markwise-cli review as a user runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "cli/cli_child.h"

namespace markwise {
namespace {

namespace fs = std::filesystem;

// Holds one run's exit status and its standard output. The status stays -1 when the command could
// not be started or did not end by exiting.
struct CliRun {
  int status = -1;
  std::string out;
};

// Builds a shell command line that quotes only the program path. The arguments go in as given, so
// the shell splits them; Workdir() supplies its own quotes. Standard error is redirected to
// errFile, which each run overwrites. Standard output is read to its end before pclose collects
// the wait status.
CliRun RunCli(const std::string& arguments, const std::string& errFile) {
  CliRun run;
  const std::string command =
      "'" + std::string(MARKWISE_CLI) + "' " + arguments + " 2>'" + errFile + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  // If popen fails, the run is returned with status -1 and empty output.
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  // fread returns 0 at end of file or on error, and either ends the loop.
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    run.out.append(buffer.data(), n);
  const int raw = ::pclose(pipe);
  // A run ended by a signal also gives -1, so checks for 0 or 2 fail on it.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

// Reads the whole file as bytes. A file that cannot be opened gives an empty string.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Makes a minimal result document with one checked mark, inserting image as it stands. For
// example, Result("a.tif", 1, 87) gives Image="a.tif" Reviewed="1" Confidence="87".
std::string Result(const std::string& image, int reviewed, int confidence) {
  return "<Markwise Profile=\"P\" Image=\"" + image + "\" Reviewed=\"" + std::to_string(reviewed) +
         "\" Confidence=\"" + std::to_string(confidence) +
         "\"><OMRs Count=\"1\"><OMR Name=\"Q1\" Shift=\"0,0\" Checked=\"1\"/></OMRs></Markwise>";
}

class ReviewCommandTest : public ::testing::Test {
 protected:
  // The root folder is named from the process id and the test's name, so concurrent test processes
  // and separate tests never share it. remove_all clears anything left by an earlier aborted run.
  // The settings variable is set in this process with overwrite, so the children started through
  // popen inherit it.
  void SetUp() override {
    root = fs::temp_directory_path() /
           ("markwise-cli-review-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    clitest::MakeWorkFolder(root / "work");
    ::setenv("MARKWISE_SETTINGS", (root / "settings.ini").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(root); }

  fs::path Out(const std::string& name) const { return root / "work" / "ProcessOut" / name; }
  std::string Workdir() const { return "--workdir '" + (root / "work").string() + "'"; }
  std::string Err() const { return (root / "err.txt").string(); }

  // Takes a snapshot of ProcessOut as file name to contents, so a test can show the command
  // changed nothing there.
  std::map<std::string, std::string> ProcessOut() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(root / "work" / "ProcessOut")) {
      files[entry.path().filename().string()] = Read(entry.path());
    }
    return files;
  }

  fs::path root;
};

TEST_F(ReviewCommandTest, ListsTheFormsAsTheReviewListDoes) {
  Write(Out("a.tif"), "page a");
  Write(Out("a.xml"), Result("a.tif", 1, 87));
  Write(Out("b.tif"), "page b");
  Write(Out("b.xml"), Result("b.tif", 0, 64));
  // c.xml has no c.tif beside it, so it is left out of the listing and counted in the warning.
  Write(Out("c.xml"), Result("c.tif", 0, 70));
  const auto before = ProcessOut();

  const CliRun run = RunCli("review " + Workdir(), Err());
  EXPECT_EQ(run.status, 0);
  // The listing's own order decides which of a and b comes first.
  const std::string a = "a.xml\t87\treviewed\n";
  const std::string b = "b.xml\t64\tnot reviewed\n";
  const std::string tail =
      "Warning: Images referred in <1> Forms were missing and hence not loaded. Please refer "
      "process log.\nReviewed: 1 of 2\n";
  // Only a.xml and b.xml are counted, and only a is reviewed, which gives "1 of 2".
  EXPECT_TRUE(run.out == a + b + tail || run.out == b + a + tail) << run.out;
  const std::string missing = "Review: Image <" + Out("c.tif").string() + "> does not exist.";
  EXPECT_NE(Read(Err()).find(missing), std::string::npos) << Read(Err());
  // The log file's name is not fixed, so every file in Log is searched for the message.
  bool logged = false;
  for (const auto& entry : fs::directory_iterator(root / "work" / "Log")) {
    logged = logged || Read(entry.path()).find(missing) != std::string::npos;
  }
  EXPECT_TRUE(logged);
  EXPECT_EQ(ProcessOut(), before);
}

TEST_F(ReviewCommandTest, AnEmptyFolderCountsNothingWithoutWarning) {
  const CliRun run = RunCli("review " + Workdir(), Err());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "Reviewed: 0 of 0\n");
}

// bad.XML, with its upper-case extension, is still named as a result file that could not be
// listed. evil.xml points its image out of the folder and is named in the same way. That leaves
// one listed form and "0 of 1".
TEST_F(ReviewCommandTest, AnUnreadableResultFileIsNamedAndLeftOut) {
  Write(Out("a.tif"), "page a");
  Write(Out("a.xml"), Result("a.tif", 0, 50));
  Write(Out("bad.XML"), "<Markwise");
  Write(Out("evil.xml"), Result("../../outside.tif", 0, 50));
  const CliRun run = RunCli("review " + Workdir(), Err());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "a.xml\t50\tnot reviewed\nReviewed: 0 of 1\n");
  EXPECT_NE(Read(Err()).find("[bad.XML] not listed"), std::string::npos) << Read(Err());
  EXPECT_NE(Read(Err()).find("[evil.xml] not listed"), std::string::npos) << Read(Err());
}

TEST_F(ReviewCommandTest, HelpAndMisuse) {
  const CliRun help = RunCli("review --help", Err());
  EXPECT_EQ(help.status, 0);
  // rfind with position 0 matches only at the start, so this checks that the help begins with the
  // usage line.
  EXPECT_EQ(help.out.rfind("Usage: markwise-cli review --workdir DIR", 0), 0u) << help.out;
  // Both an extra argument and an unknown option are misuse, with exit status 2.
  EXPECT_EQ(RunCli("review " + Workdir() + " extra", Err()).status, 2);
  EXPECT_EQ(RunCli("review --nonsense", Err()).status, 2);
  EXPECT_NE(RunCli("--help", Err()).out.find("review "), std::string::npos);
}

}  // namespace
}  // namespace markwise
