// What a careless operator or a second program does to a working folder:
// another run at the same time, links, names that are not text, a scanner
// that starts its numbering again. No page is read twice, lost, or given a
// result that is not its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "cli/cli_child.h"
#include "cli/cli_work_folder.h"
#include "engine/storage/folder_lock.h"

namespace {

namespace fs = std::filesystem;
using markwise::clitest::Child;
using markwise::clitest::FilesIn;
using markwise::clitest::ReadText;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class SharedFolder : public markwise::clitest::CliWorkFolder {
 protected:
  void SetUp() override {
    CliWorkFolder::SetUp();
    ASSERT_EQ(
        Formgen({"profile", "--layout", "1", "--out", (work / "Profiles" / "survey.bsp").string()}),
        0)
        << err;
  }
  void TearDown() override {
    if (!elsewhere.empty()) {
      std::error_code ignored;
      fs::remove_all(elsewhere, ignored);
    }
    CliWorkFolder::TearDown();
  }

  // Filled survey pages "page0001.tif" ... in `folder`, each different.
  void MakePages(int pages, const fs::path& folder, int seed = 3) {
    ASSERT_EQ(Tool(MARKWISE_FORMGEN, {"batch", "--layout", "1", "--pages", std::to_string(pages),
                                      "--ext", "tif", "--out-dir", folder.string(), "--max-shift",
                                      "6", "--seed", std::to_string(seed)}),
              0)
        << err;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() == ".truth") fs::remove(entry.path());
    }
  }
  fs::path In(const std::string& name) const { return work / "ProcessIn" / name; }
  fs::path Out(const std::string& name) const { return work / "ProcessOut" / name; }
  std::string ImageOf(const std::string& result) const {
    pugi::xml_document document;
    if (!document.load_file(Out(result).c_str())) return {};
    return document.first_child().attribute("Image").value();
  }

  fs::path elsewhere;  // ProcessOut's real place, on another file system
};

TEST_F(SharedFolder, AFolderInUseIsRefusedWithItsHolderAndNothingChanges) {
  MakePages(2, work / "ProcessIn");
  const auto held = markwise::FolderLock::Take(work.string(), "markwise");
  ASSERT_TRUE(held.ok()) << held.error();
  EXPECT_EQ(Run({"process", "--workdir", work.string()}), 1);
  EXPECT_THAT(err, HasSubstr("The working folder is in use by markwise (process " +
                             std::to_string(::getpid()) + ") on this host"));
  EXPECT_EQ(FilesIn(work / "ProcessIn").size(), 2u);
  EXPECT_THAT(FilesIn(work / "ProcessOut"), IsEmpty());
}

// Two runs started together: one has the folder, the other is turned away;
// every page is read once and ends in ProcessOut with its own result. Also
// with ProcessOut on another file system, where pages move by copy.
class TwoRuns : public SharedFolder, public ::testing::WithParamInterface<bool> {};

TEST_P(TwoRuns, NeverReadAPageTwiceNorLoseOne) {
  constexpr int kPages = 40;
  if (GetParam()) {
    std::string pattern = "/dev/shm/markwise-out-XXXXXX";
    if (!fs::is_directory("/dev/shm") || ::mkdtemp(pattern.data()) == nullptr) {
      GTEST_SKIP() << "no /dev/shm to put ProcessOut on";
    }
    elsewhere = pattern;
    if (fs::space(elsewhere).capacity == fs::space(work).capacity) {
      GTEST_SKIP() << "/dev/shm is on the working folder's file system";
    }
    fs::remove(work / "ProcessOut");
    fs::create_directory_symlink(elsewhere, work / "ProcessOut");
  }
  MakePages(kPages, work / "ProcessIn");
  Child first({MARKWISE_CLI, "process", "--workdir", work.string()}, root / "1.out",
              root / "1.err");
  Child second({MARKWISE_CLI, "process", "--workdir", work.string()}, root / "2.out",
               root / "2.err");
  const int one = first.Wait();
  const int two = second.Wait();
  // Usually the second is turned away; one that starts after the first has
  // ended finds nothing to do. Either way each page is read once.
  EXPECT_TRUE(one == 0 || two == 0) << one << " " << two;
  if (one != 0 || two != 0) EXPECT_EQ(one + two, 1);
  const std::string log = ReadText(root / "1.err") + ReadText(root / "2.err");
  std::size_t readings = 0;
  for (std::size_t at = log.find("classified as"); at != std::string::npos;
       at = log.find("classified as", at + 1)) {
    ++readings;
  }
  EXPECT_EQ(readings, static_cast<std::size_t>(kPages)) << log;
  EXPECT_THAT(FilesIn(work / "ProcessIn"), IsEmpty());
  for (int n = 1; n <= kPages; ++n) {
    char page[16];
    std::snprintf(page, sizeof page, "page%04d", n);
    EXPECT_TRUE(fs::exists(Out(std::string(page) + ".tif"))) << page;
    EXPECT_EQ(ImageOf(std::string(page) + ".xml"), std::string(page) + ".tif");
  }
}

