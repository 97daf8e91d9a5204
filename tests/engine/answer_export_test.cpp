/*
 * Checks the CSV export end to end. CsvField writes single cells: fields holding commas, quotes or
 * line breaks are quoted, and text that starts like a formula gets a leading apostrophe. CsvText
 * joins a table with a byte order mark and CRLF line ends, and ParseCsv must read it back. Answer
 * keys are read by ParseAnswerKey and applied to a page through AnswersOf and ScoreOf. BuildExport
 * runs on a scratch folder and must leave every file's bytes as they were, while giving unread
 * pages a row and reporting bad files as notes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/formats/answer_export.h"
#include "engine/formats/answer_key.h"
#include "engine/formats/csv_text.h"
#include "engine/formats/form_result.h"
#include "scratch_folder.h"

namespace markwise {
namespace {

namespace fs = std::filesystem;

// One cell and the exact text CsvField must write for it.
struct FieldCase {
  TableCell cell;
  const char* written;
};

class CsvFieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(CsvFieldTest, QuotesWhatNeedsItAndDisarmsFormulas) {
  EXPECT_EQ(CsvField(GetParam().cell), GetParam().written);
}

// Quoting and guarding stack: "\rx" is guarded because it starts with a carriage return, then
// quoted because it holds one; "=a,b" is guarded, then quoted for its comma. The number cell "-2"
// keeps its minus unguarded, and "x=1" shows that only the first character counts.
INSTANTIATE_TEST_SUITE_P(
    Cells, CsvFieldTest,
    ::testing::Values(FieldCase{TextCell("scan 1.tif"), "scan 1.tif"},
                      FieldCase{TextCell("a,b"), "\"a,b\""},
                      FieldCase{TextCell("say \"hi\""), "\"say \"\"hi\"\"\""},
                      FieldCase{TextCell("two\nlines"), "\"two\nlines\""},
                      FieldCase{TextCell("=1+2"), "'=1+2"}, FieldCase{TextCell("+x"), "'+x"},
                      FieldCase{TextCell("-x"), "'-x"}, FieldCase{TextCell("@x"), "'@x"},
                      FieldCase{TextCell("\tx"), "'\tx"}, FieldCase{TextCell("\rx"), "\"'\rx\""},
                      FieldCase{TextCell("=a,b"), "\"'=a,b\""}, FieldCase{NumberCell("-2"), "-2"},
                      FieldCase{NumberCell("63.5"), "63.5"}, FieldCase{TextCell("x=1"), "x=1"},
                      FieldCase{TextCell(""), ""}));

TEST(CsvTextTest, StartsWithAByteOrderMarkAndEndsLinesWithCrLf) {
  AnswerTable table{"t", {"page", "score"}, {{TextCell("é.tif"), NumberCell("3")}}};
  // The header and every row, the last included, end in CRLF; the non-ASCII name passes through
  // unchanged after the mark.
  EXPECT_EQ(CsvText(table), "\xEF\xBB\xBFpage,score\r\né.tif,3\r\n");
}

TEST(CsvTextTest, ParsingGivesBackEveryTextCell) {
  // A fixed seed makes the 300 random rows the same on every run, so a failure repeats.
  std::mt19937 random(5);
  // Holds every character that forces quoting or guarding, plus the apostrophe, which can start a
  // cell without being guarded.
  const std::string alphabet = "ab,\"\r\n =+'x";
  AnswerTable table{"t", {"one", "two", "three"}, {}};
  for (int r = 0; r < 300; ++r) {
    std::vector<TableCell> row;
    for (int c = 0; c < 3; ++c) {
      std::string text;
      // Lengths start at zero, so empty cells are mixed in.
      const int length = std::uniform_int_distribution<int>(0, 6)(random);
      for (int i = 0; i < length; ++i) {
        text +=
            alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
      }
      row.push_back(TextCell(text));
    }
    table.rows.push_back(row);
  }
  const std::vector<std::vector<std::string>> parsed = ParseCsv(CsvText(table));
  // Row 0 of the parsed text is the header, hence one row more than the table; a CR or LF inside a
  // quoted cell must not split a row.
  ASSERT_EQ(parsed.size(), table.rows.size() + 1);
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    ASSERT_EQ(parsed[r + 1].size(), 3u);
    for (std::size_t c = 0; c < 3; ++c) {
      const std::string& text = table.rows[r][c].text;
      // The same first characters that got an apostrophe in the field cases; the apostrophe stays
      // in the parsed text.
      const bool guarded =
          !text.empty() && std::string("=+-@\t\r").find(text[0]) != std::string::npos;
      EXPECT_EQ(parsed[r + 1][c], guarded ? "'" + text : text) << r << "," << c;
    }
  }
}

// ---- keys ---------------------------------------------------------------------

Profile KeyedProfile() {
  // Seven bubbles b0 to b6: Q1 is one choice over bubbles 0 to 2, Q2 many choices over 3 to 5, and
  // Q3 a single bubble 6.
  Profile profile;
  profile.Name = "quiz";
  for (int i = 0; i < 7; ++i) profile.Verariz.push_back({"b" + std::to_string(i)});
  profile.questions = {{"Q1", QuestionKind::kOne, "", {0, 1, 2}, {"A", "B", "C"}},
                       {"Q2", QuestionKind::kMany, "", {3, 4, 5}, {"A", "B", "C"}},
                       {"Q3", QuestionKind::kOne, "", {6}, {"A"}}};
  return profile;
}

TEST(AnswerKeyTest, ReadsRowsAndSkipsBadOnesWithANote) {
  // Row by row: Q1 has two correct answers, Q2 negative points, a row with no question and Q3 with
  // points "x" are dropped, and Q4 without points gets 1.
  const AnswerKey key = ParseAnswerKey(
      "\xEF\xBB\xBFquestion,correct,points\r\nQ1,A|C,2\r\nQ2,A|B,-1.5\r\n,A,1\r\nQ3,A,x\r\nQ4,"
      "B\r\n");
  ASSERT_EQ(key.entries.size(), 3u);
  EXPECT_EQ(key.entries[0], (KeyEntry{"Q1", {"A", "C"}, 2}));
  EXPECT_EQ(key.entries[1], (KeyEntry{"Q2", {"A", "B"}, -1.5}));
  EXPECT_EQ(key.entries[2], (KeyEntry{"Q4", {"B"}, 1}));
  // One note for each of the two dropped rows.
  EXPECT_EQ(key.notes.size(), 2u);
  // Formatting the entries and reading them back gives the same entries.
  EXPECT_EQ(ParseAnswerKey(FormatAnswerKey(key.entries)).entries, key.entries);
}

// marked lists bubble indices to check; right has one value per key row in key order, empty for
// Q9, which the profile does not have.
struct ScoreCase {
  std::vector<int> marked;
  double points;
  std::vector<std::optional<bool>> right;
};

class ScoreTest : public ::testing::TestWithParam<ScoreCase> {};

// Key: Q1 A or C for 2 points, Q2 exactly A and B for 3, Q3 A for -1, Q9 unknown.
TEST_P(ScoreTest, CountsAsByHand) {
  const Profile profile = KeyedProfile();
  const AnswerKey key =
      ParseAnswerKey("question,correct,points\nQ1,A|C,2\nQ2,A|B,3\nQ3,A,-1\nQ9,A,5\n");
  // One mark per bubble, all unchecked until the case's indices are set.
  std::vector<BubbleMark> marks(profile.Verariz.size());
  for (int i : GetParam().marked) marks[static_cast<std::size_t>(i)].checked = true;
  const Score score = ScoreOf(key, profile, AnswersOf(profile, marks));
  EXPECT_DOUBLE_EQ(score.points, GetParam().points);
  // 5 is Q1's 2 plus Q2's 3: neither Q3's -1 nor the unknown Q9's 5 is counted in the maximum.
  EXPECT_DOUBLE_EQ(score.maximum, 5);
  EXPECT_EQ(score.right, GetParam().right);
}

// First case: C for Q1 (2), A and B for Q2 (3) and A for Q3 (-1) give 4. Second: two marks on Q1,
// only A on Q2 and none on Q3 score 0. Third: B on Q1 and all three on Q2 score 0. Fourth: 2 + 3
// with Q3 left blank gives 5.
INSTANTIATE_TEST_SUITE_P(
    Pages, ScoreTest,
    ::testing::Values(ScoreCase{{2, 3, 4, 6}, 4, {true, true, true, std::nullopt}},
                      ScoreCase{{0, 2, 3}, 0, {false, false, false, std::nullopt}},
                      ScoreCase{{1, 3, 4, 5}, 0, {false, false, false, std::nullopt}},
                      ScoreCase{{0, 3, 4}, 5, {true, true, false, std::nullopt}}));

// ---- the export reads and never writes -------------------------------------------

std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  // Maps each regular file's path to its bytes, so two snapshots are equal only if no file was
  // added, removed or changed.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

TEST(BuildExportTest, GivesUnreadPagesARowAndSkipsSplitOriginals) {
  const ScratchFolder scratch;
  const std::string out = scratch.Folder("ProcessOut");
  const std::string profiles = scratch.Folder("Profiles");
  FormResult result;
  // A profile that is not in the Profiles folder, which yields the note checked below.
  result.profile = "gone";
  result.image = "a.tif";
  // x is checked and y is not; the 700 on x turns up as 70.0 in the bubble table.
  result.marks = {{"x", {}, true, 700}, {"y", {}, false, 100}};
  ASSERT_TRUE(WriteFormResult(out + "a.xml", result));
  // a.tif has a result and the others do not; multi.tif is an original split into the two -p00
  // pages.
  for (const char* name : {"a.tif", "b.png", "multi.tif", "multi-p001.tif", "multi-p002.tif"}) {
    std::ofstream(out + name) << "page";
  }
  // A cut-off XML file, reported as a note rather than stopping the export.
  std::ofstream(out + "broken.xml") << "<Markwise";
  const auto before = Snapshot(scratch.path());
  // The pages without a result as the caller found them.
  const ExportSource source{
      "ProcessOut", out, true, {"multi-p002.tif", "b.png", "multi-p001.tif"}, {"multi.tif"}};
  const ExportBook book = BuildExport({{source}, profiles, {}, 50, 15, true});
  // Nothing under the scratch folder changed.
  EXPECT_EQ(Snapshot(scratch.path()), before);
  // With one profile the pages not read join its table.
  ASSERT_EQ(book.answers.size(), 1u);
  // Six fixed columns, then one per mark name in the result's order.
  EXPECT_EQ(book.answers[0].header,
            (std::vector<std::string>{"page", "folder", "profile", "confidence", "reviewed",
                                      "flags", "x", "y"}));
  ASSERT_EQ(book.answers[0].rows.size(), 4u);
  // Row 0 is a.tif; column 6 is mark x, checked, written as the number 1.
  EXPECT_EQ(book.answers[0].rows[0][6], NumberCell("1"));
  std::vector<std::string> unread;
  for (std::size_t r = 1; r < 4; ++r) {
    const std::vector<TableCell>& row = book.answers[0].rows[r];
    unread.push_back(row[0].text);
    EXPECT_EQ(row[5], TextCell("not read", true));
    // Unread rows are padded to the full header width.
    EXPECT_EQ(row.size(), 8u);
  }
  EXPECT_EQ(unread, (std::vector<std::string>{"b.png", "multi-p001.tif", "multi-p002.tif"}));
  const auto note = [&](const std::string& part) {
    return std::any_of(book.notes.begin(), book.notes.end(),
                       [&](const std::string& n) { return n.find(part) != std::string::npos; });
  };
  EXPECT_TRUE(note("multi.tif: split into pages"));
  EXPECT_TRUE(note("broken.xml"));
  EXPECT_TRUE(note("Profile gone cannot be read"));
  ASSERT_EQ(book.bubbles.size(), 1u);
  ASSERT_EQ(book.bubbles[0].rows.size(), 2u);
  // One bubble row per mark of a.tif; column 7 holds the 700 as 70.0.
  EXPECT_EQ(book.bubbles[0].rows[0][7], NumberCell("70.0"));
}

}  // namespace
}  // namespace markwise
