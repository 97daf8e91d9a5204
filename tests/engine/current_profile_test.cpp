/*
 * Tests how a CurrentProfile is written to and read from a profile file. The fixture either
 * creates a profile from detected bubbles or opens one the way the window does: load the document,
 * read its stored bubbles, then take them in. Each test edits the in-memory bubbles, questions or
 * header, saves with an active flag, and checks the result as raw text, through a separate XML
 * parse, or through ReadProfileFile. Failure cases check that the file on disk and the open
 * profile stay as they were.
 */
#include "engine/formats/current_profile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scratch_folder.h"

namespace markwise {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh scratch folder, so files written by one test never reach another.
class CurrentProfileTest : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& fileName) const { return (folder_ / fileName).string(); }

  // The unnamed ofstream is destroyed at the end of the statement, which flushes and closes it
  // before the path is handed back. Binary mode keeps the bytes exactly as given.
  std::string Write(const std::string& fileName, const std::string& text) const {
    std::ofstream(PathOf(fileName), std::ios::binary) << text;
    return PathOf(fileName);
  }

  // Reads the whole file as raw bytes for exact comparisons. A file that cannot be opened yields
  // an empty string.
  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Opens a file as the window does: the document, then its bubbles.
  void Open(CurrentProfile& profile, const std::string& path) const {
    // LoadProfileDocument gets only the profile, so the path must be set on it first.
    profile.ProfileFilePath = path;
    const Status loaded = LoadProfileDocument(profile);
    // An ASSERT inside a void helper returns only from the helper. The failure is recorded, but
    // the calling test keeps running.
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const Expected<std::vector<StoredBubble>> stored = ReadStoredBubbles(profile);
    ASSERT_TRUE(stored.ok()) << stored.error();
    TakeStoredBubbles(profile, *stored);
  }

  // A new profile with the given detected bubbles on a page 1000 rows high.
  void Create(CurrentProfile& profile, const std::vector<DetectedBubble>& found) const {
    // Create sets the path itself, so Open can reopen the same file afterwards.
    profile.ProfileFilePath = PathOf("Exam.bsp");
    profile.ProfileName = "Exam";
    profile.SourceImagePath = "/forms/exam.png";
    // Clearing first lets a profile that was used before start over, before the new document is
    // begun at 300 DPI on both axes.
    ClearBubbles(profile);
    StartProfileDocument(profile, 300, 300);
    // Rows are counted from the bottom of a page 1000 high. For example y=859 gives
    // T=1000-1-859=140, and y=900 gives T=99.
    const Status appended = AppendOmrsText(profile, FormatNewOmrs(found, 1000));
    ASSERT_TRUE(appended.ok()) << appended.error();
    const Status written = WriteCurrentProfile(profile);
    ASSERT_TRUE(written.ok()) << written.error();
  }

  // A parameterised test's name holds a '/', so a folder named after the test
  // would leave its parent behind; a scratch folder has a name of its own.
  ScratchFolder scratch_;
  // scratch_ is declared before folder_, so it is built first and its path is ready when folder_
  // is initialised.
  const fs::path folder_ = scratch_.path();
};

// Returns the attributes as name=value strings in document order, so comparing these lists checks
// order as well as values.
std::vector<std::string> AttributesOf(const pugi::xml_node element) {
  std::vector<std::string> texts;
  for (const pugi::xml_attribute a : element.attributes()) {
    texts.push_back(std::string(a.name()) + "=" + a.value());
  }
  return texts;
}

// A parse failure is recorded, and an empty list is returned rather than stopping the test.
std::vector<std::vector<std::string>> BubbleAttributesOf(const std::string& path) {
  pugi::xml_document document;
  EXPECT_TRUE(document.load_file(path.c_str()));
  std::vector<std::vector<std::string>> bubbles;
  for (const pugi::xml_node omr : document.first_child().child("OMRs").children()) {
    bubbles.push_back(AttributesOf(omr));
  }
  return bubbles;
}

