/*
 * Runs the read subcommand on one page. It validates the optional fill and ink thresholds and the
 * single page argument, then opens a session on an existing folder and writes any given thresholds
 * over the session's settings. Those settings then feed the page loader, the mark reader and the
 * flag computation. Every profile is loaded, the page is loaded and classified, and the result
 * document of the winning profile is printed. Exit status is 2 for bad arguments and 1 for a
 * missing page or folder, no profiles, a load failure or an unclassified page.
 */
#include <filesystem>
#include <iostream>
#include <optional>

#include "app/profile_store.h"
#include "cli/cli_session.h"
#include "cli/commands.h"
#include "engine/analysis/form_classification.h"
#include "engine/analysis/ink_threshold.h"
#include "engine/analysis/mark_reading.h"
#include "engine/formats/form_result.h"
#include "engine/formats/result_marks.h"
#include "engine/pipeline/page_loading.h"
#include "engine/pipeline/page_reading.h"

namespace markwise::cli {

namespace {

constexpr std::string_view kReadHelp =
    "Usage: markwise-cli read --workdir DIR [--fill-threshold N] [--threshold auto|N] PAGE\n"
    "\n"
    "Loads one page, classifies it against the profiles in DIR/Profiles, reads its\n"
    "marks and prints the result document on standard output, with the page's\n"
    "exceptions in its Flags as a run writes them. The page stays where it is;\n"
    "DIR must exist, and nothing in it is made, moved or changed but the daily\n"
    "logs in DIR/Log: a line for each profile in the profile log and one line in\n"
    "the process log, the verdict or why the page was refused. Exit status 1 when\n"
    "the page or DIR does not exist, or the page cannot be loaded, is blank or is\n"
    "not classified.\n"
    "\n"
    "  --workdir DIR         the working folder (default: the stored one)\n"
    "  --fill-threshold N    percentage of ink at which a bubble counts as filled (1-100)\n"
    "  --threshold auto|N    how a grey or colour page becomes ink: against the paper\n"
    "                        around each pixel, or below grey level N (1-254) (default:\n"
    "                        the stored setting)\n"
    "  --verbose             also show every status text\n";

}  // namespace

int ReadCommand(const std::vector<std::string>& words, SettingsStore& settings) {
  std::string error;
  const auto args = CommandArgs::Parse(words, {"workdir", "fill-threshold", "threshold"},
                                       {"help", "verbose"}, error);
  if (!args) {
    std::cerr << "markwise-cli read: " << error << "\n";
    return 2;
  }
  if (args->Has("help")) {
    std::cout << kReadHelp;
    return 0;
  }
  // Zero pages and two pages are both usage errors, exit 2.
  if (args->Positionals().size() != 1) {
    std::cerr << "markwise-cli read: give exactly one PAGE (see --help)\n";
    return 2;
  }
  std::optional<int> threshold;
  if (auto text = args->Value("fill-threshold")) {
    // An out-of-range or non-numeric value such as "0" or "101" leaves threshold empty, which
    // exits 2.
    threshold = ParseBoundedInt(*text, 1, 100);
    if (!threshold) {
      std::cerr << "markwise-cli read: --fill-threshold takes a whole number from 1 to 100\n";
      return 2;
    }
  }
  std::optional<InkThreshold> inkThreshold;
  if (auto text = args->Value("threshold")) {
    // The ink threshold is parsed separately because it also accepts the word auto.
    inkThreshold = ParseInkThreshold(*text);
    if (!inkThreshold) {
      std::cerr << "markwise-cli read: --threshold takes auto or a whole number from 1 to 254\n";
      return 2;
    }
  }
  // A page that is not there is said as such, before anything is opened or logged.
  const std::string& pageName = args->Positionals()[0];
  // The error_code overloads keep a filesystem error from throwing; a failed check simply reads as
  // "not a regular file".
  std::error_code ec;
  // exists() tells the two failures apart: a directory gives "not a file: dir", and a path that is
  // not there gives "no such file: dir".
  if (!std::filesystem::is_regular_file(pageName, ec)) {
    std::cerr << "markwise-cli read: "
              << (std::filesystem::exists(pageName, ec) ? "not a file: " : "no such file: ")
              << pageName << "\n";
    return 1;
  }
  auto session = OpenSession(*args, settings, FolderUse::ExistingOnly, error);
  if (!session) {
    std::cerr << "markwise-cli read: " << error << "\n";
    return 1;
  }
  // The cast cannot overflow, since the value was held to 1..100 above.
  if (threshold) session->settings.FillThreshold = static_cast<std::int16_t>(*threshold);
  if (inkThreshold) session->settings.Threshold = *inkThreshold;

  // Loading writes its lines to the profile log, one per profile per the help text.
  const ProfileSet profiles =
      LoadAllProfiles(session->folders.Profiles, *session->profileLog, session->status);
  // With no profiles the page is never loaded, so the process log gets no line for it.
  if (profiles.ProfileCount == 0) {
    std::cerr << "markwise-cli read: No Profiles to match images against!\n";
    return 1;
  }
  // The page is loaded, and its failure is logged, under its absolute path, so the log names it
  // the same whatever the current directory.
  const std::string pagePath = std::filesystem::absolute(pageName, ec).string();
  LoadOptions load;
  // This is the session's threshold after any --threshold override.
  load.threshold = session->settings.Threshold;
  const Expected<Page, PageError> page = LoadPage(pagePath, load);
  if (!page) {
    // The error's own log line is written before the short message on stderr. Only a Blank page
    // gets its own wording; every other kind says the page could not be loaded.
    session->processLog->Write(page.error().LogLine(pagePath), true);
    std::cerr << "markwise-cli read: "
              << (page.error().kind == PageErrorKind::Blank ? "the page is blank"
                                                            : "the page could not be loaded")
              << "\n";
    return 1;
  }
  const PageReading reading =
      ReadPage(page->image, page->name, profiles, ReadOptions{session->settings.FillThreshold});
  // The verdict is logged whether or not a profile won; placement is logged only when non-empty,
  // and each note as its own line.
  session->processLog->Write(reading.classification.verdict, true);
  if (!reading.placement.empty()) session->processLog->Write(reading.placement, true);
  for (const std::string& note : reading.notes) session->processLog->Write(note, true);
  // An unclassified page exits 1 after logging, with nothing on stdout.
  if (!reading.Classified()) return 1;
  // winner is an index into profiles.profiles, used only after Classified() returned true.
  const Profile& profile =
      profiles.profiles[static_cast<std::size_t>(reading.classification.winner)];
  // The result is built from the winning profile's match and the marks read. Rotation and check
  // are added so the printed document matches what a run writes.
  FormResult result = FormResultOf(profile, page->name, reading.WinnerMatch(), reading.marks);
  result.rotation = reading.rotation;
  result.check = ResultCheckOf(reading);
  // The page's exceptions, as a run writes them for the review to list first.
  result.flags = ResultFlags(
      result, profile,
      {session->settings.FillThreshold, session->settings.UnsureBand, false, reading.FitFailed()});
  // The result is the only thing on stdout; all status goes to the logs or stderr.
  std::cout << FormatFormResult(result) << "\n";
  return 0;
}

}  // namespace markwise::cli
