/*
 * Checks that RemoveLeftoverTempFiles deletes only regular files named like unfinished atomic
 * writes and returns how many it removed, and that WriteFileAtomically leaves nothing behind for
 * it to find. Each test makes its own scratch folder, so counts start from an empty directory.
 */
#include "engine/storage/leftover_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/storage/atomic_file.h"
#include "scratch_folder.h"

namespace markwise {
namespace {

namespace fs = std::filesystem;

TEST(RemoveLeftoverTempFilesTest, RemovesOnlyOurUnfinishedFiles) {
  ScratchFolder scratch;
  const std::string folder = scratch.Folder("ProcessOut");
  WriteBytes(folder + ".markwise-tmp-a.xml.Xy12Ab", "<Markwise Pro");
  WriteBytes(folder + ".markwise-tmp-move-Qw34Er", "II*");
  WriteBytes(folder + "a.xml", "whole");
  WriteBytes(folder + "a.tif", "page");
  WriteBytes(folder + ".hidden", "someone else's");
  fs::create_directory(folder + ".markwise-tmp-folder");

  // Only the two ".markwise-tmp-" files go. The directory with that prefix stays, and so does the
  // other dot file.
  EXPECT_EQ(RemoveLeftoverTempFiles(folder), 2);

  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder)) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{".hidden", ".markwise-tmp-folder", "a.tif", "a.xml"}));
  // A folder that does not exist is not an error; it reports zero removals.
  EXPECT_EQ(RemoveLeftoverTempFiles(folder + "missing/"), 0);
}

// What a write leaves when it is cut short is what the cleaning removes.
TEST(RemoveLeftoverTempFilesTest, KnowsTheNamesOfAtomicWrites) {
  ScratchFolder scratch;
  const std::string folder = scratch.Folder("out");
  ASSERT_TRUE(WriteFileAtomically(folder + "a.xml", "x"));
  // A completed write has already renamed its temporary file away, so nothing is left to count.
  EXPECT_EQ(RemoveLeftoverTempFiles(folder), 0);
  EXPECT_EQ(ReadBytes(folder + "a.xml"), "x");
  // The pattern is the prefix, the target name, a dot and a random suffix, the same shape as the
  // first file in the test above.
  EXPECT_TRUE(IsAtomicTempName(".markwise-tmp-a.xml.Xy12Ab"));
}

}  // namespace
}  // namespace markwise
