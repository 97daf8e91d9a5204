#include <iostream>
#include <sstream>

#include "cli/cli_session.h"
#include "cli/commands.h"
#include "engine/formats/answer_export.h"
#include "engine/formats/csv_text.h"
#include "engine/formats/xlsx_book.h"
#include "engine/storage/atomic_file.h"
#include "engine/storage/folder_listing.h"

namespace markwise::cli {

namespace {

constexpr std::string_view kExportHelp =
    "Usage: markwise-cli export --workdir DIR [--from ProcessOut,ProcessFinal] [--profile NAME]\n"
    "                           --out FILE.csv|FILE.xlsx [--long]\n"
    "\n"
    "Writes the answers of the results as a table: one row per page with its\n"
    "file, folder, profile, confidence, reviewed state and flags, then each ID\n"
    "field, one column per question, and with a key Profiles/NAME.key.csv the\n"
    "score, the maximum and right or wrong per question. Pages in ProcessOut\n"
    "without a result get a row flagged \"not read\". Nothing is changed.\n"
    "\n"
    "An XLSX file gets a sheet per profile, a sheet of every bubble's fill and,\n"
    "with a key, an item analysis. As CSV, several profiles give FILE-NAME.csv\n"
    "each; --long adds FILE-long.csv (one row per bubble), and a key\n"
    "FILE-items.csv.\n"
    "\n"
    "  --workdir DIR    the working folder (default: the stored one)\n"
    "  --from LIST      ProcessOut, ProcessFinal or both, comma separated (default: both)\n"
    "  --profile NAME   only the results of this profile\n"
    "  --out FILE       where to write; the extension chooses CSV or XLSX\n"
    "  --long           with CSV, also the table of bubbles\n"
    "  --verbose        also show every status text\n";

std::optional<std::vector<ExportSource>> SourcesOf(const std::string& list,
                                                   const WorkFolders& folders) {
  std::vector<ExportSource> sources;
  std::stringstream words(list);
  std::string word;
  while (std::getline(words, word, ',')) {
    if (EqualsIgnoringCase(word, "ProcessOut")) {
      sources.push_back({"ProcessOut", folders.ProcessOut, true});
    } else if (EqualsIgnoringCase(word, "ProcessFinal")) {
      sources.push_back({"ProcessFinal", folders.ProcessFinal, false});
    } else {
      return std::nullopt;
    }
  }
  if (sources.empty()) return std::nullopt;
  return sources;
}

// FILE.csv -> FILE-part.csv
std::string PartPath(const std::string& out, const std::string& part) {
  std::string safe = part;
  for (char& c : safe) c = c == '/' ? '_' : c;
  return out.substr(0, out.size() - 4) + "-" + safe + ".csv";
}

bool WriteCsv(const std::string& path, const AnswerTable& table) {
  if (Status written = WriteFileAtomically(path, CsvText(table)); !written) {
    std::cerr << "markwise-cli export: " << path << " not written: " << written.error() << "\n";
    return false;
  }
  std::cout << path << "\n";
  return true;
}

bool WriteCsvFiles(const std::string& out, const ExportBook& book, bool longTables) {
  const bool single = book.answers.size() == 1;
  bool ok = true;
  for (const AnswerTable& table : book.answers) {
    ok = WriteCsv(single ? out : PartPath(out, table.name), table) && ok;
  }
  for (const AnswerTable& table : book.items) {
    ok = WriteCsv(PartPath(out, single ? "items" : table.name), table) && ok;
  }
  if (longTables) {
    for (const AnswerTable& table : book.bubbles) {
      ok = WriteCsv(PartPath(out, single ? "long"
                                         : table.name.substr(0, table.name.size() - 8) + "-long"),
                    table) &&
           ok;
    }
  }
  return ok;
}

}  // namespace

int ExportCommand(const std::vector<std::string>& words, SettingsStore& settings) {
  std::string error;
  const auto args = CommandArgs::Parse(words, {"workdir", "from", "profile", "out"},
                                       {"help", "verbose", "long"}, error);
  if (!args) {
    std::cerr << "markwise-cli export: " << error << "\n";
    return 2;
  }
  if (args->Has("help")) {
    std::cout << kExportHelp;
    return 0;
  }
  const auto out = args->Value("out");
  const std::string extension = out ? UpperAscii(ExtensionOf(*out)) : "";
  if (!out || (extension != "CSV" && extension != "XLSX") || !args->Positionals().empty()) {
    std::cerr << "markwise-cli export: give --out FILE.csv or --out FILE.xlsx (see --help)\n";
    return 2;
  }
  auto session = OpenSession(*args, settings, FolderUse::ExistingOnly, error);
  if (!session) {
    std::cerr << "markwise-cli export: " << error << "\n";
    return 1;
  }
  const auto sources =
      SourcesOf(args->Value("from").value_or("ProcessOut,ProcessFinal"), session->folders);
  if (!sources) {
    std::cerr << "markwise-cli export: --from takes ProcessOut, ProcessFinal or both\n";
    return 2;
  }
  const bool xlsx = extension == "XLSX";
  ExportRequest request;
  request.sources = *sources;
  request.profilesFolder = session->folders.Profiles;
  request.profile = args->Value("profile");
  request.fillThreshold = session->settings.FillThreshold;
  request.unsureBand = session->settings.UnsureBand;
  request.bubbleRows = xlsx || args->Has("long");
  const ExportBook book = BuildExport(request);
  for (const std::string& note : book.notes) session->processLog->Write(note, false);
  if (xlsx) {
    std::vector<AnswerTable> sheets = book.answers;
    sheets.insert(sheets.end(), book.items.begin(), book.items.end());
    sheets.insert(sheets.end(), book.bubbles.begin(), book.bubbles.end());
    if (Status written = WriteXlsxBook(*out, sheets); !written) {
      std::cerr << "markwise-cli export: " << *out << " not written: " << written.error() << "\n";
      return 1;
    }
    std::cout << *out << "\n";
  } else if (!WriteCsvFiles(*out, book, args->Has("long"))) {
    return 1;
  }
  session->processLog->Write("Exported " + std::to_string(book.pages) + " pages to " + *out, false);
  return 0;
}

}  // namespace markwise::cli
