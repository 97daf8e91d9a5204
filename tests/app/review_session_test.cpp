/*
 * Tests a review session that loads a result file, lets bubbles show its marks, takes toggled
 * corrections and writes them back. Each test writes a result file into a scratch folder, loads it
 * through LoadResultDocument and the session, then checks what the session reports and, after
 * Save, the exact bytes on disk. A flag passed to the session by reference tells whether
 * corrections are still unsaved. Bubbles show marks by name, so several bubbles can show one mark,
 * and a toggle on any of them changes that mark for all of them.
 */
#include "app/review_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "app/review_document.h"
#include "app/review_fixture.h"
#include "engine/scratch_folder.h"

namespace markwise {
namespace {

using ::testing::ElementsAre;

// A result file with what older and newer programs may add: attributes and
// elements the review does not know, and a mark without Shift.
constexpr const char* kRichResult =
    "<Markwise Profile=\"P\" Image=\"a.tif\" Reviewed=\"0\" Confidence=\"88\" Operator=\"kim\">"
    "<OMRs Count=\"3\" Layout=\"2\">"
    "<OMR Name=\"Q0\" Shift=\"1,-1\" Checked=\"1\" Weight=\"7\"/>"
    "<OMR Name=\"Q1\" Checked=\"0\"/>"
    "<OMR Name=\"Q2\" Shift=\"0,2\" Checked=\"0\"><Note>smudge</Note></OMR>"
    "</OMRs><Batch Id=\"12\"/></Markwise>";

class ReviewSessionTest : public ::testing::Test {
 protected:
  // Writes the result file and loads it into the session, every mark shown by
  // the bubble of its position.
  void Open(const std::string& text) {
    WriteBytes(path, text);
    pugi::xml_document document;
    // LoadResultDocument parses into document and returns its root, or an error that the assert
    // prints.
    const Expected<pugi::xml_node> root = LoadResultDocument(path, document);
    ASSERT_TRUE(root) << root.error();
    // The parsed tree is moved into the session, which writes it back on Save; the loop below
    // reads the marks this load produced.
    session.Load(std::move(document), path);
    for (std::size_t k = 0; k < session.Marks().size(); ++k) {
      // Bubble k asks for the name of mark k; with names that differ only in case, it gets the
      // first mark of that name, as the tests below rely on.
      session.Show(static_cast<std::int32_t>(k), session.Marks()[k].name);
    }
  }

