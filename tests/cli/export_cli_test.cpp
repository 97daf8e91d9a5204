// From scans to a scored table: questions proposed for generated forms,
// pages processed, a key made from a key page, the export's cells checked
// against what was filled in, and read back with Python's csv and openpyxl.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_child.h"
#include "cli/cli_work_folder.h"
#include "engine/formats/xlsx_book.h"
#include "formgen/form_layout.h"

namespace {

namespace fs = std::filesystem;
namespace fg = markwise::formgen;
using ::testing::HasSubstr;
using Rows = std::vector<std::vector<std::string>>;

// Layout numbers are passed to formgen as they are, and they also pick which profile name a scan
// should match in SetUp.
constexpr int kExam = 2;  // an 8-digit ID above 10 questions A-D
constexpr int kQuiz = 3;  // 10 questions A-E
// The page name starts with '=' and holds a comma and quotes, so the export has to quote it and
// guard the leading '=': the quiz table expects it back with a leading apostrophe.
constexpr const char* kOddName = "=quiz,\"1\".tif";

// What a page is filled in with: question name -> labels marked.
using Filling = std::map<std::string, std::vector<std::string>>;

// Undoes the backslash escapes that read_tables.py puts in its cells: \t, \r and \n become control
// characters, and any other escaped character stands for itself, so "a\\tb" gives a tab between a
// and b. A lone backslash at the end is kept.
std::string Unescaped(const std::string& text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      plain += text[i];
      continue;
    }
    const char c = text[++i];
    plain += c == 't' ? '\t' : c == 'r' ? '\r' : c == 'n' ? '\n' : c;
  }
  return plain;
}

// The bubble indices to blacken and the cells the export should show.
std::string FillList(const fg::FormLayout& layout, const Filling& filling) {
  // Follows the layout's question order, not the filling map's. Each marked label is found in
  // question.labels at index k, and question.bubbles[k] names the bubble whose index in
  // layout.bubbles is appended, comma separated. Labels a question lacks are dropped without
  // notice.
  std::string list;
  for (const fg::LayoutQuestion& question : layout.questions) {
    const auto marked = filling.find(question.name);
    if (marked == filling.end()) continue;
    for (const std::string& label : marked->second) {
      for (std::size_t k = 0; k < question.labels.size(); ++k) {
        if (question.labels[k] != label) continue;
        for (std::size_t b = 0; b < layout.bubbles.size(); ++b) {
          if (layout.bubbles[b].name != question.bubbles[k]) continue;
          list += (list.empty() ? "" : ",") + std::to_string(b);
        }
      }
    }
  }
  return list;
}

// The truth's answer cells: ID field first, then the questions.
std::vector<std::string> ExpectedCells(const fg::FormLayout& layout, const Filling& filling) {
  // An unmarked question gives "", more than one mark gives "*", and otherwise the cell is the
  // single label. Digit questions are joined into one ID instead, with '_' for an unmarked digit,
  // so ExamPage("9876543_", ...) yields the ID "9876543_". The ID is put first only if the layout
  // has digit questions.
  std::string id;
  std::vector<std::string> cells;
  for (const fg::LayoutQuestion& question : layout.questions) {
    const auto marked = filling.find(question.name);
    const std::size_t count = marked == filling.end() ? 0 : marked->second.size();
    const std::string cell = count == 0 ? "" : count > 1 ? "*" : marked->second.front();
    if (question.kind == "digit") {
      id += count == 0 ? "_" : cell;
    } else {
      cells.push_back(cell);
    }
  }
  if (!id.empty()) cells.insert(cells.begin(), id);
  return cells;
}

// Character d of id fills "ID digit d+1" and character q of answers fills "Q(q+1)". '_' and '.'
// leave that question unmarked, so ExamPage("", "A.B") marks only Q1=A and Q3=B.
Filling ExamPage(const std::string& id, const std::string& answers) {
  Filling filling;
  for (std::size_t d = 0; d < id.size(); ++d) {
    if (id[d] != '_') filling["ID digit " + std::to_string(d + 1)] = {std::string(1, id[d])};
  }
  for (std::size_t q = 0; q < answers.size(); ++q) {
    if (answers[q] != '.') filling["Q" + std::to_string(q + 1)] = {std::string(1, answers[q])};
  }
  return filling;
}