TEST_F(CurrentProfileTest, NewProfileIsWrittenExactlyAndReadsBack) {
  CurrentProfile profile;
  Create(profile, {{312, 859, 14}, {40, 999, 12}});
  // The exact text: no XML declaration, no whitespace between elements, and attributes in a fixed
  // order with Active last.
  EXPECT_EQ(Contents(profile.ProfileFilePath),
            "<Markwise Profile=\"Exam\" Image=\"/forms/exam.png\" DPI_X=\"300\" DPI_Y=\"300\" "
            "Active=\"1\"><OMRs Count=\"2\">"
            "<OMR ID=\"1\" L=\"312\" T=\"140\" R=\"14\" B=\"0\" Name=\"Un-named-1\"/>"
            "<OMR ID=\"2\" L=\"40\" T=\"0\" R=\"12\" B=\"0\" Name=\"Un-named-2\"/>"
            "</OMRs></Markwise>");

  const Expected<Profile> loaded = ReadProfileFile(profile.ProfileFilePath);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(loaded->Name, "Exam");
  EXPECT_TRUE(loaded->Active);
  EXPECT_EQ(loaded->Count, 2);
  EXPECT_EQ(loaded->DPI_X, 300);
  ASSERT_EQ(loaded->Verariz.size(), 2u);
  EXPECT_EQ(loaded->Verariz[1].T, 0);
  EXPECT_EQ(loaded->Verariz[1].RingLength, 75);  // 12 * 2 pi = 75.398

  CurrentProfile opened;
  Open(opened, profile.ProfileFilePath);
  EXPECT_EQ(opened.SourceImagePath, "/forms/exam.png");
  EXPECT_EQ(opened.BubbleCount, 2);
  EXPECT_TRUE(IsProfileActive(opened));
  // Stored bubbles carry IDs starting at 1 and their stored fields as written.
  const std::vector<StoredBubble> expected = {{1, "Un-named-1", 312, 140, 14, 0},
                                              {2, "Un-named-2", 40, 0, 12, 0}};
  EXPECT_EQ(*ReadStoredBubbles(opened), expected);
  // The editor's bubble list holds one more entry than there are bubbles: index 0 is unused and
  // real bubbles start at 1.
  ASSERT_EQ(opened.bubbles.size(), 3u);
  EXPECT_EQ(opened.bubbles[1].Name, "Un-named-1");
  EXPECT_TRUE(opened.bubbles[2].InUse);
}

TEST_F(CurrentProfileTest, SavingAfterRemovalsRenumbersTheBubbles) {
  CurrentProfile profile;
  Create(profile, {{10, 900, 14}, {20, 900, 14}, {30, 900, 14}, {40, 900, 14}, {50, 900, 14}});
  Open(profile, profile.ProfileFilePath);
  // A bubble is removed by clearing InUse. The test keeps BubbleCount in step by hand, as the
  // editor would.
  profile.bubbles[2].InUse = false;
  profile.bubbles[3].InUse = false;
  profile.BubbleCount = 3;
  profile.ProfileDirty = true;

  const Status saved = SaveProfile(profile, true);
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_FALSE(profile.ProfileDirty);
  EXPECT_EQ(profile.BubbleCount, 3);
  // IDs are renumbered 1 to 3 by place, while names keep their old numbers, such as Un-named-4.
  const std::vector<std::vector<std::string>> expected = {
      {"ID=1", "L=10", "T=99", "R=14", "B=0", "Name=Un-named-1"},
      {"ID=2", "L=40", "T=99", "R=14", "B=0", "Name=Un-named-4"},
      {"ID=3", "L=50", "T=99", "R=14", "B=0", "Name=Un-named-5"}};
  EXPECT_EQ(BubbleAttributesOf(profile.ProfileFilePath), expected);
  const Expected<Profile> loaded = ReadProfileFile(profile.ProfileFilePath);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(loaded->Count, 3);
}

