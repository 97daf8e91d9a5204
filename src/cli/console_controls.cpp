#include "cli/console_controls.h"

#include <algorithm>

namespace markwise::cli {

void ConsoleToolBar::AddButton(std::string_view key, std::string_view, ButtonStyle style) {
  // A separator is stored with an empty key: it holds a position for ButtonKey, but Find never
  // returns it because Find refuses the empty key.
  buttons_.push_back(Button{style == ButtonStyle::Separator ? "" : std::string(key)});
}

std::string ConsoleToolBar::ButtonKey(int position) const {
  // Positions count from 1; with three buttons, 0 and 4 give "" and 3 gives the last one.
  if (position < 1 || position > ButtonCount()) return "";
  return buttons_[static_cast<std::size_t>(position - 1)].key;
}

ConsoleToolBar::Button* ConsoleToolBar::Find(std::string_view key) {
  // Without this, an empty key would match the first separator.
  if (key.empty()) return nullptr;
  for (Button& button : buttons_) {
    if (button.key == key) return &button;
  }
  return nullptr;
}

const ConsoleToolBar::Button* ConsoleToolBar::Find(std::string_view key) const {
  // The const overload reuses the non-const search, which only reads, so casting away const
  // changes nothing.
  return const_cast<ConsoleToolBar*>(this)->Find(key);
}

bool ConsoleToolBar::ButtonEnabled(std::string_view key) const {
  const Button* button = Find(key);
  return button != nullptr && button->enabled;
}
void ConsoleToolBar::SetButtonEnabled(std::string_view key, bool enabled) {
  if (Button* button = Find(key)) button->enabled = enabled;
}
bool ConsoleToolBar::ButtonVisible(std::string_view key) const {
  const Button* button = Find(key);
  return button != nullptr && button->visible;
}
void ConsoleToolBar::SetButtonVisible(std::string_view key, bool visible) {
  if (Button* button = Find(key)) button->visible = visible;
}
bool ConsoleToolBar::ButtonPressed(std::string_view key) const {
  const Button* button = Find(key);
  return button != nullptr && button->pressed;
}
void ConsoleToolBar::SetButtonPressed(std::string_view key, bool pressed) {
  if (Button* button = Find(key)) button->pressed = pressed;
}

void ConsolePageView::ShowFile(std::string_view path) {
  shown_ = path;
  marks_ = filled_ = 0;
}

void ConsolePageView::ClearView() {
  shown_.clear();
  marks_ = filled_ = 0;
}

void ConsolePageView::DrawMark(int, int, int, int) {
  ++marks_;
  // Only marks drawn with the MarkedCircle tool count as filled. Three marks, one of them with
  // MarkedCircle, report "1 filled of 3".
  if (tool_ == MarkTool::MarkedCircle) ++filled_;
}

// The run fits every page it has shown, drawn or not; only drawn marks are news.
void ConsolePageView::FitTo(FitMode) {
  // With reporting off, or with no marks, nothing is printed and the counts stay. After a report
  // they reset, so fitting the same page again stays silent.
  if (!report_ || marks_ == 0) return;
  status_.Print("Marks drawn: " + std::to_string(filled_) + " filled of " + std::to_string(marks_));
  marks_ = filled_ = 0;
}

// Members are built in declaration order and screen is declared last, so every control its
// initializer refers to already exists. view needs the status bar and the reporting switch.
ConsoleScreen::ConsoleScreen(ConsoleStatusBar& status, ConsoleProgressBar& progress,
                             ConsolePrompt& prompt, bool reportMarks)
    : view(status, reportMarks), screen{mainToolbar, cfgToolBar, status,     progress, active,
                                        profiles,    thumbnails, reviewList, view,     bubbleList,
                                        dialogs,     prompt,     events} {}

}  // namespace markwise::cli