class ExportCli : public markwise::clitest::CliWorkFolder {
 protected:
  void SetUp() override {
    CliWorkFolder::SetUp();
    // Writes exam.bsp and quiz.bsp so that processing can match the exam and quiz pages. Layout 1
    // gets no profile.
    for (const auto& [layout, name] : {std::pair{kExam, "exam"}, std::pair{kQuiz, "quiz"}}) {
      ASSERT_EQ(Formgen({"profile", "--layout", std::to_string(layout), "--out",
                         (work / "Profiles" / (std::string(name) + ".bsp")).string()}),
                0)
          << err;
    }
  }

  // A command on the test's working folder.
  int Run(std::vector<std::string> words) {
    // The first word must be the subcommand, because --workdir goes in right after it.
    words.insert(words.begin() + 1, {"--workdir", work.string()});
    return CliWorkFolder::Run(std::move(words));
  }

  void Scan(int layout, const Filling& filling, const std::string& name) {
    std::vector<std::string> words = {"filled", "--layout", std::to_string(layout), "--out",
                                      (work / "ProcessIn" / name).string()};
    const std::string list = FillList(fg::StandardLayout(layout), filling);
    // Inserted after "filled --layout N". With nothing marked the option is left out and formgen
    // writes a blank form.
    if (!list.empty()) words.insert(words.begin() + 3, {"--fill", list});
    ASSERT_EQ(Formgen(words), 0) << err;
  }

  // The Python interpreter that has openpyxl, the system's first.
  std::string Python(bool withOpenpyxl) {
    // Returns the first of these paths that exists and, when asked, can import openpyxl. An empty
    // string means none, and callers skip on it.
    for (const char* candidate : {"/usr/bin/python3", "/usr/local/bin/python3"}) {
      if (!fs::exists(candidate)) continue;
      if (!withOpenpyxl || Tool(candidate, {"-c", "import openpyxl"}) == 0) return candidate;
    }
    return {};
  }

  Rows ReadCsv(const fs::path& file) {
    const std::string python = Python(false);
    // In csv mode the script prints one line per row with tab-separated escaped cells, which are
    // read back from out.
    EXPECT_EQ(Tool(python.c_str(), {kScript, "csv", file.string()}), 0) << err;
    Rows rows;
    std::stringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
      std::vector<std::string> row;
      std::stringstream cells(line);
      std::string cell;
      while (std::getline(cells, cell, '\t')) row.push_back(Unescaped(cell));
      // getline drops a final empty cell: "a\tb\t" splits into "a" and "b" only, so the empty
      // third cell is added back here.
      if (!line.empty() && line.back() == '\t') row.emplace_back();
      rows.push_back(row);
    }
    return rows;
  }

  static constexpr const char* kScript = MARKWISE_TESTS_DIR "/cli/read_tables.py";
};

