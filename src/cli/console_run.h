#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "engine/pipeline/run_observer.h"
#include "engine/storage/activity_log.h"
#include "engine/storage/log_sink.h"

namespace markwise::cli {

// True when stderr is a terminal, where a progress line can be redrawn.
bool StderrIsTerminal();

// A process run on stderr. On a terminal: one progress line, redrawn after
// every page, and above it only what needs the operator's attention (a page
// refused, unclassified or left in ProcessIn) and the run's end. With
// `everyLine` (--verbose, or stderr not a terminal): every process-log line
// once, and no progress line.
class ConsoleRun final : public RunObserver {
 public:
  ConsoleRun(bool everyLine, bool reportMarks);

  bool EveryLine() const { return everyLine_; }
  // One line above the progress line.
  void Print(std::string_view line);

  void RunStarted(int total) override;
  void PageRefused(const std::string& page, const PageError& why) override;
  void PageRead(const Page& page, const PageReading& reading, const Profile* profile) override;
  void PageLeft(const std::string& page, const std::string& why) override;
  void Progress(int done, int total) override;
  bool StopRequested() override;
  void RunEnded(const RunSummary& summary) override;

 private:
  void DrawProgress();
  void EraseProgress();

  bool everyLine_;
  bool reportMarks_;
  bool drawn_ = false;
  int done_ = 0;
  int total_ = 0;
  std::chrono::steady_clock::time_point start_;
};

// The process log of a console run: every line to the daily file, and to
// stderr when the run prints every line.
class RunLog final : public LogSink {
 public:
  RunLog(ActivityLog& file, ConsoleRun& console) : file_(file), console_(console) {}
  void Write(std::string_view message, bool showInStatus) override;

 private:
  ActivityLog& file_;
  ConsoleRun& console_;
};

// The profile log while a run loads its profiles: every line to the daily
// file; on stderr every line with `everyLine`, else only the profiles that
// could not be used.
class ProfileLoadLog final : public LogSink {
 public:
  ProfileLoadLog(ActivityLog& file, ConsoleRun& console) : file_(file), console_(console) {}
  void Write(std::string_view message, bool showInStatus) override;

 private:
  ActivityLog& file_;
  ConsoleRun& console_;
};

// Set from the interrupt handler; the run stops after the page at hand.
void RequestConsoleStop();
void ResetConsoleStop();

}  // namespace markwise::cli
