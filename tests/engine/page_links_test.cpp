// A symbolic link among the pages is never a page: it could hand the program
// any file the operator may read, and a move across file systems would copy
// its target's bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/pipeline/page_loading.h"
#include "engine/storage/folder_listing.h"
#include "page_fixtures.h"

namespace markwise {
namespace {

namespace fs = std::filesystem;

class PageLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    const FiBitmap page = DrawPage({}, [](int x, int y) { return (x + y) % 3 == 0; });
    ASSERT_TRUE(SaveAs(page.get(), FIF_TIFF, outside.File("secret.tif")));
    ASSERT_TRUE(SaveAs(page.get(), FIF_TIFF, in.File("real.tif")));
    fs::create_symlink(outside.File("secret.tif"), in.File("link.tif"));
    std::ofstream(outside.File("result.xml")) << "<FormResult/>";
    std::ofstream(in.File("real.xml")) << "<FormResult/>";
    fs::create_symlink(outside.File("result.xml"), in.File("link.xml"));
  }
  std::string Folder() const { return in.path().string() + "/"; }

  ScratchFolder in;
  ScratchFolder outside;
};

TEST_F(PageLinks, ListingsLeaveLinksOutWhereAsked) {
  EXPECT_EQ(ListNormalFiles(Folder()).size(), 2u);  // real.tif, real.xml
  EXPECT_EQ(ListFilesWithExtension(Folder(), "tif", Links::Leave),
            std::vector<std::string>{"real.tif"});
  EXPECT_EQ(ListFilesWithExtension(Folder(), "xml", Links::Leave),
            std::vector<std::string>{"real.xml"});
  // Profiles may be links an operator made on purpose.
  EXPECT_EQ(ListFilesWithExtension(Folder(), "tif", Links::Count).size(), 2u);
}

TEST_F(PageLinks, APageIsNeverReadThroughALinkWhenRefused) {
  LoadOptions refuse;
  refuse.links = FileLinks::Refuse;
  const Expected<Page, PageError> linked = LoadPage(in.File("link.tif"), refuse);
  ASSERT_FALSE(linked.ok());
  EXPECT_EQ(linked.error().kind, PageErrorKind::NotBitmap);
  EXPECT_TRUE(LoadPage(in.File("real.tif"), refuse).ok());
  // A page named on the command line may be a link.
  EXPECT_TRUE(LoadPage(in.File("link.tif")).ok());
}

}  // namespace
}  // namespace markwise
