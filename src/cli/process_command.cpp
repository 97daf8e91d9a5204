#include <malloc.h>
#include <signal.h>

#include <atomic>
#include <iostream>

#include "app/main_window.h"
#include "app/process_run.h"
#include "app/profile_store.h"
#include "cli/cli_session.h"
#include "cli/commands.h"
#include "cli/console_controls.h"

namespace markwise::cli {

namespace {

constexpr std::string_view kProcessHelp =
    "Usage: markwise-cli process --workdir DIR [--single] [--fill-threshold N] [--display]\n"
    "\n"
    "Works through DIR/ProcessIn as the \"Process\" button does: each page is loaded,\n"
    "classified against the active profiles in DIR/Profiles, its marks are read and\n"
    "its result file written to DIR/ProcessOut, and the page is moved there, whether\n"
    "it was classified or not. Progress and the process log's lines go to stderr;\n"
    "the log is also written to DIR/Log.\n"
    "\n"
    "Ctrl-C stops the run after the page it is working on (a second Ctrl-C ends the\n"
    "program at once).\n"
    "\n"
    "  --workdir DIR         the working folder (default: the stored one)\n"
    "  --single              process the first page only\n"
    "  --fill-threshold N    percentage of ink at which a bubble counts as filled (1-100;\n"
    "                        default: the stored setting)\n"
    "  --display             take the way of a run that shows each page, and say how\n"
    "                        many marks it would draw\n"
    "  --verbose             also show every status text while profiles are loaded\n"
    "\n"
    "The stored ProcessSingle and DisplayDuringProcess settings are not used: the\n"
    "options alone decide.\n"
    "\n"
    "Exit status: 0 the run ended normally, 1 refused (no profiles, none active) or\n"
    "no working folder, 2 misuse, 3 interrupted.\n";

constexpr int kInterrupted = 3;

static_assert(std::atomic<bool>::is_always_lock_free, "the interrupt handler sets StopRequested");

extern "C" void OnInterrupt(int) {
  StopRequested = true;
}

// The first Ctrl-C asks the run to stop between pages; the handler then goes,
// so a second one ends the program as usual.
class InterruptAsStop {
 public:
  InterruptAsStop() {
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

int ProcessCommand(const std::vector<std::string>& words) {
  std::string error;
  const auto args = CommandArgs::Parse(words, {"workdir", "fill-threshold"},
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
  KeepPageBuffersInTheHeap();
  auto session = OpenSession(*args, error);
  if (!session) {
    std::cerr << "markwise-cli process: " << error << "\n";
    return 1;
  }
  AppSettings& settings = session->settings;
  if (threshold) settings.FillThreshold = static_cast<std::int16_t>(*threshold);
  settings.ProcessSingle = args->Has("single");
  settings.DisplayDuringProcess = args->Has("display");

  ConsoleScreen console(session->status, session->progress, session->prompt,
                        settings.DisplayDuringProcess);
  MainWindow window(console.screen, settings, session->clock);
  window.toolBars.CreateToolbarButtons();
  window.profiles = LoadAllProfiles(window.folders.Profiles, window.profileLog, session->status);
  window.state.ProfileCount = window.profiles.ProfileCount;
  window.state.ActiveProfileCount = window.profiles.ActiveProfileCount;

  // The run reports through the status bar: its log lines are the output.
  session->status.SetVerbose(true);
  const InterruptAsStop interrupts;
  // Nothing is open for editing here, so no save is ever asked for.
  const RunSummary summary = RunProcess(window, ProcessRunHooks{});
  return ExitStatusOf(summary.outcome);
}

}  // namespace markwise::cli
