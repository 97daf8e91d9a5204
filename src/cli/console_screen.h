#pragma once

#include <string>

#include "engine/pipeline/operator_feedback.h"
#include "engine/storage/activity_log.h"
#include "engine/storage/log_sink.h"

namespace markwise::cli {

class ConsoleProgressBar;

// The status bar on a terminal: panel texts go to stderr. The "Message" panel
// mostly repeats log lines or shows step-by-step progress, so it is printed
// only when asked for (--verbose), and never twice in a row.
class ConsoleStatusBar final : public StatusBar {
 public:
  explicit ConsoleStatusBar(bool verbose = false) : verbose_(verbose) {}
  void SetPanelText(std::string_view key, std::string_view text) override;
  void Said(std::string_view line) { lastLine_ = line; }
  void SetVerbose(bool verbose) { verbose_ = verbose; }
  // One line on stderr, with the progress bar, when one is drawn, taken off
  // the terminal's last line first and drawn again below it.
  void Print(std::string_view line);
  void KeepBelow(ConsoleProgressBar* progress) { progress_ = progress; }

 private:
  bool verbose_;
  std::string lastLine_;
  ConsoleProgressBar* progress_ = nullptr;
};

// A log that writes its daily file and shows every line on stderr.
class ConsoleLog final : public LogSink {
 public:
  ConsoleLog(ActivityLog& file, ConsoleStatusBar& status) : file_(file), status_(status) {}
  void Write(std::string_view message, bool showInStatus) override;

 private:
  ActivityLog& file_;
  ConsoleStatusBar& status_;
};

// Message boxes on a terminal: the text goes to stderr and the answer is the
// safe one (OK, or No), since nobody is there to click.
class ConsolePrompt final : public Prompt {
 public:
  PromptAnswer Ask(std::string_view text, std::string_view title, PromptButtons buttons) override;
};

// A progress bar drawn on stderr when it is a terminal; silent otherwise.
class ConsoleProgressBar final : public ProgressBar {
 public:
  ConsoleProgressBar();
  void SetMaximum(int maximum) override;
  void SetValue(int value) override;
  // Off the terminal's last line and back, around a line printed above it.
  void Erase();
  void Redraw();

 private:
  bool terminal_;
  int maximum_ = 100;
  int value_ = 0;
};

}  // namespace markwise::cli
