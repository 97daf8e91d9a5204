/*
 * Puts the status bar, the logs, message boxes and the progress bar onto stderr. Each printed line
 * goes through ConsoleStatusBar::Print, which takes the progress bar off the terminal's last line
 * and draws it again below the text. The status bar remembers the last line it showed, and
 * ConsoleLog records each log line there, so a panel text that repeats a line just logged is
 * dropped.
 */
#include "cli/console_screen.h"

#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <string>

#include "engine/storage/safe_names.h"

namespace markwise::cli {

void ConsoleStatusBar::SetPanelText(std::string_view key, std::string_view text) {
  // Message texts dropped for want of --verbose return before lastLine_ is updated, so they never
  // suppress a later line.
  if (text.empty() || text == lastLine_) return;
  if (key == "Message" && !verbose_) return;
  lastLine_ = text;
  if (key == "Message") {
    Print(text);
  } else {
    // Other panels print with their key in front, e.g. key "Count" with text "12" prints "Count:
    // 12".
    Print(std::string(key) + ": " + std::string(text));
  }
}

void ConsoleStatusBar::Print(std::string_view line) {
  if (progress_ != nullptr) progress_->Erase();
  std::cerr << EscapedText(line) << '\n';
  if (progress_ != nullptr) progress_->Redraw();
}

void ConsoleLog::Write(std::string_view message, bool showInStatus) {
  status_.Print(message);
  // Marks the line as shown, so a status panel echo of the same text right after it is skipped.
  status_.Said(message);
  file_.Write(message, showInStatus);
}

PromptAnswer ConsolePrompt::Ask(std::string_view text, std::string_view title,
                                PromptButtons buttons) {
  std::cerr << (title.empty() ? "Markwise" : title) << ": " << EscapedText(text) << '\n';
  // An Ok-only box answers Ok; any other button set answers No, so a question is never answered
  // yes without someone there.
  return buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::No;
}

ConsoleProgressBar::ConsoleProgressBar() : terminal_(::isatty(STDERR_FILENO) != 0) {}

void ConsoleProgressBar::SetMaximum(int maximum) {
  // A maximum of zero or less becomes 1, which keeps Redraw from dividing by zero.
  maximum_ = maximum > 0 ? maximum : 1;
}

void ConsoleProgressBar::SetValue(int value) {
  // Erase runs before value_ changes, because it checks the old value to know whether a bar is on
  // the line.
  if (value <= 0) {
    Erase();
    value_ = value;
    return;
  }
  value_ = value;
  Redraw();
}

void ConsoleProgressBar::Erase() {
  if (terminal_ && value_ > 0) std::cerr << "\r\033[K" << std::flush;
}

// Nothing is drawn before the first page is done, so a run that is refused
// or finds nothing leaves no bar behind.
void ConsoleProgressBar::Redraw() {
  if (!terminal_ || value_ <= 0) return;
  constexpr int kWidth = 30;
  // 12 of 200 fills 12 * 30 / 200 = 1 cell; min caps a value over the maximum at the full 30
  // cells.
  const int filled = std::min(kWidth, value_ * kWidth / maximum_);
  std::cerr << '\r' << '[' << std::string(static_cast<std::size_t>(filled), '#')
            << std::string(static_cast<std::size_t>(kWidth - filled), ' ') << "] " << value_ << '/'
            << maximum_ << std::flush;
}

}  // namespace markwise::cli