// The grouping travels with its bubbles through removals, and a question
// whose bubbles are all gone is not stored.
TEST_F(CurrentProfileTest, SavingKeepsTheQuestionsOnTheirRenumberedBubbles) {
  CurrentProfile profile;
  Create(profile, {{10, 900, 14}, {20, 900, 14}, {30, 900, 14}, {40, 900, 14}, {50, 900, 14}});
  Open(profile, profile.ProfileFilePath);
  // Questions list bubbles by editor index. Q2 uses only bubble 3, which is about to be removed.
  profile.questions = {{"Q1", QuestionKind::kOne, "", {1, 2, 4}, {"A", "B", "C"}},
                       {"Q2", QuestionKind::kMany, "", {3}, {"X"}},
                       {"D", QuestionKind::kDigit, "ID", {5}, {"0"}}};
  profile.bubbles[2].InUse = false;
  profile.bubbles[3].InUse = false;
  ASSERT_TRUE(SaveProfile(profile, true).ok());
  Expected<Profile> loaded = ReadProfileFile(profile.ProfileFilePath);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  // Stored indices count the saved bubbles from 0. Q1 had bubbles 1, 2 and 4; with 2 gone it keeps
  // 1→0 and 4→1 and drops label B. Bubble 5 becomes 2, and Q2 vanishes.
  const std::vector<Question> expected = {{"Q1", QuestionKind::kOne, "", {0, 1}, {"A", "C"}},
                                          {"D", QuestionKind::kDigit, "ID", {2}, {"0"}}};
  EXPECT_EQ(loaded->questions, expected);

  // Opened again, the editor sees the saved grouping by its own indices;
  // ungrouped, the file loses every trace of it.
  CurrentProfile reopened;
  Open(reopened, profile.ProfileFilePath);
  // Reopened, the same saved indices 0 and 1 come back as editor indices 1 and 2.
  EXPECT_EQ(reopened.questions[0].bubbles, (std::vector<std::size_t>{1, 2}));
  reopened.questions.clear();
  ASSERT_TRUE(SaveProfile(reopened, true).ok());
  // With no questions left, nothing named Question remains anywhere in the file.
  EXPECT_EQ(Contents(reopened.ProfileFilePath).find("Question"), std::string::npos);
}

TEST_F(CurrentProfileTest, SavingNeverChangesTheProfileHeader) {
  // Edited by hand: odd values, another order, a name that is not the file's.
  const std::string path = Write(
      "Exam.bsp",
      "<Markwise DPI_Y=\"200.4\" Image=\"C:\\forms\\a &amp; b.tif\" Profile=\"Renamed\" "
      "DPI_X=\" 300\"><OMRs Count=\"1\"><OMR ID=\"7\" L=\"1\" T=\"2\" R=\"14\" B=\"0\"/></OMRs>"
      "</Markwise>");
  CurrentProfile profile;
  Open(profile, path);
  // The file has no Active attribute, so the profile opens as inactive.
  EXPECT_FALSE(IsProfileActive(profile));
  // The &amp; entity is read back as a plain &.
  EXPECT_EQ(profile.SourceImagePath, "C:\\forms\\a & b.tif");
  profile.SourceImagePath = "/tmp/temp.tif";  // as shown for a PNG form
  profile.ProfileName = "Other";

  ASSERT_TRUE(SaveProfile(profile, true).ok());
  pugi::xml_document saved;
  ASSERT_TRUE(saved.load_file(path.c_str()));
  // Every existing header attribute keeps its order and its exact text. The changed image path and
  // name are not written; only the missing Active is appended.
  const std::vector<std::string> header = {"DPI_Y=200.4", "Image=C:\\forms\\a & b.tif",
                                           "Profile=Renamed", "DPI_X= 300", "Active=1"};
  EXPECT_EQ(AttributesOf(saved.first_child()), header);
  // The bubble lacking a Name goes back with an empty one, numbered by place.
  const std::vector<std::vector<std::string>> bubbles = {
      {"ID=1", "L=1", "T=2", "R=14", "B=0", "Name="}};
  EXPECT_EQ(BubbleAttributesOf(path), bubbles);
}

struct OpenActiveCase {
  const char* attribute;  // the whole Active attribute, may be empty
  bool ticked;
};

class OpenActiveTest : public CurrentProfileTest,
                       public ::testing::WithParamInterface<OpenActiveCase> {};

