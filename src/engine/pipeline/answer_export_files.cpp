/*
 * Turns an operator's export choices into an ExportRequest, builds the answer book and writes it
 * as one XLSX file or as several CSV files. Each file that cannot be written is recorded in the
 * outcome and the rest are still attempted. The format is checked from the output name before any
 * page is read.
 */
#include "engine/pipeline/answer_export_files.h"

#include <sstream>

#include "engine/formats/csv_text.h"
#include "engine/formats/xlsx_book.h"
#include "engine/pipeline/unread_pages.h"
#include "engine/storage/atomic_file.h"
#include "engine/storage/folder_listing.h"

namespace markwise {

namespace {

// FILE.csv -> FILE-part.csv
std::string PartPath(const std::string& out, const std::string& part) {
  // Drops the last four characters, the ".csv" ending, and turns '/' into '_' so a table name
  // cannot point into a subfolder: "run.csv" and "A/B" give "run-A_B.csv".
  std::string safe = part;
  for (char& c : safe) c = c == '/' ? '_' : c;
  return out.substr(0, out.size() - 4) + "-" + safe + ".csv";
}

// A failure is recorded and does not stop the other files.
void WriteCsv(const std::string& path, const AnswerTable& table, ExportOutcome& outcome) {
  if (Status written = WriteFileAtomically(path, CsvText(table)); !written) {
    outcome.failures.push_back(path + " not written: " + written.error());
    return;
  }
  outcome.written.push_back(path);
}

void WriteCsvFiles(const std::string& out, const ExportBook& book, bool longTables,
                   ExportOutcome& outcome) {
  // With one answers table, that table goes to the given file itself and the others to "-items"
  // and "-long" files; with several, every table gets a file named after it.
  const bool single = book.answers.size() == 1;
  for (const AnswerTable& table : book.answers) {
    WriteCsv(single ? out : PartPath(out, table.name), table, outcome);
  }
  for (const AnswerTable& table : book.items) {
    WriteCsv(PartPath(out, single ? "items" : table.name), table, outcome);
  }
  if (!longTables) return;
  for (const AnswerTable& table : book.bubbles) {
    // A bubbles table is named "NAME bubbles"; its file is FILE-NAME-long.csv.
    const std::string part =
        single ? "long" : table.name.substr(0, table.name.size() - 8) + "-long";
    WriteCsv(PartPath(out, part), table, outcome);
  }
}

// One file holds every sheet, in the order answers, items, bubbles; a failure writes none of it.
void WriteXlsx(const std::string& out, const ExportBook& book, ExportOutcome& outcome) {
  std::vector<AnswerTable> sheets = book.answers;
  sheets.insert(sheets.end(), book.items.begin(), book.items.end());
  sheets.insert(sheets.end(), book.bubbles.begin(), book.bubbles.end());
  if (Status written = WriteXlsxBook(out, sheets); !written) {
    outcome.failures.push_back(out + " not written: " + written.error());
    return;
  }
  outcome.written.push_back(out);
}

}  // namespace

std::optional<ExportFormat> ExportFormatOf(const std::string& out) {
  const std::string extension = UpperAscii(ExtensionOf(out));
  if (extension == "CSV") return ExportFormat::kCsv;
  if (extension == "XLSX") return ExportFormat::kXlsx;
  return std::nullopt;
}

// A comma-separated list of ProcessOut and ProcessFinal in any case. One unknown word refuses the
// whole list, as does an empty one; a repeated folder is kept twice.
std::optional<std::vector<ExportFolder>> ExportFoldersOf(const std::string& list) {
  std::vector<ExportFolder> from;
  std::stringstream words(list);
  std::string word;
  while (std::getline(words, word, ',')) {
    if (EqualsIgnoringCase(word, "ProcessOut")) {
      from.push_back(ExportFolder::kProcessOut);
    } else if (EqualsIgnoringCase(word, "ProcessFinal")) {
      from.push_back(ExportFolder::kProcessFinal);
    } else {
      return std::nullopt;
    }
  }
  if (from.empty()) return std::nullopt;
  return from;
}

ExportRequest ExportRequestOf(const ExportChoices& choices, const WorkFolders& folders,
                              const AppSettings& settings) {
  ExportRequest request;
  for (const ExportFolder folder : choices.from) {
    if (folder == ExportFolder::kProcessOut) {
      // Split documents' pages may since have gone on to be accepted or rejected.
      UnreadPages found =
          FindUnreadPages(folders.ProcessOut, {folders.ProcessFinal, folders.ProcessReject});
      // Only ProcessOut pages are checked against ProcessFinal and ProcessReject, since split
      // documents there may have moved on.
      request.sources.push_back({"ProcessOut", folders.ProcessOut, true, std::move(found.pages),
                                 std::move(found.splitDocuments)});
    } else {
      request.sources.push_back({"ProcessFinal", folders.ProcessFinal, false, {}, {}});
    }
  }
  request.profilesFolder = folders.Profiles;
  request.profile = choices.profile;
  request.fillThreshold = settings.FillThreshold;
  request.unsureBand = settings.UnsureBand;
  // XLSX always carries the bubbles sheets; CSV only when long tables are asked for.
  request.bubbleRows = ExportFormatOf(choices.out) == ExportFormat::kXlsx || choices.longTable;
  return request;
}

ExportOutcome ExportAnswers(const ExportChoices& choices, const WorkFolders& folders,
                            const AppSettings& settings,
                            const std::function<void(std::size_t, std::size_t)>& progress) {
  ExportOutcome outcome;
  const std::optional<ExportFormat> format = ExportFormatOf(choices.out);
  if (!format) {
    outcome.failures.push_back(choices.out + " not written: give a file ending .csv or .xlsx");
    return outcome;
  }
  const ExportBook book = BuildExport(ExportRequestOf(choices, folders, settings), progress);
  // The page count and notes are kept even when writing fails.
  outcome.pages = book.pages;
  outcome.notes = book.notes;
  if (*format == ExportFormat::kXlsx) {
    WriteXlsx(choices.out, book, outcome);
  } else {
    WriteCsvFiles(choices.out, book, choices.longTable, outcome);
  }
  return outcome;
}

}  // namespace markwise
