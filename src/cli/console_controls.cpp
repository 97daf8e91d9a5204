#include "cli/console_controls.h"

#include <algorithm>

namespace markwise::cli {

void ConsoleToolBar::AddButton(std::string_view key, std::string_view, ButtonStyle style) {
  buttons_.push_back(Button{style == ButtonStyle::Separator ? "" : std::string(key)});
}

std::string ConsoleToolBar::ButtonKey(int position) const {
  if (position < 1 || position > ButtonCount()) return "";
  return buttons_[static_cast<std::size_t>(position - 1)].key;
}

ConsoleToolBar::Button* ConsoleToolBar::Find(std::string_view key) {
  if (key.empty()) return nullptr;
  for (Button& button : buttons_) {
    if (button.key == key) return &button;
  }
  return nullptr;
}

const ConsoleToolBar::Button* ConsoleToolBar::Find(std::string_view key) const {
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

void ConsoleComboBox::Clear() {
  items_.clear();
  selected_.reset();
}

bool ConsoleComboBox::SelectText(std::string_view text) {
  const auto found = std::find(items_.begin(), items_.end(), text);
  if (found == items_.end()) return false;
  selected_ = static_cast<std::size_t>(found - items_.begin());
  return true;
}

std::string ConsoleComboBox::SelectedText() const {
  return selected_ ? items_[*selected_] : std::string();
}

ConsoleKeyedList::ConsoleKeyedList() = default;

void ConsoleKeyedList::Clear() {
  items_.clear();
  selected_.clear();
}

bool ConsoleKeyedList::AddItem(int position, std::string_view key, std::string_view text) {
  if (Find(key) != nullptr) return false;
  position = std::clamp(position, 1, ItemCount() + 1);
  items_.insert(items_.begin() + (position - 1), Item{std::string(key), {std::string(text)}});
  return true;
}

void ConsoleKeyedList::RemoveItem(std::string_view key) {
  std::erase_if(items_, [&](const Item& item) { return item.key == key; });
  if (selected_ == key) selected_.clear();
}

int ConsoleKeyedList::FindItem(std::string_view key) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].key == key) return static_cast<int>(i) + 1;
  }
  return 0;
}

std::string ConsoleKeyedList::ItemKey(int position) const {
  if (position < 1 || position > ItemCount()) return "";
  return items_[static_cast<std::size_t>(position - 1)].key;
}

std::string ConsoleKeyedList::ItemText(int position) const {
  if (position < 1 || position > ItemCount()) return "";
  return items_[static_cast<std::size_t>(position - 1)].cells[0];
}

ConsoleKeyedList::Item* ConsoleKeyedList::Find(std::string_view key) {
  for (Item& item : items_) {
    if (item.key == key) return &item;
  }
  return nullptr;
}

const ConsoleKeyedList::Item* ConsoleKeyedList::Find(std::string_view key) const {
  return const_cast<ConsoleKeyedList*>(this)->Find(key);
}

void ConsoleKeyedList::SetSubItemText(std::string_view key, int column, std::string_view text) {
  Item* item = Find(key);
  if (item == nullptr || column < 1 || column > columns_) return;
  const auto index = static_cast<std::size_t>(column - 1);
  if (item->cells.size() <= index) item->cells.resize(index + 1);
  item->cells[index] = text;
}

std::string ConsoleKeyedList::SubItemText(std::string_view key, int column) const {
  const Item* item = Find(key);
  if (item == nullptr || column < 1) return "";
  const auto index = static_cast<std::size_t>(column - 1);
  return index < item->cells.size() ? item->cells[index] : "";
}

void ConsoleKeyedList::SetItemChecked(std::string_view key, bool checked) {
  if (Item* item = Find(key)) item->checked = checked;
}

bool ConsoleKeyedList::ItemChecked(std::string_view key) const {
  const Item* item = Find(key);
  return item != nullptr && item->checked;
}

void ConsoleKeyedList::SelectItem(std::string_view key) {
  if (Find(key) != nullptr) selected_ = key;
}

void ConsoleKeyedList::RemoveColumn(int column) {
  if (column < 2 || column > columns_) return;  // the first column holds the item texts
  --columns_;
  for (Item& item : items_) {
    const auto index = static_cast<std::size_t>(column - 1);
    if (index < item.cells.size()) item.cells.erase(item.cells.begin() + (column - 1));
  }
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
  if (tool_ == MarkTool::MarkedCircle) ++filled_;
}

// The run fits every page it has shown, drawn or not; only drawn marks are news.
void ConsolePageView::FitTo(FitMode) {
  if (!report_ || marks_ == 0) return;
  status_.Print("Marks drawn: " + std::to_string(filled_) + " filled of " + std::to_string(marks_));
  marks_ = filled_ = 0;
}

ConsoleScreen::ConsoleScreen(ConsoleStatusBar& status, ConsoleProgressBar& progress,
                             ConsolePrompt& prompt, bool reportMarks)
    : view(status, reportMarks), screen{mainToolbar, cfgToolBar, status,     progress, active,
                                        profiles,    thumbnails, reviewList, view,     bubbleList,
                                        dialogs,     prompt,     events} {}

}  // namespace markwise::cli