// The attribute text is spliced into the root tag before '>'. An empty case leaves Active out
// entirely.
TEST_P(OpenActiveTest, BoxIsTickedForExactlyOne) {
  const std::string path =
      Write("a.bsp", std::string("<Markwise Image=\"a\" DPI_X=\"1\" DPI_Y=\"1\" ") +
                         GetParam().attribute + "><OMRs Count=\"0\"/></Markwise>");
  CurrentProfile profile;
  Open(profile, path);
  EXPECT_EQ(IsProfileActive(profile), GetParam().ticked) << GetParam().attribute;
}

// Only the exact value "1" ticks the box. "1.0" and "yes" do not, even though they might read as
// true.
INSTANTIATE_TEST_SUITE_P(Attributes, OpenActiveTest,
                         ::testing::Values(OpenActiveCase{"Active=\"1\"", true},
                                           OpenActiveCase{"Active=\"0\"", false},
                                           OpenActiveCase{"", false},
                                           OpenActiveCase{"Active=\"1.0\"", false},
                                           OpenActiveCase{"Active=\"yes\"", false}));

TEST_F(CurrentProfileTest, SavingWritesTheActiveBox) {
  CurrentProfile profile;
  Create(profile, {{10, 900, 14}});
  // Going false, true, false checks that a save can both set and clear the flag.
  for (const bool active : {false, true, false}) {
    ASSERT_TRUE(SaveProfile(profile, active).ok());
    const Expected<Profile> loaded = ReadProfileFile(profile.ProfileFilePath);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(loaded->Active, active);
  }
  // A file without Active gets one.
  const std::string path = Write(
      "b.bsp", "<Markwise Image=\"a\" DPI_X=\"1\" DPI_Y=\"1\"><OMRs Count=\"0\"/></Markwise>");
  CurrentProfile other;
  Open(other, path);
  ASSERT_TRUE(SaveProfile(other, true).ok());
  // Active is added after the attributes already present, and the rest of the text is unchanged.
  EXPECT_EQ(Contents(path),
            "<Markwise Image=\"a\" DPI_X=\"1\" DPI_Y=\"1\" Active=\"1\"><OMRs Count=\"0\"/>"
            "</Markwise>");
}

TEST_F(CurrentProfileTest, NamesWithReservedCharactersSurviveASave) {
  CurrentProfile profile;
  Create(profile, {{10, 900, 14}, {20, 900, 14}, {30, 900, 14}});
  Open(profile, profile.ProfileFilePath);
  profile.bubbles[1].Name = "a&b<c>\"d'e";
  profile.bubbles[2].Name = "tab\there\r\nline &amp; ]]> é";
  profile.bubbles[3].Name = "bell\x07gone";
  ASSERT_TRUE(SaveProfile(profile, true).ok());

  // Well-formed for any reader: nothing XML cannot carry, nothing unescaped.
  const std::string text = Contents(profile.ProfileFilePath);
  // The bell character cannot appear in XML 1.0. It is dropped entirely, not written raw and not
  // as a character reference.
  EXPECT_EQ(text.find('\x07'), std::string::npos);
  EXPECT_EQ(text.find("&#7"), std::string::npos);
  // Reserved characters are escaped as entities.
  EXPECT_NE(text.find("a&amp;b&lt;c"), std::string::npos) << text;

  CurrentProfile reopened;
  Open(reopened, profile.ProfileFilePath);
  EXPECT_EQ(reopened.bubbles[1].Name, "a&b<c>\"d'e");
  EXPECT_EQ(reopened.bubbles[2].Name, "tab\there\r\nline &amp; ]]> é");
  // Reading back gives the name minus the dropped control character.
  EXPECT_EQ(reopened.bubbles[3].Name, "bellgone");
  const Expected<Profile> loaded = ReadProfileFile(profile.ProfileFilePath);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  // ReadProfileFile counts bubbles from 0, so Verariz[1] is the editor's bubbles[2].
  EXPECT_EQ(loaded->Verariz[1].Name, "tab\there\r\nline &amp; ]]> é");
}

