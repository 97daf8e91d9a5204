/*
 * Tests how the working folder's subfolders are named and created. WorkFoldersOf only builds paths
 * from a root. CreateWorkFolders makes the folders of kWorkFolderNames under a root that already
 * exists, stops at the first failure and reports it through a Prompt. Each test gets a fresh
 * folder in the temporary directory named after the test, and PromptRecorder keeps every question
 * so the tests can count them.
 */
#include "engine/storage/work_folders.h"
#include "engine/pipeline/work_folder_setup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace markwise {
namespace {

namespace fs = std::filesystem;

// Answers Ok to every question and keeps its text and title, so a failure shows as an entry in
// asked.
struct PromptRecorder final : Prompt {
  std::vector<std::pair<std::string, std::string>> asked;  // text, title
  PromptAnswer Ask(std::string_view text, std::string_view title, PromptButtons) override {
    asked.emplace_back(text, title);
    return PromptAnswer::Ok;
  }
};

class WorkFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's own name keeps each test's folder apart from the others and from earlier runs.
    root = fs::temp_directory_path() /
           ("markwise-work-" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root);
    fs::create_directories(root);
  }
  void TearDown() override {
    // Gives the owner full rights to the root again so that remove_all can enter it.
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(root);
  }
  fs::path root;
  PromptRecorder prompt;
};

TEST_F(WorkFoldersTest, PathsEndWithASeparator) {
  const WorkFolders f = WorkFoldersOf("/srv/omr");
  EXPECT_EQ(f.ProfileImages, "/srv/omr/ProfileImages/");
  EXPECT_EQ(f.ProcessOut, "/srv/omr/ProcessOut/");
  EXPECT_EQ(f.Log, "/srv/omr/Log/");
  // A root as working directory doubles the separator, which the file system accepts.
  EXPECT_EQ(WorkFoldersOf("/").Temp, "//Temp/");
}

TEST_F(WorkFoldersTest, CreatesTheEightFoldersOneLevelDeep) {
  // Success on a fresh root asks nothing; the prompt appears only on failure.
  ASSERT_TRUE(CreateWorkFolders(root.string(), prompt));
  for (std::string_view name : kWorkFolderNames) EXPECT_TRUE(fs::is_directory(root / name)) << name;
  EXPECT_TRUE(prompt.asked.empty());
}

TEST_F(WorkFoldersTest, MakesOnlyTheMissingOnesAndLeavesTheRestAlone) {
  fs::create_directory(root / "Profiles");
  // A folder that already exists is reused with its contents untouched, and the missing ones
  // beside it are still made.
  std::ofstream(root / "Profiles" / "keep.bsp") << "x";
  ASSERT_TRUE(CreateWorkFolders(root.string(), prompt));
  EXPECT_TRUE(fs::exists(root / "Profiles" / "keep.bsp"));
  EXPECT_TRUE(fs::is_directory(root / "Log"));
}

TEST_F(WorkFoldersTest, AMissingWorkingDirectoryStopsAtTheFirstFolder) {
  // The root itself is never created: the first folder fails, one prompt titled Working Directory
  // is shown, and nothing more is tried.
  EXPECT_FALSE(CreateWorkFolders((root / "absent").string(), prompt));
  ASSERT_EQ(prompt.asked.size(), 1u);
  EXPECT_EQ(prompt.asked[0].second, "Working Directory");
  EXPECT_FALSE(prompt.asked[0].first.empty());
  EXPECT_FALSE(fs::exists(root / "absent"));
}

TEST_F(WorkFoldersTest, TheFirstErrorStopsTheLaterFolders) {
  // A file where a folder should be: the fourth folder fails, later ones are not tried.
  std::ofstream(root / "ProcessOut") << "in the way";
  // ProcessIn, made before the failing ProcessOut, stays in place; ProcessFinal comes after it and
  // is never made.
  EXPECT_FALSE(CreateWorkFolders(root.string(), prompt));
  EXPECT_TRUE(fs::is_directory(root / "ProcessIn"));
  EXPECT_FALSE(fs::exists(root / "ProcessFinal"));
  EXPECT_EQ(prompt.asked.size(), 1u);
}

TEST_F(WorkFoldersTest, AnEmptyWorkingDirectoryIsRefused) {
  // An empty path fails with a single prompt.
  EXPECT_FALSE(CreateWorkFolders("", prompt));
  EXPECT_EQ(prompt.asked.size(), 1u);
}

}  // namespace
}  // namespace markwise