TEST_F(ExportCli, FromScansToAScoredTable) {
  if (Python(false).empty()) GTEST_SKIP() << "no python3";
  ASSERT_EQ(Run({"questions", "--profile", "exam", "--auto"}), 0) << err;
  EXPECT_THAT(out, HasSubstr("identity field ID of 8 digits"));
  EXPECT_THAT(out, HasSubstr("ID digit 8\tdigit\tID\t0=ID8-0"));
  ASSERT_EQ(Run({"questions", "--profile", "quiz", "--auto"}), 0) << err;
  EXPECT_THAT(out, HasSubstr("10 rows x 5 columns -> Q1 to Q10"));

  const fg::FormLayout exam = fg::StandardLayout(kExam);
  const fg::FormLayout quiz = fg::StandardLayout(kQuiz);
  // ID 01234567 with Q1=A, Q3 to Q10=B, and Q2 marked with both A and C, so the row is flagged
  // "multi" and its Q2 cell is "*".
  Filling multi = ExamPage("01234567", "A.BBBBBBBB");
  multi["Q2"] = {"A", "C"};
  const std::vector<std::pair<std::string, Filling>> examPages = {
      {"e1.tif", multi}, {"e2.tif", ExamPage("9876543_", "CCCCCCCCCC")}};
  for (const auto& [name, filling] : examPages) Scan(kExam, filling, name);
  // Against the key ABCDEABCDE this page leaves Q5 blank and marks B and D on Q6, so it scores 8
  // of 10.
  Filling answered = ExamPage("", "ABCD.ABCDE");
  answered["Q6"] = {"B", "D"};
  Scan(kQuiz, ExamPage("", "ABCDEABCDE"), "key.tif");
  Scan(kQuiz, answered, kOddName);
  Scan(1, {}, "survey.tif");  // no profile: not read
  // A file of no page type, which the run moves on all the same: not a page.
  std::ofstream(work / "ProcessIn" / "notes.txt") << "call the office";
  // The exit code is not checked: survey.tif has no profile and notes.txt is no page.
  Run({"process"});
  ASSERT_TRUE(fs::exists(work / "ProcessOut" / "e1.xml")) << err;

  ASSERT_EQ(
      Run({"key", "--profile", "quiz", "--from-page", (work / "ProcessOut" / "key.xml").string()}),
      0)
      << err;
  ASSERT_EQ(Run({"export", "--out", (root / "all.csv").string()}), 0) << err;

  // An export to all.csv writes one table per profile, all-<profile>.csv, plus "all-not read.csv"
  // for the pages no profile took.
  const Rows exams = ReadCsv(root / "all-exam.csv");
  ASSERT_EQ(exams.size(), 3u);
  // Six fixed columns come first, so each row's answer cells start at index 6.
  EXPECT_EQ(exams[0], (std::vector<std::string>{"page", "folder", "profile", "confidence",
                                                "reviewed", "flags", "ID", "Q1", "Q2", "Q3", "Q4",
                                                "Q5", "Q6", "Q7", "Q8", "Q9", "Q10"}));
  for (std::size_t p = 0; p < examPages.size(); ++p) {
    const std::vector<std::string>& row = exams[p + 1];
    EXPECT_EQ(row[0], examPages[p].first);
    EXPECT_EQ(std::vector<std::string>(row.begin() + 6, row.end()),
              ExpectedCells(exam, examPages[p].second));
  }
  EXPECT_EQ(exams[1][5], "multi");
  EXPECT_EQ(exams[2][5], "blank");
  const Rows unread = ReadCsv(root / "all-not read.csv");
  ASSERT_EQ(unread.size(), 2u);
  EXPECT_EQ(unread[1][0], "survey.tif");
  EXPECT_EQ(unread[1][5], "not read");

  // One profile: one file, scored against the key by hand: the key page gets
  // all ten, the other page misses the blank Q5 and the doubly marked Q6.
  ASSERT_EQ(Run({"export", "--profile", "quiz", "--from", "ProcessOut", "--out",
                 (root / "quiz.csv").string()}),
            0)
      << err;
  // The page no profile took may be one of these: it is listed too.
  const Rows quizzes = ReadCsv(root / "quiz.csv");
  // Header, the odd-named page, key.tif and the unread survey.tif, in that order.
  ASSERT_EQ(quizzes.size(), 4u);
  EXPECT_EQ(quizzes[3][0], "survey.tif");
  EXPECT_EQ(quizzes[3][5], "not read");
  ASSERT_GE(quizzes[0].size(), 18u);
  EXPECT_EQ(quizzes[0][16], "score");
  EXPECT_EQ(quizzes[1][0], std::string("'") + kOddName);
  EXPECT_EQ(std::vector<std::string>(quizzes[1].begin() + 6, quizzes[1].begin() + 16),
            ExpectedCells(quiz, answered));
  // Column 16 is the score and 17 the number of questions. The index 18 + 4 is checked as Q5's
  // outcome, the blank answer counted wrong.
  EXPECT_EQ(quizzes[1][16], "8");
  EXPECT_EQ(quizzes[1][17], "10");
  EXPECT_EQ(quizzes[1][18 + 4], "wrong");
  EXPECT_EQ(quizzes[2][0], "key.tif");
  EXPECT_EQ(quizzes[2][16], "10");

  const std::string python = Python(true);
  if (python.empty()) GTEST_SKIP() << "no openpyxl: the spreadsheet is not read back";
  ASSERT_EQ(Run({"export", "--profile", "quiz", "--from", "ProcessOut", "--out",
                 (root / "quiz.xlsx").string()}),
            0)
      << err;
  // Compare mode prints "same" when the named sheet of the book matches the CSV cell for cell.
  ASSERT_EQ(Tool(python.c_str(), {kScript, "compare", (root / "quiz.csv").string(),
                                  (root / "quiz.xlsx").string(), "quiz"}),
            0);
  EXPECT_EQ(out, "same\n");
  ASSERT_EQ(Run({"export", "--out", (root / "all.xlsx").string()}), 0) << err;
  ASSERT_EQ(Tool(python.c_str(), {kScript, "compare", (root / "all-exam.csv").string(),
                                  (root / "all.xlsx").string(), "exam"}),
            0);
  EXPECT_EQ(out, "same\n");
}

