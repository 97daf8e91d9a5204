/*
 * Tests MoveFileReplacing, which moves a page from a ProcessIn folder to a ProcessOut folder and
 * overwrites a file of the same name there. Each case checks the returned Status and then both
 * sides. On success the source name is gone and the target holds the bytes. On failure the page
 * stays in ProcessIn, whatever was at the target is untouched, and the error names the page and
 * the cause. MoveAcrossFileSystems repeats the move into a folder under /dev/shm when that lies on
 * another device, and also checks the permission bits and that no name IsAtomicTempName accepts is
 * left behind.
 */
#include "engine/storage/file_moves.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "engine/storage/atomic_file.h"
#include "scratch_folder.h"

namespace markwise {
namespace {

namespace fs = std::filesystem;

// Names in a folder that are copies cut short or left behind.
int TemporaryFilesIn(const fs::path& folder) {
  int count = 0;
  // directory_iterator throws on a missing folder, so this is only called on folders the fixture
  // made.
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (IsAtomicTempName(entry.path().filename().string())) ++count;
  }
  return count;
}

class MoveFileReplacingTest : public ::testing::Test {
 protected:
  ScratchFolder scratch;
  // Default member initializers run in declaration order, after scratch is built; declaring
  // scratch below in and out would call Folder on an unconstructed object.
  std::string in = scratch.Folder("ProcessIn");
  std::string out = scratch.Folder("ProcessOut");
};

TEST_F(MoveFileReplacingTest, MovesThePageWhole) {
  WriteBytes(in + "a.tif", "page a");
  ASSERT_TRUE(MoveFileReplacing(in + "a.tif", out + "a.tif"));
  EXPECT_FALSE(fs::exists(in + "a.tif"));
  EXPECT_EQ(ReadBytes(out + "a.tif"), "page a");
}

TEST_F(MoveFileReplacingTest, ReplacesAFileOfTheSameName) {
  WriteBytes(in + "a.tif", "new page");
  WriteBytes(out + "a.tif", "older page of that name");
  ASSERT_TRUE(MoveFileReplacing(in + "a.tif", out + "a.tif"));
  EXPECT_EQ(ReadBytes(out + "a.tif"), "new page");
  EXPECT_FALSE(fs::exists(in + "a.tif"));
}

TEST_F(MoveFileReplacingTest, AFolderInTheWayKeepsThePageWhereItWas) {
  WriteBytes(in + "a.tif", "page a");
  // A folder at the target name cannot be replaced by a file, and it holds a file so that any
  // removal of it would show.
  fs::create_directory(out + "a.tif");
  WriteBytes(out + "a.tif/inside", "kept");
  const Status moved = MoveFileReplacing(in + "a.tif", out + "a.tif");
  ASSERT_FALSE(moved);
  // The error must name the source path and mention the directory, so a log tells which page
  // stayed and why.
  EXPECT_NE(moved.error().find(in + "a.tif"), std::string::npos) << moved.error();
  EXPECT_NE(moved.error().find("directory"), std::string::npos) << moved.error();
  EXPECT_EQ(ReadBytes(in + "a.tif"), "page a");
  EXPECT_EQ(ReadBytes(out + "a.tif/inside"), "kept");
}

TEST_F(MoveFileReplacingTest, AMissingTargetFolderKeepsThePage) {
  WriteBytes(in + "a.tif", "page a");
  // The target's parent folder gone does not exist, so the move fails and the page must still be
  // in ProcessIn.
  EXPECT_FALSE(MoveFileReplacing(in + "a.tif", out + "gone/a.tif"));
  EXPECT_EQ(ReadBytes(in + "a.tif"), "page a");
}

TEST_F(MoveFileReplacingTest, AMissingPageIsAFailureWithItsName) {
  const Status moved = MoveFileReplacing(in + "none.tif", out + "none.tif");
  ASSERT_FALSE(moved);
  // The error carries the missing page's name, and nothing is created under that name in
  // ProcessOut.
  EXPECT_NE(moved.error().find("none.tif"), std::string::npos);
  EXPECT_FALSE(fs::exists(out + "none.tif"));
}

// A page replaced by a folder after the listing stays where it is, whatever
// lies in ProcessOut under its name.
TEST_F(MoveFileReplacingTest, AFolderInThePagesPlaceIsNotMoved) {
  fs::create_directory(in + "a.tif");
  WriteBytes(in + "a.tif/inside", "kept");
  fs::create_directory(out + "a.tif");
  const Status moved = MoveFileReplacing(in + "a.tif", out + "a.tif");
  ASSERT_FALSE(moved);
  // The source is refused as a folder before anything happens at the target, so the empty folder
  // in ProcessOut stays empty.
  EXPECT_NE(moved.error().find("is a folder"), std::string::npos) << moved.error();
  EXPECT_EQ(ReadBytes(in + "a.tif/inside"), "kept");
  EXPECT_TRUE(fs::is_empty(out + "a.tif"));
}

// A link whose target is gone is moved as the link it is: nothing is lost.
TEST_F(MoveFileReplacingTest, ADanglingLinkMovesAsALink) {
  // The link points at a name in scratch that is never created.
  fs::create_symlink(scratch.File("gone.tif"), in + "a.tif");
  ASSERT_TRUE(MoveFileReplacing(in + "a.tif", out + "a.tif"));
  EXPECT_TRUE(fs::is_symlink(out + "a.tif"));
  // symlink_status is needed because fs::exists on the path would follow a dangling link and
  // report false even if the link were still there.
  EXPECT_FALSE(fs::exists(fs::symlink_status(in + "a.tif")));
}

// /dev/shm is a memory file system on Linux, apart from the disk that holds
// the temporary folder on most machines.
class MoveAcrossFileSystems : public MoveFileReplacingTest {
 protected:
  // Equal st_dev values mean /dev/shm and the scratch folder share a device, so the move would not
  // cross file systems and the test is skipped; TearDown still runs after the skip.
  void SetUp() override {
    struct stat disk {
    }, memory{};
    if (::stat(scratch.path().c_str(), &disk) != 0 || ::stat("/dev/shm", &memory) != 0 ||
        disk.st_dev == memory.st_dev) {
      GTEST_SKIP() << "no second file system to move to";
    }
    std::string pattern = "/dev/shm/markwise-move-XXXXXX";
    // mkdtemp rewrites the XXXXXX in pattern's buffer, so pattern then holds the folder's real
    // name.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    other = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    // other stays empty when SetUp skipped before making the folder, and the error_code overload
    // keeps TearDown from throwing.
    if (!other.empty()) fs::remove_all(other, ignored);
  }
  fs::path other;
};

TEST_F(MoveAcrossFileSystems, CopiesThenRemovesTheOriginal) {
  const std::string content(300000, 'x');  // more than one copy buffer
  WriteBytes(in + "a.tif", content);
  ::chmod((in + "a.tif").c_str(), 0640);
  // An older file already lies under the target name on the other device and must be replaced.
  WriteBytes((other / "a.tif").string(), "older");
  ASSERT_TRUE(MoveFileReplacing(in + "a.tif", (other / "a.tif").string()));
  EXPECT_FALSE(fs::exists(in + "a.tif"));
  EXPECT_EQ(ReadBytes((other / "a.tif").string()), content);
  // chmod set 0640, which is owner read and write plus group read; masking with perms::all checks
  // that exactly these bits reached the copy.
  EXPECT_EQ(fs::status(other / "a.tif").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // No half-written copy may stay in the target folder after the move.
  EXPECT_EQ(TemporaryFilesIn(other), 0);
}

TEST_F(MoveAcrossFileSystems, AFolderInTheWayKeepsThePageAndLeavesNoCopy) {
  WriteBytes(in + "a.tif", "page a");
  fs::create_directory(other / "a.tif");
  // The copy across devices cannot land on a folder either; the page stays put and no temporary
  // file is left in other.
  EXPECT_FALSE(MoveFileReplacing(in + "a.tif", (other / "a.tif").string()));
  EXPECT_EQ(ReadBytes(in + "a.tif"), "page a");
  EXPECT_TRUE(fs::is_directory(other / "a.tif"));
  EXPECT_EQ(TemporaryFilesIn(other), 0);
}

}  // namespace
}  // namespace markwise
