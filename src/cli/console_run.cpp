/*
 * Reports a process run on stderr. ConsoleRun receives the pipeline's observer calls. It either
 * keeps one redrawn progress line with only the notable page lines above it, or, in every-line
 * mode, leaves the printing to the logs. RunLog and ProfileLoadLog write each line to the daily
 * file and choose which lines also go through ConsoleRun::Print, which erases the progress line
 * first and draws it again afterwards. A process-wide atomic flag carries a stop request from the
 * interrupt handler into StopRequested; it stays set until ResetConsoleStop.
 */
#include "cli/console_run.h"

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "engine/pipeline/process_run.h"
#include "engine/storage/safe_names.h"

namespace markwise::cli {

namespace {

std::atomic<bool> stopAsked{false};
// An interrupt handler may only touch lock-free atomics, so the build fails on a platform where
// this flag would need a lock.
static_assert(std::atomic<bool>::is_always_lock_free, "an interrupt handler sets it");

// Rounds to whole seconds and prints m:ss, or h:mm:ss from one hour on: 59.6 gives "1:00" and 3725
// gives "1:02:05".
std::string Duration(double seconds) {
  const auto whole = static_cast<long>(std::lround(seconds));
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  }
  return text;
}

}  // namespace

bool StderrIsTerminal() {
  return ::isatty(STDERR_FILENO) != 0;
}

void RequestConsoleStop() {
  stopAsked = true;
}

void ResetConsoleStop() {
  stopAsked = false;
}

ConsoleRun::ConsoleRun(bool everyLine, bool reportMarks)
    : everyLine_(everyLine), reportMarks_(reportMarks), start_(std::chrono::steady_clock::now()) {}

void ConsoleRun::Print(std::string_view line) {
  EraseProgress();
  std::cerr << EscapedText(line) << '\n';
  DrawProgress();
}

void ConsoleRun::RunStarted(int total) {
  total_ = total;
  // The clock restarts here so that time spent between construction and the start of the run does
  // not lower the rate.
  start_ = std::chrono::steady_clock::now();
}

void ConsoleRun::PageRefused(const std::string& page, const PageError& why) {
  // In every-line mode RunLog already prints the log's lines, so nothing is printed here, to avoid
  // the same line twice.
  if (!everyLine_) Print(why.LogLine(page));
}

void ConsoleRun::PageRead(const Page& page, const PageReading& reading, const Profile* profile) {
  if (profile == nullptr) {
    // When no profile matched the page, only the classification's verdict is shown and no marks
    // are counted.
    if (!everyLine_) Print(reading.classification.verdict);
    return;
  }
  if (!everyLine_) {
    for (const std::string& note : reading.notes) Print(note);
  }
  // The mark count is printed in both modes when asked for. A page with 12 marks, 5 of them
  // checked, prints "NAME: 5 of 12 marks filled".
  if (!reportMarks_) return;
  int filled = 0;
  for (const ReadMark& mark : reading.marks) filled += mark.Checked ? 1 : 0;
  Print(page.name + ": " + std::to_string(filled) + " of " + std::to_string(reading.marks.size()) +
        " marks filled");
}

void ConsoleRun::PageLeft(const std::string&, const std::string& why) {
  if (!everyLine_) Print(why);
}

void ConsoleRun::Progress(int done, int total) {
  done_ = done;
  total_ = total;
  DrawProgress();
}

bool ConsoleRun::StopRequested() {
  return stopAsked;
}

void ConsoleRun::RunEnded(const RunSummary& summary) {
  EraseProgress();
  // drawn_ and done_ are cleared so that a later run on this object starts with no line drawn and
  // draws none before its first page.
  drawn_ = false;
  done_ = 0;
  if (everyLine_) return;  // the log's own lines said it
  if (summary.outcome == RunOutcome::Interrupted) std::cerr << "Processing interrupted by user\n";
  std::cerr << "Processed " << ElapsedText(summary.filesDone, summary.seconds) << '\n';
}

// "12/200 pages, 35.2 pages/s, 0:05 left"; nothing before the first page is
// done, so a run that finds nothing leaves no line behind.
void ConsoleRun::DrawProgress() {
  if (everyLine_ || done_ <= 0) return;
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  // A zero elapsed time gives rate 0 rather than a division by zero. For example, 12 pages in 0.34
  // s is 35.3 pages/s; with 200 in total, 188 / 35.3 ≈ 5.3 s shows as "0:05 left".
  const double rate = elapsed > 0 ? done_ / elapsed : 0;
  char text[96];
  std::snprintf(text, sizeof text, "%d/%d pages, %.1f pages/s", done_, total_, rate);
  std::string line = text;
  // No time left is shown while the rate is zero, or once done has reached the total.
  if (rate > 0 && total_ > done_) line += ", " + Duration((total_ - done_) / rate) + " left";
  // The carriage return goes back to the line's start and ESC[K clears the rest, so a shorter line
  // leaves no old characters; with no newline, the next draw overwrites it.
  std::cerr << '\r' << line << "\033[K" << std::flush;
  drawn_ = true;
}

void ConsoleRun::EraseProgress() {
  if (drawn_) std::cerr << "\r\033[K" << std::flush;
  drawn_ = false;
}

void RunLog::Write(std::string_view message, bool) {
  // The caller's showInStatus is dropped: the file is always written with false, and stderr is
  // reached only through Print.
  if (console_.EveryLine()) console_.Print(message);
  file_.Write(message, false);
}

void ProfileLoadLog::Write(std::string_view message, bool) {
  // "Profile not loaded: ..." and its kin; the loaded ones and the count are
  // no news on a terminal.
  if (console_.EveryLine() || message.starts_with("Profile ")) console_.Print(message);
  file_.Write(message, false);
}

}  // namespace markwise::cli
