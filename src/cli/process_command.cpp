#include <malloc.h>
#include <signal.h>

#include <iostream>
#include <optional>

#include "app/profile_store.h"
#include "cli/cli_session.h"
#include "cli/commands.h"
#include "cli/console_run.h"
#include "engine/analysis/ink_threshold.h"
#include "engine/pipeline/process_run.h"
#include "engine/storage/folder_lock.h"

namespace markwise::cli {

namespace {

constexpr std::string_view kProcessHelp =
    "Usage: markwise-cli process --workdir DIR [--single] [--fill-threshold N]\n"
    "                            [--threshold auto|N] [--display]\n"
    "\n"
    "Works through DIR/ProcessIn as the \"Process\" button does: each page is loaded,\n"
    "classified against the active profiles in DIR/Profiles, its marks are read and\n"
    "its result file written to DIR/ProcessOut, and the page is moved there, whether\n"
    "it was classified or not. The process log is written to DIR/Log. On a terminal,\n"
    "stderr shows one progress line (pages done, pages per second, time left) and,\n"
    "above it, the pages that need attention: refused, unclassified or not moved.\n"
    "With --verbose, or when stderr is not a terminal, every process-log line is\n"
    "printed instead, once each.\n"
    "\n"
    "Ctrl-C stops the run after the page it is working on (a second Ctrl-C ends the\n"
    "program at once).\n"
    "\n"
    "  --workdir DIR         the working folder (default: the stored one)\n"
    "  --single              process the first page only\n"
    "  --fill-threshold N    percentage of ink at which a bubble counts as filled (1-100;\n"
    "                        default: the stored setting)\n"
    "  --threshold auto|N    how grey and colour pages become ink: against the paper\n"
    "                        around each pixel, or below grey level N (1-254) (default:\n"
    "                        the stored setting)\n"
    "  --display             say for each page read how many of its marks are filled\n"
    "  --verbose             print every process-log line\n"
    "\n"
    "The stored ProcessSingle and DisplayDuringProcess settings are not used: the\n"
    "options alone decide.\n"
    "\n"
    "Exit status: 0 the run ended normally, 1 refused (no profiles, none active) or\n"
    "no working folder, 2 misuse, 3 interrupted.\n";

constexpr int kInterrupted = 3;

extern "C" void OnInterrupt(int) {
  RequestConsoleStop();
}

// The first Ctrl-C asks the run to stop between pages; the handler then goes,
// so a second one ends the program as usual.
class InterruptAsStop {
 public:
  InterruptAsStop() {
    ResetConsoleStop();
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = static_cast<int>(SA_RESETHAND | SA_RESTART);
    sigaction(SIGINT, &action, &previous_);
  }
  InterruptAsStop(const InterruptAsStop&) = delete;
  InterruptAsStop& operator=(const InterruptAsStop&) = delete;
  ~InterruptAsStop() { sigaction(SIGINT, &previous_, nullptr); }

 private:
  struct sigaction previous_ {};
};

// Every page allocates and frees buffers of the page's size (1 MB for a letter
// page at 300 dpi in one bit, 25 MB in colour). Left to glibc's sliding mmap
// threshold, each would be mapped afresh, and zeroed by the kernel, for every
// page; kept in the heap, the memory of one page serves the next. The heap
// holds no more than the largest page needed anyway.
void KeepPageBuffersInTheHeap() {
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
}

int ExitStatusOf(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::Finished:
      return 0;
    case RunOutcome::Interrupted:
      return kInterrupted;
    case RunOutcome::NotStarted:
      break;
  }
  return 1;
}

}  // namespace

int ProcessCommand(const std::vector<std::string>& words, SettingsStore& settings) {
  std::string error;
  const auto args = CommandArgs::Parse(words, {"workdir", "fill-threshold", "threshold"},
                                       {"help", "single", "display", "verbose"}, error);
  if (!args) {
    std::cerr << "markwise-cli process: " << error << "\n";
    return 2;
  }
  if (args->Has("help")) {
    std::cout << kProcessHelp;
    return 0;
  }
  if (!args->Positionals().empty()) {
    std::cerr << "markwise-cli process: takes no PAGE; it works through ProcessIn (see --help)\n";
    return 2;
  }
  std::optional<int> threshold;
  if (auto text = args->Value("fill-threshold")) {
    threshold = ParseBoundedInt(*text, 1, 100);
    if (!threshold) {
      std::cerr << "markwise-cli process: --fill-threshold takes a whole number from 1 to 100\n";
      return 2;
    }
  }
  std::optional<InkThreshold> inkThreshold;
  if (auto text = args->Value("threshold")) {
    inkThreshold = ParseInkThreshold(*text);
    if (!inkThreshold) {
      std::cerr << "markwise-cli process: --threshold takes auto or a whole number from 1 to 254\n";
      return 2;
    }
  }
  KeepPageBuffersInTheHeap();
  auto session = OpenSession(*args, settings, FolderUse::MakeMissing, error);
  if (!session) {
    std::cerr << "markwise-cli process: " << error << "\n";
    return 1;
  }
  // Another run, or the window, writing the same folder would read pages
  // twice and undo each other's moves.
  const Expected<FolderLock> held = FolderLock::Take(session->settings.WorkDir, "markwise-cli");
  if (!held) {
    std::cerr << "markwise-cli process: " << held.error() << "\n";
    return 1;
  }
  if (threshold) session->settings.FillThreshold = static_cast<std::int16_t>(*threshold);
  if (inkThreshold) session->settings.Threshold = *inkThreshold;
  const bool everyLine = args->Has("verbose") || !StderrIsTerminal();
  ConsoleRun observer(everyLine, args->Has("display"));
  // The profile counts are a status text of the window's, not a log line.
  NullStatusBar noPanels;
  ProfileLoadLog profileLog(*session->profileFile, observer);
  const ProfileSet profiles = LoadAllProfiles(session->folders.Profiles, profileLog, noPanels);
  if (profiles.profiles.empty() || profiles.ActiveProfileCount <= 0) {
    std::cerr << "markwise-cli process: "
              << (profiles.profiles.empty() ? "No Profiles to match images against!"
                                            : "None of your Profiles are active!")
              << "\n";
    return 1;
  }
  RunOptions options;
  options.fillThreshold = session->settings.FillThreshold;
  options.unsureBand = session->settings.UnsureBand;
  options.threshold = session->settings.Threshold;
  options.single = args->Has("single");
  RunLog log(*session->processFile, observer);
  const InterruptAsStop interrupts;
  const RunSummary summary = ProcessRun(session->folders, profiles, options, log, observer);
  return ExitStatusOf(summary.outcome);
}

}  // namespace markwise::cli
