/*
 * Runs the review subcommand by calling the same FillReviewList the review list uses, with
 * in-memory controls in place of the screen's: a combo box, a two-column keyed list and a status
 * bar. Once the list is filled, each item is printed as a tab-separated line of its escaped text,
 * the keyed list's sub-item 2 (the confidence, per the help text) and its checked state. The
 * status bar's Message panel is printed only when images were missing, and its File panel, which
 * ends the output, is always printed.
 */
#include <iostream>

#include "app/profile_store.h"
#include "app/review_list.h"
#include "cli/cli_session.h"
#include "cli/commands.h"
#include "cli/memory_controls.h"
#include "engine/storage/safe_names.h"

namespace markwise::cli {

namespace {

constexpr std::string_view kReviewHelp =
    "Usage: markwise-cli review --workdir DIR\n"
    "\n"
    "Lists the processed forms waiting for review in DIR/ProcessOut as the review\n"
    "list shows them: one line per form with its result file, its confidence and\n"
    "whether it has been reviewed, tab-separated. A result file whose page image is\n"
    "missing, or that cannot be read, is left out and named in the process log;\n"
    "missing images also give a warning line. The last line counts the reviewed\n"
    "forms. DIR must exist (else exit status 1); nothing is made in it, and no page\n"
    "or result file is changed.\n"
    "\n"
    "  --workdir DIR   the working folder (default: the stored one)\n"
    "  --verbose       also show every status text\n";

}  // namespace

int ReviewCommand(const std::vector<std::string>& words, SettingsStore& settings) {
  std::string error;
  const auto args = CommandArgs::Parse(words, {"workdir"}, {"help", "verbose"}, error);
  if (!args) {
    std::cerr << "markwise-cli review: " << error << "\n";
    return 2;
  }
  if (args->Has("help")) {
    std::cout << kReviewHelp;
    return 0;
  }
  // Any positional word is refused with exit 2, since the folder comes only from --workdir or the
  // stored setting.
  if (!args->Positionals().empty()) {
    std::cerr << "markwise-cli review: takes no file names (see --help)\n";
    return 2;
  }
  auto session = OpenSession(*args, settings, FolderUse::ExistingOnly, error);
  if (!session) {
    std::cerr << "markwise-cli review: " << error << "\n";
    return 1;
  }
  // The profile names only fill the selector; loading them leaves no log lines.
  NullLogSink quiet;
  NullStatusBar noStatus;
  // The profiles are loaded with the null sinks, so nothing reaches the profile log or the status.
  const ProfileSet profiles = LoadAllProfiles(session->folders.Profiles, quiet, noStatus);

  MemoryComboBox cboProfiles;
  // The column names match the review list's, and FillReviewList fills the items and sub-items
  // that are printed below.
  MemoryKeyedList lvwReview({"Image Name", "Cnf"});
  MemoryStatusBar status;
  bool systemTicking = false;
  const ReviewListContext context{
      session->folders.ProcessOut, profiles,     cboProfiles, lvwReview, status,
      *session->processLog,        systemTicking};
  // Only counts.missing is read here, to decide whether the warning line is printed.
  const ReviewListCounts counts = FillReviewList(context);
  for (const MemoryListItem& item : lvwReview.Items()) {
    // The item text passes through EscapedText before going onto the tab-separated line.
    std::cout << EscapedText(item.text) << '\t' << lvwReview.SubItemText(item.key, 2) << '\t'
              << (item.checked ? "reviewed" : "not reviewed") << '\n';
  }
  // The Message panel carries the missing-image warning only when counts.missing is nonzero.
  if (counts.missing > 0) std::cout << status.Panel("Message") << '\n';
  // The File panel is printed on every run.
  std::cout << status.Panel("File") << '\n';
  return 0;
}

}  // namespace markwise::cli
