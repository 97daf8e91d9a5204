#include "cli/console_screen.h"

#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <string>

namespace markwise::cli {

void ConsoleStatusBar::SetPanelText(std::string_view key, std::string_view text) {
  if (text.empty() || text == lastLine_) return;
  if (key == "Message" && !verbose_) return;
  lastLine_ = text;
  if (key == "Message") {
    std::cerr << text << '\n';
  } else {
    std::cerr << key << ": " << text << '\n';
  }
}

void ConsoleLog::Write(std::string_view message, bool showInStatus) {
  std::cerr << message << '\n';
  status_.Said(message);
  file_.Write(message, showInStatus);
}

PromptAnswer ConsolePrompt::Ask(std::string_view text, std::string_view title,
                                PromptButtons buttons) {
  std::cerr << (title.empty() ? "Markwise" : title) << ": " << text << '\n';
  return buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::No;
}

ConsoleProgressBar::ConsoleProgressBar() : terminal_(::isatty(STDERR_FILENO) != 0) {}

void ConsoleProgressBar::SetMaximum(int maximum) {
  maximum_ = maximum > 0 ? maximum : 1;
}

void ConsoleProgressBar::SetValue(int value) {
  if (!terminal_) return;
  constexpr int kWidth = 30;
  const int filled = value <= 0 ? 0 : std::min(kWidth, value * kWidth / maximum_);
  std::cerr << '\r' << '[' << std::string(static_cast<std::size_t>(filled), '#')
            << std::string(static_cast<std::size_t>(kWidth - filled), ' ') << "] " << value << '/'
            << maximum_ << (value <= 0 ? "\r\033[K" : "") << std::flush;
}

}  // namespace markwise::cli