TEST_F(CurrentProfileTest, ProfileWithoutBubblesIsStoredAsAnEmptyList) {
  CurrentProfile profile;
  Create(profile, {{10, 900, 14}});
  Open(profile, profile.ProfileFilePath);
  profile.bubbles[1].InUse = false;
  profile.BubbleCount = 0;
  ASSERT_TRUE(SaveProfile(profile, true).ok());
  // A profile with no bubbles is stored as a self-closed OMRs element with Count 0, not as a
  // missing list.
  EXPECT_NE(Contents(profile.ProfileFilePath).find("<OMRs Count=\"0\"/></Markwise>"),
            std::string::npos);
  const Expected<Profile> loaded = ReadProfileFile(profile.ProfileFilePath);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(loaded->Count, 0);
  EXPECT_TRUE(loaded->Verariz.empty());

  // A bubble added afterwards makes a file with exactly one OMR.
  OmrBubble added;
  added.Name = "Un-named-1";
  added.L = 5;
  added.T = 6;
  added.R = 14;
  // A bubble added by hand gets Group -1, matching the fields the editor gives a fresh bubble.
  added.Group = -1;
  profile.bubbles.push_back(added);
  profile.BubbleCount = 1;
  ASSERT_TRUE(SaveProfile(profile, true).ok());
  const std::vector<std::vector<std::string>> bubbles = {
      {"ID=1", "L=5", "T=6", "R=14", "B=0", "Name=Un-named-1"}};
  EXPECT_EQ(BubbleAttributesOf(profile.ProfileFilePath), bubbles);
}

// A hand-edited Count of 0 over listed bubbles must not lose them on save.
TEST_F(CurrentProfileTest, SavingWritesEveryLiveBubbleAndItsTrueCount) {
  const std::string path = Write("a.bsp",
                                 "<Markwise Image=\"a\" DPI_X=\"1\" DPI_Y=\"1\"><OMRs Count=\"0\">"
                                 "<OMR ID=\"1\" L=\"1\" T=\"2\" R=\"14\" B=\"0\"/><OMR ID=\"2\" "
                                 "L=\"3\" T=\"4\" R=\"14\" B=\"0\"/>"
                                 "</OMRs></Markwise>");
  CurrentProfile profile;
  Open(profile, path);
  // BubbleCount is taken from the Count attribute (0 here), not from the two OMR elements.
  EXPECT_EQ(profile.BubbleCount, 0);
  ASSERT_TRUE(SaveProfile(profile, true).ok());
  // Saving recounts the live bubbles and corrects both BubbleCount and the written Count.
  EXPECT_EQ(profile.BubbleCount, 2);
  const Expected<Profile> loaded = ReadProfileFile(path);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(loaded->Count, 2);
  EXPECT_EQ(loaded->Verariz.size(), 2u);
}

// The bubble list a reader uses is the first OMRs; whatever stood before or
// beside it must not hide the saved one.
TEST_F(CurrentProfileTest, SavingReplacesEveryOldList) {
  // The file has a Note before the real list and an empty second OMRs after it. A reader using the
  // first OMRs must still find the saved bubble.
  const std::string path = Write(
      "a.bsp",
      "<Markwise Image=\"a\" DPI_X=\"1\" DPI_Y=\"1\"><Note/><OMRs Count=\"1\">"
      "<OMR ID=\"1\" L=\"1\" T=\"2\" R=\"14\" B=\"0\"/></OMRs><OMRs Count=\"0\"/></Markwise>");
  CurrentProfile profile;
  Open(profile, path);
  profile.bubbles[1].Name = "kept";
  ASSERT_TRUE(SaveProfile(profile, true).ok());
  const Expected<Profile> loaded = ReadProfileFile(path);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  ASSERT_EQ(loaded->Verariz.size(), 1u);
  EXPECT_EQ(loaded->Verariz[0].Name, "kept");
}

TEST_F(CurrentProfileTest, SaveIntoAMissingFolderFails) {
  CurrentProfile profile;
  Create(profile, {{10, 900, 14}});
  profile.ProfileFilePath = PathOf("gone/Exam.bsp");
  profile.ProfileDirty = true;
  const Status saved = SaveProfile(profile, true);
  // The save fails with a message, the profile stays dirty, and the missing folder is not created.
  EXPECT_FALSE(saved.ok());
  EXPECT_FALSE(saved.error().empty());
  EXPECT_TRUE(profile.ProfileDirty);
  EXPECT_FALSE(fs::exists(PathOf("gone")));
}

