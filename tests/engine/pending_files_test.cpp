/*
 * Hands out the names of the normal files in a folder through PendingFiles, each name at most
 * once, in the order ListNormalFiles gives. The tests show Next leaving hidden files and
 * directories out, picking up files added after earlier calls, and passing over files removed
 * before their turn. Peek looks ahead in the listing already taken, and HandedOut marks a name as
 * taken so that neither Peek nor Next offers it.
 */
#include "engine/storage/pending_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/storage/folder_listing.h"
#include "scratch_folder.h"

namespace markwise {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::UnorderedElementsAre;

// Calls Next until it returns nothing, so the object is exhausted afterwards.
std::vector<std::string> Drain(PendingFiles& pending) {
  std::vector<std::string> names;
  while (auto name = pending.Next()) names.push_back(*name);
  return names;
}

class PendingFilesTest : public ::testing::Test {
 protected:
  ScratchFolder scratch;
  // Paths are built by appending a name straight onto this, as in in + "a.tif".
  std::string in = scratch.Folder("ProcessIn");
};

TEST_F(PendingFilesTest, HandsOutNormalFilesOnceInListingOrder) {
  // The hidden file and the directory named like a .tif are expected to be left out of the
  // listing.
  for (const char* name : {"c.tif", "a.png", "b.txt", ".hidden.tif"}) WriteBytes(in + name, "x");
  fs::create_directory(in + "folder.tif");
  const std::vector<std::string> listed = ListNormalFiles(in);
  PendingFiles pending(in);
  // Nothing is moved away, yet each name comes once and then the end.
  EXPECT_THAT(Drain(pending), ElementsAreArray(listed));
  EXPECT_THAT(listed, UnorderedElementsAre("a.png", "b.txt", "c.tif"));
  EXPECT_EQ(pending.Next(), std::nullopt);
}

TEST_F(PendingFilesTest, TakesFilesDroppedInWhileWorking) {
  WriteBytes(in + "a.tif", "x");
  PendingFiles pending(in);
  ASSERT_EQ(pending.Next(), "a.tif");
  // Files are not moved away after handing out, so the test removes a.tif itself before b.tif
  // arrives.
  fs::remove(in + "a.tif");
  WriteBytes(in + "b.tif", "x");
  EXPECT_EQ(pending.Next(), "b.tif");
  EXPECT_EQ(pending.Next(), std::nullopt);
}

TEST_F(PendingFilesTest, ANameComesOnceEvenWhenItsFileComesBack) {
  WriteBytes(in + "a.tif", "x");
  PendingFiles pending(in);
  ASSERT_EQ(pending.Next(), "a.tif");
  fs::remove(in + "a.tif");
  // Same name with new content still counts as already handed out.
  WriteBytes(in + "a.tif", "again");
  EXPECT_EQ(pending.Next(), std::nullopt);
}

TEST_F(PendingFilesTest, PassesOverFilesGoneBeforeTheirTurn) {
  for (const char* name : {"a.tif", "b.tif", "c.tif"}) WriteBytes(in + name, "x");
  PendingFiles pending(in);
  const std::string first = *pending.Next();
  // Which name came first depends on listing order, so the test works from the remaining names:
  // with a.tif first, b.tif is removed and only c.tif is left.
  std::vector<std::string> rest = ListNormalFiles(in);
  std::erase(rest, first);
  fs::remove(in + rest[0]);
  EXPECT_THAT(Drain(pending), ElementsAre(rest[1]));
}

// Peek names what Next gives after it, from the listing in hand, and never
// hands anything out itself.
TEST_F(PendingFilesTest, PeekNamesTheNextOfTheListingInHand) {
  for (const char* name : {"a.tif", "b.tif", "c.tif"}) WriteBytes(in + name, "x");
  const std::vector<std::string> listed = ListNormalFiles(in);
  PendingFiles pending(in);
  // Peek only sees a listing that a Next call has already taken.
  EXPECT_EQ(pending.Peek(), std::nullopt);  // nothing listed yet
  for (std::size_t i = 0; i < listed.size(); ++i) {
    ASSERT_EQ(pending.Next(), listed[i]);
    const std::optional<std::string> peeked = pending.Peek();
    if (i + 1 < listed.size()) {
      EXPECT_EQ(peeked, listed[i + 1]);
      EXPECT_EQ(pending.Peek(), peeked);
    } else {
      EXPECT_EQ(peeked, std::nullopt);
    }
    EXPECT_EQ(pending.Peek(1),
              i + 2 < listed.size() ? std::optional<std::string>(listed[i + 2]) : std::nullopt);
  }
  EXPECT_EQ(pending.Next(), std::nullopt);
}

// Looking further ahead passes over names handed out meanwhile, as Next will.
TEST_F(PendingFilesTest, PeekFurtherAheadPassesOverNamesHandedOut) {
  for (const char* name : {"a.tif", "b.tif", "c.tif", "d.tif"}) WriteBytes(in + name, "x");
  const std::vector<std::string> listed = ListNormalFiles(in);
  PendingFiles pending(in);
  ASSERT_EQ(pending.Next(), listed[0]);
  // With a, b, c and d listed, a handed out and b marked, Peek gives c, Peek(1) gives d and
  // Peek(2) gives nothing.
  pending.HandedOut(listed[1]);
  EXPECT_EQ(pending.Peek(), listed[2]);
  EXPECT_EQ(pending.Peek(1), listed[3]);
  EXPECT_EQ(pending.Peek(2), std::nullopt);
  EXPECT_EQ(pending.Next(), listed[2]);
}

TEST_F(PendingFilesTest, AnEmptyOrMissingFolderHasNothing) {
  PendingFiles empty(in);
  EXPECT_EQ(empty.Next(), std::nullopt);
  // A folder that does not exist gives nothing rather than failing.
  PendingFiles missing(in + "none/");
  EXPECT_EQ(missing.Next(), std::nullopt);
}

}  // namespace
}  // namespace markwise
