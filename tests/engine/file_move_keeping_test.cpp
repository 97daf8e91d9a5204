/*
 * Tests moving a file between two scratch folders under a given name, where ExistingTarget says
 * whether a file already at the target is kept or replaced. Each test writes pages with WriteBytes
 * into folders a and b of a fresh ScratchFolder, then calls MoveFile or MoveByCopy. It then checks
 * with ReadBytes and PathTaken that the content arrived whole and the source is gone, or that
 * after a refusal both files are as they were. The copying move must also leave no other name in
 * the target folder. One test moves to a folder made under /dev/shm and back, when such a folder
 * can be made.
 */
#include "engine/storage/file_moves.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/scratch_folder.h"

namespace markwise {
namespace {

namespace fs = std::filesystem;

class FileMoveTest : public ::testing::Test {
 protected:
  // A and B append the name straight to Folder's result, so they rely on that result ending in a
  // separator.
  std::string A(const std::string& name) const { return scratch.Folder("a") + name; }
  std::string B(const std::string& name) const { return scratch.Folder("b") + name; }
  // Sorting makes the comparison independent of the order directory_iterator yields, and any
  // leftover file shows up as an extra name.
  static std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  ScratchFolder scratch;
};

TEST_F(FileMoveTest, MovesUnderTheNewName) {
  WriteBytes(A("p.tif"), "page");
  ASSERT_TRUE(MoveFile(A("p.tif"), B("p.tif"), ExistingTarget::Keep));
  EXPECT_FALSE(PathTaken(A("p.tif")));
  EXPECT_EQ(ReadBytes(B("p.tif")), "page");
}

TEST_F(FileMoveTest, KeepNeverTouchesATargetThatIsThere) {
  WriteBytes(A("p.tif"), "page");
  WriteBytes(B("p.tif"), "older");
  const Status moved = MoveFile(A("p.tif"), B("p.tif"), ExistingTarget::Keep);
  EXPECT_FALSE(moved);
  // The message is streamed on failure, so a mismatch shows the whole error and not just that the
  // words were missing.
  EXPECT_NE(moved.error().find("already there"), std::string::npos) << moved.error();
  EXPECT_EQ(ReadBytes(A("p.tif")), "page");
  EXPECT_EQ(ReadBytes(B("p.tif")), "older");
}

TEST_F(FileMoveTest, ReplaceReplacesTheTarget) {
  WriteBytes(A("p.tif"), "page");
  WriteBytes(B("p.tif"), "older");
  ASSERT_TRUE(MoveFile(A("p.tif"), B("p.tif"), ExistingTarget::Replace));
  EXPECT_EQ(ReadBytes(B("p.tif")), "page");
  EXPECT_FALSE(PathTaken(A("p.tif")));
}

TEST_F(FileMoveTest, AMissingSourceFailsAndLeavesTheTarget) {
  WriteBytes(B("p.tif"), "older");
  // The source is missing, so Replace must fail without having removed the older target on the
  // way.
  EXPECT_FALSE(MoveFile(A("p.tif"), B("p.tif"), ExistingTarget::Replace));
  EXPECT_EQ(ReadBytes(B("p.tif")), "older");
}

TEST_F(FileMoveTest, ACopyingMoveLeavesNoTemporaryFileAndKeepsTheContent) {
  std::string page(200000, '\0');
  // Non-text bytes, zeros included, that vary from byte to byte, so a copy that stops early or
  // mangles data fails the comparison.
  for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<char>(i * 7);
  WriteBytes(A("p.tif"), page);
  ASSERT_TRUE(MoveByCopy(A("p.tif"), B("p.tif"), ExistingTarget::Keep));
  EXPECT_EQ(ReadBytes(B("p.tif")), page);
  EXPECT_FALSE(PathTaken(A("p.tif")));
  // Only p.tif may remain in b: no partial or temporary copy is left beside it.
  EXPECT_EQ(Names(scratch.Folder("b")), std::vector<std::string>{"p.tif"});
}

TEST_F(FileMoveTest, ACopyingMoveKeepsOrReplacesAsAsked) {
  WriteBytes(A("p.tif"), "page");
  WriteBytes(B("p.tif"), "older");
  EXPECT_FALSE(MoveByCopy(A("p.tif"), B("p.tif"), ExistingTarget::Keep));
  EXPECT_EQ(ReadBytes(B("p.tif")), "older");
  EXPECT_EQ(ReadBytes(A("p.tif")), "page");
  // The refused Keep left the source in place, so the same file can now be moved with Replace.
  ASSERT_TRUE(MoveByCopy(A("p.tif"), B("p.tif"), ExistingTarget::Replace));
  EXPECT_EQ(ReadBytes(B("p.tif")), "page");
  EXPECT_EQ(Names(scratch.Folder("b")), std::vector<std::string>{"p.tif"});
}

TEST_F(FileMoveTest, MovesAcrossFileSystems) {
  // Memory-backed /dev/shm is another file system than the temporary folder.
  std::string shared = "/dev/shm/markwise-move-XXXXXX";
  // mkdtemp fills in the trailing XXXXXX inside the string's own buffer, hence data(); a missing
  // or unwritable /dev/shm skips the test instead of failing it.
  if (::mkdtemp(shared.data()) == nullptr) GTEST_SKIP() << "no /dev/shm here";
  WriteBytes(A("p.tif"), "page");
  const std::string target = shared + "/p.tif";
  const Status moved = MoveFile(A("p.tif"), target, ExistingTarget::Keep);
  EXPECT_TRUE(moved) << moved.error();
  EXPECT_EQ(ReadBytes(target), "page");
  EXPECT_FALSE(PathTaken(A("p.tif")));
  // Moving back to a restores the source name and crosses the file systems the other way.
  ASSERT_TRUE(MoveFile(target, A("p.tif"), ExistingTarget::Keep));
  EXPECT_EQ(ReadBytes(A("p.tif")), "page");
  fs::remove_all(shared);
}

TEST_F(FileMoveTest, ADanglingLinkCountsAsTaken) {
  fs::create_symlink(scratch.File("nowhere"), B("p.tif"));
  // PathTaken judges the name itself, so a dangling link counts as occupied and cannot be written
  // over, while RegularFileExists finds no regular file behind it.
  EXPECT_TRUE(PathTaken(B("p.tif")));
  EXPECT_FALSE(RegularFileExists(B("p.tif")));
}

}  // namespace
}  // namespace markwise