// A disk that fills up half-way through the write leaves the old file whole.
TEST_F(CurrentProfileTest, FailedWriteLeavesTheOldFileUntouched) {
  CurrentProfile profile;
  Create(profile, {{10, 900, 14}, {20, 900, 14}});
  const std::string before = Contents(profile.ProfileFilePath);
  Open(profile, profile.ProfileFilePath);
  profile.bubbles[1].Name = "a much longer name than before, so the file grows";
  profile.ProfileDirty = true;

  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // With SIGXFSZ ignored, a write past the size limit fails with an error instead of killing the
  // test process.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // 64 bytes is smaller than the file being saved, so the write fails partway through.
  small.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const Status status = SaveProfile(profile, false);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(status.ok());
  EXPECT_TRUE(profile.ProfileDirty);
  // The old file is byte for byte as Create wrote it.
  EXPECT_EQ(Contents(profile.ProfileFilePath), before);
  int files = 0;
  // Only Exam.bsp may remain; no partly written file is left beside it.
  for (const auto& entry : fs::directory_iterator(folder_)) {
    ++files;
    EXPECT_EQ(entry.path().filename(), "Exam.bsp");
  }
  EXPECT_EQ(files, 1);
}

TEST_F(CurrentProfileTest, UnreadableFileLeavesTheOpenProfile) {
  CurrentProfile profile;
  Create(profile, {{10, 900, 14}});
  Open(profile, profile.ProfileFilePath);
  const std::string bad = Write("bad.bsp", "<Markwise Image=\"x\" DPI_X=\"1\"><OMRs/></Markwise>");
  profile.ProfileFilePath = bad;
  // The bad file lacks DPI_Y, so loading fails with that exact message.
  const Status loaded = LoadProfileDocument(profile);
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error(), "the profile has no DPI_Y");
  // A failed load keeps the open profile's image path, its two-entry bubble list and its document.
  EXPECT_EQ(profile.SourceImagePath, "/forms/exam.png");
  EXPECT_EQ(profile.bubbles.size(), 2u);
  EXPECT_STREQ(ProfileElement(profile).attribute("Profile").value(), "Exam");
}

TEST_F(CurrentProfileTest, NothingOpenCannotBeSavedOrExtended) {
  CurrentProfile profile;
  profile.ProfileFilePath = PathOf("x.bsp");
  // With no document started, both saving and appending fail, and no file is created.
  EXPECT_FALSE(SaveProfile(profile, true).ok());
  EXPECT_FALSE(AppendOmrsText(profile, FormatNewOmrs({}, 10)).ok());
  EXPECT_FALSE(fs::exists(profile.ProfileFilePath));
  StartProfileDocument(profile, 1, 1);
  // After StartProfileDocument, an OMRs tag that is not closed and an element that is not OMRs are
  // both rejected, and nothing is added to the root.
  EXPECT_FALSE(AppendOmrsText(profile, "<OMRs Count=\"0\">").ok());
  EXPECT_FALSE(AppendOmrsText(profile, "<Other/>").ok());
  EXPECT_FALSE(ProfileElement(profile).first_child());
}

TEST_F(CurrentProfileTest, StoredBubblesAreNumberedByPlace) {
  const std::string path = Write("a.bsp",
                                 "<Markwise Image=\"a\" DPI_X=\"1\" DPI_Y=\"1\"><OMRs Count=\"2\">"
                                 "<OMR ID=\"9\" L=\"1\" T=\"2\" R=\"14\" B=\"0\"/><OMR ID=\"4\" "
                                 "L=\"3\" T=\"4\" R=\"14\" B=\"0\"/>"
                                 "</OMRs></Markwise>");
  CurrentProfile profile;
  Open(profile, path);
  const Expected<std::vector<StoredBubble>> stored = ReadStoredBubbles(profile);
  ASSERT_TRUE(stored.ok());
  ASSERT_EQ(stored->size(), 2u);
  // IDs 9 and 4 are read as 1 and 2: by place in the list, not by the stored value.
  EXPECT_EQ((*stored)[0].ID, 1);
  EXPECT_EQ((*stored)[1].ID, 2);
}

}  // namespace
}  // namespace markwise