  // Members are built in order: scratch before path, and dirty before the session that takes it.
  ScratchFolder scratch;
  std::string path = scratch.File("a.xml");
  bool dirty = false;
  ReviewSession session{dirty};
  // A profile named like the files' Profile attribute; the test with profile Q shows what saving
  // with a different one does.
  Profile p = reviewtest::GridProfile("P", 3, 200);
};

TEST_F(ReviewSessionTest, HoldsTheResultAsTheFileGivesIt) {
  Open(kRichResult);
  EXPECT_EQ(session.ProfileName(), "P");
  // The image path is taken relative to the folder of the result file.
  EXPECT_EQ(session.ImagePath(), scratch.File("a.tif"));
  EXPECT_FALSE(session.Reviewed());
  EXPECT_EQ(session.Confidence(), 88);
  ASSERT_EQ(session.Marks().size(), 3u);
  EXPECT_EQ(session.Marks()[0].shift, (Shift{1, -1}));
  // A mark without a Shift attribute reads as zero shift.
  EXPECT_EQ(session.Marks()[1].shift, (Shift{0, 0}));
  // Only Q0 is checked and each of the three bubbles shows one mark, so the counts are one checked
  // and three shown.
  EXPECT_EQ(session.CheckedCount(), 1);
  EXPECT_EQ(session.ShownCount(), 3);
  // Loading is not an unsaved change.
  EXPECT_FALSE(dirty);
}

TEST_F(ReviewSessionTest, ATogglePutsTheCorrectionInTheSessionAndLeavesItUnsaved) {
  Open(kRichResult);
  // Toggle returns true when the bubble shows a mark; the change lives in the session and sets the
  // flag, while the file stays as it was.
  EXPECT_TRUE(session.Toggle(1));
  EXPECT_TRUE(session.ShownAt(1)->checked);
  EXPECT_EQ(session.CheckedCount(), 2);
  EXPECT_TRUE(dirty);
  EXPECT_TRUE(session.Toggle(1));
  EXPECT_FALSE(session.ShownAt(1)->checked);
  EXPECT_TRUE(dirty) << "toggled back is still a change not saved";
}

TEST_F(ReviewSessionTest, ABubbleThatShowsNoMarkCannotBeToggled) {
  Open(kRichResult);
  // No mark is named Q9, so Show fails and bubble 4 stays empty; toggles there and at a negative
  // index are refused and leave the session clean.
  EXPECT_FALSE(session.Show(4, "Q9"));
  EXPECT_FALSE(session.Toggle(4));
  EXPECT_FALSE(session.Toggle(-1));
  EXPECT_FALSE(dirty);
  EXPECT_EQ(session.ShownCount(), 3);
}

TEST_F(ReviewSessionTest, BubblesOfOneNameShowTheFirstMarkOfThatName) {
  // Bubbles 0 and 1 are named after the marks, q1 and Q1.
  Open(
      "<Markwise Profile=\"P\" Image=\"a.tif\" Reviewed=\"0\"><OMRs>"
      "<OMR Name=\"q1\" Checked=\"1\"/><OMR Name=\"Q1\" Checked=\"0\"/></OMRs></Markwise>");
  // Names match regardless of case: bubble 1 already shows q1, the first mark of the name, and
  // bubble 3 now shows it too, so three bubbles count as checked though only one mark is.
  ASSERT_TRUE(session.Show(3, "Q1"));
  EXPECT_TRUE(session.ShownAt(1)->checked);
  EXPECT_TRUE(session.ShownAt(3)->checked);
  EXPECT_EQ(session.CheckedCount(), 3);
  EXPECT_THAT(session.BubblesShowingMarkOf(3), ElementsAre(0, 1, 3));
  // Bubble 2 was never shown, so it has no mark and no partner bubbles.
  EXPECT_THAT(session.BubblesShowingMarkOf(2), ElementsAre());
  // Toggling through bubble 1 flips the one q1 mark, so all three bubbles read unchecked and the
  // count drops from 3 to 0.
  session.Toggle(1);
  EXPECT_FALSE(session.ShownAt(0)->checked);
  EXPECT_EQ(session.CheckedCount(), 0);
}

// The save adds and changes only what the session holds: Reviewed, Profile
// and each Checked. Nothing the file had is renamed or lost.
TEST_F(ReviewSessionTest, SavingKeepsEverythingTheSessionDoesNotModel) {
  Open(kRichResult);
  session.Toggle(0);
  session.Toggle(2);
  ASSERT_TRUE(session.Save(p));
  // The expected bytes differ from kRichResult only in Reviewed and the Checked values of Q0 and
  // Q2; attribute order, unknown elements and the mark without Shift come back as read.
  EXPECT_EQ(ReadBytes(path),
            "<Markwise Profile=\"P\" Image=\"a.tif\" Reviewed=\"1\" Confidence=\"88\" "
            "Operator=\"kim\"><OMRs Count=\"3\" Layout=\"2\">"
            "<OMR Name=\"Q0\" Shift=\"1,-1\" Checked=\"0\" Weight=\"7\"/>"
            "<OMR Name=\"Q1\" Checked=\"0\"/>"
            "<OMR Name=\"Q2\" Shift=\"0,2\" Checked=\"1\"><Note>smudge</Note></OMR>"
            "</OMRs><Batch Id=\"12\"/></Markwise>");
  EXPECT_TRUE(session.Reviewed());
  EXPECT_FALSE(dirty);
}

// The operator has looked at every mark of a saved page: none is unsure any
// more, while a placement that did not fit stays said.
TEST_F(ReviewSessionTest, SavingDecidesTheFlagsAgainAndAReviewedPageIsNeverUnsure) {
  const std::string text =
      "<Markwise Profile=\"P\" Image=\"a.tif\" Reviewed=\"0\"CHECK Flags=\"unsure\"><OMRs>"
      "<OMR Name=\"Q0\" Checked=\"0\" Fill=\"45.0\"/><OMR Name=\"Q1\" Checked=\"1\" "
      "Fill=\"70.0\"/><OMR Name=\"Q2\" Checked=\"0\" Fill=\"2.0\"/></OMRs></Markwise>";
  // The text is opened once with CHECK removed and once with a Check attribute of fit in its
  // place; each Open rewrites the same file and reloads the session.
  Open(std::regex_replace(text, std::regex("CHECK"), ""));
  ASSERT_TRUE(session.Save(p));
  pugi::xml_document saved;
  ASSERT_TRUE(saved.load_file(path.c_str()));
  // Without a Check attribute, the earlier unsure flag is gone after the save.
  EXPECT_FALSE(saved.first_child().attribute("Flags"));

  Open(std::regex_replace(text, std::regex("CHECK"), " Check=\"fit\""));
  ASSERT_TRUE(session.Save(p));
  ASSERT_TRUE(saved.load_file(path.c_str()));
  // With Check of fit, the fit flag is written after the save.
  EXPECT_STREQ(saved.first_child().attribute("Flags").value(), "fit");
}

TEST_F(ReviewSessionTest, OfTwoMarksOfOneNameTheSecondKeepsItsOwnValue) {
  Open(
      "<Markwise Profile=\"P\" Image=\"a.tif\" Reviewed=\"1\"><OMRs>"
      "<OMR Name=\"Q1\" Checked=\"0\"/><OMR Name=\"q1\" Checked=\"0\"/></OMRs></Markwise>");
  session.Toggle(0);
  ASSERT_TRUE(session.Save(p));
  // Bubble 1, named q1, shows the same first mark Q1 as bubble 0, so the toggle reaches only the
  // first element and the second keeps its 0.
  EXPECT_EQ(ReadBytes(path),
            "<Markwise Profile=\"P\" Image=\"a.tif\" Reviewed=\"1\"><OMRs>"
            "<OMR Name=\"Q1\" Checked=\"1\"/><OMR Name=\"q1\" Checked=\"0\"/></OMRs></Markwise>");
}

TEST_F(ReviewSessionTest, ASaveThatCannotBeWrittenChangesNothing) {
  Open(kRichResult);
  session.Toggle(1);
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);  // a folder cannot be replaced by the file
  // The failed save leaves the corrections unsaved and the page unreviewed, so once the folder is
  // removed a second save writes them.
  EXPECT_FALSE(session.Save(p));
  EXPECT_TRUE(dirty);
  EXPECT_FALSE(session.Reviewed());
  EXPECT_TRUE(session.ShownAt(1)->checked);
  std::filesystem::remove(path);
  ASSERT_TRUE(session.Save(p));
  EXPECT_THAT(ReadBytes(path), ::testing::HasSubstr("<OMR Name=\"Q1\" Checked=\"1\"/>"));
}

// The profile shown is not the one the marks were read with: its bubbles take
// the values they show, in a new OMRs element where the old one was.
TEST_F(ReviewSessionTest, SavingWithAnotherProfileWritesThatProfilesMarks) {
  Open(kRichResult);
  Profile q = reviewtest::GridProfile("Q", 2, 200);
  q.Verariz[1].Name = "Other";
  // Bubble 0 of Q shows Q0, checked, and bubble 1, renamed Other, keeps the unchecked value it
  // showed for Q1; the new OMRs element drops the old Shift, Weight and Note, while the Batch
  // element after it stays.
  ASSERT_TRUE(session.Save(q));
  EXPECT_EQ(ReadBytes(path),
            "<Markwise Profile=\"Q\" Image=\"a.tif\" Reviewed=\"1\" Confidence=\"88\" "
            "Operator=\"kim\"><OMRs Count=\"2\" Layout=\"2\">"
            "<OMR Name=\"Q0\" Checked=\"1\"/><OMR Name=\"Other\" Checked=\"0\"/>"
            "</OMRs><Batch Id=\"12\"/></Markwise>");
  EXPECT_EQ(session.ProfileName(), "Q");
  EXPECT_EQ(session.ShownAt(1)->name, "Other");
  // Q has two bubbles, so bubble 2 shows nothing after the save.
  EXPECT_EQ(session.ShownAt(2), nullptr);
}

TEST_F(ReviewSessionTest, ANewResultReplacesTheMarksAndTheCorrections) {
  Open(kRichResult);
  session.Toggle(1);
  FormResult result;
  result.profile = "P";
  result.image = "a.tif";
  result.confidence = 40;
  result.count = 2;
  result.marks = {{"Q0", {3, 3}, false}, {"Q1", {3, 3}, true}};
  // Take replaces the loaded marks and corrections with the new result and clears the unsaved
  // flag, leaving every bubble empty.
  session.Take(result, path);
  EXPECT_FALSE(dirty);
  EXPECT_EQ(session.Confidence(), 40);
  EXPECT_EQ(session.ShownCount(), 0) << "nothing shown until the bubbles show it";
  ASSERT_EQ(session.Marks().size(), 2u);
  // Named also matches regardless of case, so q1 finds Q1; the new result has no Q2.
  EXPECT_TRUE(session.Named("q1")->checked);
  EXPECT_EQ(session.Named("Q2"), nullptr);
  // ShowInOrder puts mark k on bubble k, so bubble 0 shows Q0 with its shift of 3,3 and only Q1
  // counts as checked.
  session.ShowInOrder();
  EXPECT_EQ(session.CheckedCount(), 1);
  EXPECT_EQ(session.ShownAt(0)->shift, (Shift{3, 3}));
}

TEST_F(ReviewSessionTest, ClosingLeavesNothingToSave) {
  Open(kRichResult);
  session.Toggle(0);
  session.Close();
  EXPECT_FALSE(session.Loaded());
  EXPECT_FALSE(dirty);
  EXPECT_EQ(session.ShownAt(0), nullptr);
  EXPECT_FALSE(session.Save(p));
  // Close dropped the toggle and the loaded document, so Save had nothing to write and the file
  // keeps the bytes it was opened with.
  EXPECT_EQ(ReadBytes(path), kRichResult);
}

}  // namespace
}  // namespace markwise