TEST_F(ExportCli, RethresholdDecidesUnreviewedMarksAgainFromTheirFills) {
  if (Python(false).empty()) GTEST_SKIP() << "no python3";
  ASSERT_EQ(Run({"questions", "--profile", "quiz", "--auto"}), 0) << err;
  Scan(kQuiz, ExamPage("", "ABCDEABCDE"), "a.tif");
  Scan(kQuiz, ExamPage("", "EDCBAEDCBA"), "b.tif");
  Run({"process"});
  ASSERT_TRUE(fs::exists(work / "ProcessOut" / "b.xml")) << err;
  // The operator has reviewed b: it is never changed.
  const fs::path reviewed = work / "ProcessOut" / "b.xml";
  std::string text = markwise::clitest::ReadText(reviewed);
  // 12 is the length of Reviewed="0". Only the first occurrence is replaced, which marks page b as
  // reviewed.
  text.replace(text.find("Reviewed=\"0\""), 12, "Reviewed=\"1\"");
  std::ofstream(reviewed, std::ios::binary) << text;
  ASSERT_EQ(Run({"export", "--out", (root / "before.csv").string()}), 0) << err;

  // A solid mark reaches about 77 %: at 90 nothing is filled any more.
  ASSERT_EQ(Run({"rethreshold", "--fill-threshold", "90"}), 0) << err;
  // Only a.tif is rewritten, and all ten of its marks turn unfilled. The reviewed page b is
  // counted, but its file is left byte for byte as it was.
  EXPECT_THAT(out, HasSubstr("1 results rewritten, 10 marks changed, 1 reviewed"));
  EXPECT_EQ(markwise::clitest::ReadText(reviewed), text);
  ASSERT_EQ(Run({"export", "--out", (root / "high.csv").string()}), 0) << err;
  const Rows high = ReadCsv(root / "high.csv");
  // Row 1 is a.tif, now blank with an empty Q1. Row 2 is b.tif, which still reads E because review
  // kept it.
  EXPECT_THAT(high[1][5], ::testing::StartsWith("blank"));
  EXPECT_EQ(high[1][6], "");
  EXPECT_EQ(high[2][6], "E");

  // Going back to 50 gives the same export as before, so rethresholding decides again from the
  // stored fills and not from the previous decisions.
  ASSERT_EQ(Run({"rethreshold", "--fill-threshold", "50"}), 0) << err;
  ASSERT_EQ(Run({"export", "--out", (root / "after.csv").string()}), 0) << err;
  EXPECT_EQ(ReadCsv(root / "after.csv"), ReadCsv(root / "before.csv"));
}

// Past a sheet's row limit a table goes on in further sheets, each with the
// header; names spreadsheets refuse are mended and kept apart.
TEST_F(ExportCli, ALongTableContinuesOnFurtherSheets) {
  const std::string python = Python(true);
  if (python.empty()) GTEST_SKIP() << "no openpyxl";
  // The last argument to WriteXlsxBook is a row limit of 3 per sheet, header included. So 5 data
  // rows go two per sheet, p0 p1 / p2 p3 / p4, and the continuation sheets are numbered " 2" and "
  // 3".
  markwise::AnswerTable table{"a/b", {"page"}, {}};
  for (int r = 0; r < 5; ++r) table.rows.push_back({markwise::TextCell("p" + std::to_string(r))});
  // "/" and ":" are both replaced with "_", so this table would collide with the first and is
  // named "a_b (2)". Its "007" is a text cell and keeps its leading zeros.
  const markwise::AnswerTable other{"a:b", {"page"}, {{markwise::TextCell("007")}}};
  const fs::path book = root / "long.xlsx";
  ASSERT_TRUE(markwise::WriteXlsxBook(book.string(), {table, other}, 3));
  ASSERT_EQ(Tool(python.c_str(), {kScript, "sheets", book.string()}), 0) << err;
  EXPECT_EQ(out,
            "a_b\tpage\tp0\tp1\n"
            "a_b 2\tpage\tp2\tp3\n"
            "a_b 3\tpage\tp4\n"
            "a_b (2)\tpage\t007\n");
}

}  // namespace
