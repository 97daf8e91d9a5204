/*
 * Tests listing the files of a folder by extension regardless of case, as the normal files it
 * shows, and as a plain count. It also tests the helpers that split a path into file name, base
 * name and extension. SetUp fills a folder named after the current test with a subfolder, a hidden
 * file, a temporary-looking dotted name, files of other extensions and one with no extension.
 * Listings give bare names in no fixed order, so results are sorted before comparing.
 */
#include "engine/storage/folder_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace markwise {
namespace {

namespace fs = std::filesystem;

class FolderListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Named after the test, so different tests do not share contents; remove_all first clears
    // anything left by an earlier run.
    folder = fs::temp_directory_path() /
             ("markwise-list-" +
              std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder);
    fs::create_directories(folder / "sub.bsp");
    for (const char* name : {"a.bsp", "B.BSP", "c.Bsp", "d.bsp.txt", "e.xml", ".hidden.bsp",
                             ".markwise-tmp-x.bsp.AbC123", "noext"}) {
      std::ofstream(folder / name) << "x";
    }
  }
  void TearDown() override { fs::remove_all(folder); }
  std::string Folder() const { return folder.string() + "/"; }
  fs::path folder;
};

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(FolderListingTest, MatchesTheExtensionWithoutRegardToCase) {
  // d.bsp.txt ends in txt, sub.bsp is a folder, and the two dotted names are left out even though
  // they contain bsp.
  EXPECT_EQ(Sorted(ListFilesWithExtension(Folder(), "bsp")),
            (std::vector<std::string>{"B.BSP", "a.bsp", "c.Bsp"}));
}

TEST_F(FolderListingTest, NormalFilesLeaveOutFoldersAndHiddenFiles) {
  EXPECT_EQ(Sorted(ListNormalFiles(Folder())),
            (std::vector<std::string>{"B.BSP", "a.bsp", "c.Bsp", "d.bsp.txt", "e.xml", "noext"}));
  // All eight written files count, the dotted ones included, but the subfolder does not.
  EXPECT_EQ(CountFiles(Folder()), 8);
}

TEST_F(FolderListingTest, AMissingFolderListsNothing) {
  EXPECT_TRUE(ListNormalFiles(Folder() + "absent/").empty());
  EXPECT_EQ(CountFiles(Folder() + "absent/"), 0);
}

TEST(PathPartsTest, NameBaseAndExtension) {
  EXPECT_EQ(FileNameOf("/w/ProcessIn/scan017.tif"), "scan017.tif");
  EXPECT_EQ(BaseNameOf("/w/ProcessIn/scan017.tif"), "scan017");
  EXPECT_EQ(BaseNameOf("a.b.png"), "a.b");
  EXPECT_EQ(ExtensionOf("a.b.png"), "png");
  // The dot in the folder name w.d is not taken for an extension.
  EXPECT_EQ(ExtensionOf("/w.d/noext"), "");
  EXPECT_TRUE(EqualsIgnoringCase("Tif", "TIF"));
  EXPECT_FALSE(EqualsIgnoringCase("tiff", "TIF"));
}

}  // namespace
}  // namespace markwise
