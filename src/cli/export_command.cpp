/*
 * Runs the export command. It checks the options, requires an --out name whose extension
 * ExportFormatOf accepts, and opens a session on an existing working folder. It then turns --from,
 * --profile, --out and --long into ExportChoices for ExportAnswers. The outcome's notes go to the
 * process log, each written path to stdout and each failure to stderr. Misuse gives 2 and a
 * missing folder or failed export gives 1; only a successful export is logged with its page count.
 */
#include <iostream>

#include "cli/cli_session.h"
#include "cli/commands.h"
#include "engine/pipeline/answer_export_files.h"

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
  // The output name is checked before OpenSession runs, so a bad --out is reported as misuse
  // whatever the state of the working folder.
  if (!out || !ExportFormatOf(*out) || !args->Positionals().empty()) {
    std::cerr << "markwise-cli export: give --out FILE.csv or --out FILE.xlsx (see --help)\n";
    return 2;
  }
  auto session = OpenSession(*args, settings, FolderUse::ExistingOnly, error);
  if (!session) {
    std::cerr << "markwise-cli export: " << error << "\n";
    return 1;
  }
  // --from is parsed only after the session opened. With both a bad --from and no working folder,
  // the folder error (1) is reported, not the misuse (2).
  const auto from = ExportFoldersOf(args->Value("from").value_or("ProcessOut,ProcessFinal"));
  if (!from) {
    std::cerr << "markwise-cli export: --from takes ProcessOut, ProcessFinal or both\n";
    return 2;
  }
  ExportChoices choices;
  choices.from = *from;
  choices.profile = args->Value("profile");
  choices.out = *out;
  choices.longTable = args->Has("long");
  const ExportOutcome outcome = ExportAnswers(choices, session->folders, session->settings);
  // Notes are logged before success is checked, so they reach the log even when the export then
  // fails.
  for (const std::string& note : outcome.notes) session->processLog->Write(note, false);
  for (const std::string& path : outcome.written) std::cout << path << "\n";
  for (const std::string& failure : outcome.failures) {
    std::cerr << "markwise-cli export: " << failure << "\n";
  }
  // Written paths were already printed above, so an export that fails part way still lists the
  // files it made.
  if (!outcome.Succeeded()) return 1;
  session->processLog->Write("Exported " + std::to_string(outcome.pages) + " pages to " + *out,
                             false);
  return 0;
}

}  // namespace markwise::cli