INSTANTIATE_TEST_SUITE_P(ProcessOut, TwoRuns, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Elsewhere" : "Beside"; });

TEST_F(SharedFolder, ALinkIsNeverFollowedNorMoved) {
  MakePages(1, root / "outside");
  fs::create_symlink(root / "outside" / "page0001.tif", In("linked.tif"));
  ASSERT_EQ(Run({"process", "--workdir", work.string()}), 0) << err;
  EXPECT_THAT(err, HasSubstr("linked.tif: a link, not a page; left in ProcessIn"));
  EXPECT_TRUE(fs::is_symlink(In("linked.tif")));
  EXPECT_FALSE(fs::exists(Out("linked.tif")));
  EXPECT_FALSE(fs::exists(Out("linked.xml")));
}

// Bytes that are not UTF-8 and control characters would make a result no
// strict reader takes and could forge log lines.
TEST_F(SharedFolder, ANameThatIsNotTextIsRenamedAndReadUnderItsNewName) {
  MakePages(1, root / "made");
  const std::string odd = "scan\r\n01\x1b[2J\xe9.tif";
  fs::copy_file(root / "made" / "page0001.tif", In(odd));
  ASSERT_EQ(Run({"process", "--workdir", work.string()}), 0) << err;
  EXPECT_THAT(err, HasSubstr("scan\\r\\n01\\x1b[2J\\xe9.tif: renamed to scan__01_[2J_.tif"));
  EXPECT_EQ(err.find('\x1b'), std::string::npos);
  EXPECT_TRUE(fs::exists(Out("scan__01_[2J_.tif")));
  EXPECT_EQ(ImageOf("scan__01_[2J_.xml"), "scan__01_[2J_.tif");
  EXPECT_THAT(FilesIn(work / "ProcessIn"), IsEmpty());
}

// A scanner that starts its numbering again must not replace a page that is
// already read (and perhaps reviewed).
TEST_F(SharedFolder, ADifferentPageOfTheSameNameIsKeptUnderAFreeName) {
  MakePages(1, work / "ProcessIn", 3);
  ASSERT_EQ(Run({"process", "--workdir", work.string()}), 0) << err;
  const std::string firstResult = ReadText(Out("page0001.xml"));
  MakePages(1, work / "ProcessIn", 4);  // another page, the same name
  ASSERT_EQ(Run({"process", "--workdir", work.string()}), 0) << err;
  EXPECT_THAT(err, HasSubstr("page0001.tif: ProcessOut holds another page of this name; kept as "
                             "page0001-2.tif"));
  EXPECT_EQ(ReadText(Out("page0001.xml")), firstResult);
  EXPECT_EQ(ImageOf("page0001-2.xml"), "page0001-2.tif");
  EXPECT_THAT(FilesIn(work / "ProcessIn"), IsEmpty());
}

// The same page read again without a result this time (its profile was
// made inactive) does not keep the reading it had.
TEST_F(SharedFolder, APageReadAgainWithoutAResultLosesItsOldOne) {
  MakePages(1, root / "made");
  fs::copy_file(root / "made" / "page0001.tif", In("page0001.tif"));
  ASSERT_EQ(Run({"process", "--workdir", work.string()}), 0) << err;
  ASSERT_TRUE(fs::exists(Out("page0001.xml")));
  fs::copy_file(root / "made" / "page0001.tif", In("page0001.tif"));
  fs::remove(work / "Profiles" / "survey.bsp");
  ASSERT_EQ(Tool(MARKWISE_FORMGEN, {"profile", "--layout", "0", "--out",
                                    (work / "Profiles" / "answers.bsp").string()}),
            0);
  ASSERT_EQ(Run({"process", "--workdir", work.string()}), 0) << err;
  EXPECT_THAT(err, HasSubstr("Image [page0001.tif] the result of its earlier reading removed"));
  EXPECT_TRUE(fs::exists(Out("page0001.tif")));
  EXPECT_FALSE(fs::exists(Out("page0001.xml")));
  EXPECT_FALSE(fs::exists(Out("page0001-2.tif")));
}

}  // namespace
