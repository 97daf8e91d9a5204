/*
 * Keeps the contents of the windowless list, combo box and status bar in vectors and maps. List
 * positions are 1-based while items_ is 0-based, so each position is shifted by one when used as
 * an index. Keys are found by linear search. A missing key, position or column gives empty text, 0
 * or false, or leaves the list unchanged, rather than failing.
 */
#include "cli/memory_controls.h"

#include <algorithm>

namespace markwise::cli {

bool MemoryKeyedList::AddItem(int position, std::string_view key, std::string_view text) {
  // Keys stay unique: adding a key already present changes nothing and returns false.
  if (Find(key) != nullptr) return false;
  // Out-of-range positions are clamped. With 3 items, position 0 inserts first and position 9
  // appends at position 4.
  const int at = std::clamp(position, 1, ItemCount() + 1);
  items_.insert(items_.begin() + (at - 1),
                MemoryListItem{std::string(key), std::string(text), {}, false});
  return true;
}

void MemoryKeyedList::RemoveItem(std::string_view key) {
  // erase_if removes every item with this key; since AddItem keeps keys unique, that is at most
  // one.
  std::erase_if(items_, [&](const MemoryListItem& item) { return item.key == key; });
}

int MemoryKeyedList::FindItem(std::string_view key) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].key == key) return static_cast<int>(i) + 1;
  }
  // 0 means not found, because positions start at 1.
  return 0;
}

std::string MemoryKeyedList::ItemKey(int position) const {
  return position >= 1 && position <= ItemCount()
             ? items_[static_cast<std::size_t>(position - 1)].key
             : "";
}

std::string MemoryKeyedList::ItemText(int position) const {
  return position >= 1 && position <= ItemCount()
             ? items_[static_cast<std::size_t>(position - 1)].text
             : "";
}

void MemoryKeyedList::SetSubItemText(std::string_view key, int column, std::string_view text) {
  MemoryListItem* item = Find(key);
  // A missing key or a column outside 1..ColumnCount leaves the item unchanged, so a list with no
  // columns accepts no text at all.
  if (item == nullptr || column < 1 || column > ColumnCount()) return;
  // Column 1 is the item's own text; cells hold only columns 2 and up.
  if (column == 1) {
    item->text = text;
  } else {
    item->cells[column] = text;
  }
}

std::string MemoryKeyedList::SubItemText(std::string_view key, int column) const {
  const MemoryListItem* item = Find(key);
  if (item == nullptr) return "";
  if (column == 1) return item->text;
  const auto cell = item->cells.find(column);
  return cell != item->cells.end() ? cell->second : "";
}

void MemoryKeyedList::SetItemChecked(std::string_view key, bool checked) {
  if (MemoryListItem* item = Find(key)) item->checked = checked;
}

bool MemoryKeyedList::ItemChecked(std::string_view key) const {
  const MemoryListItem* item = Find(key);
  return item != nullptr && item->checked;
}

void MemoryKeyedList::RemoveColumn(int column) {
  // A column number outside 1..ColumnCount removes nothing.
  if (column < 1 || column > ColumnCount()) return;
  columns_.erase(columns_.begin() + (column - 1));
  for (MemoryListItem& item : items_) item.cells.erase(column);
}

MemoryListItem* MemoryKeyedList::Find(std::string_view key) {
  for (MemoryListItem& item : items_) {
    if (item.key == key) return &item;
  }
  return nullptr;
}

const MemoryListItem* MemoryKeyedList::Find(std::string_view key) const {
  for (const MemoryListItem& item : items_) {
    if (item.key == key) return &item;
  }
  return nullptr;
}

void MemoryComboBox::Clear() {
  items_.clear();
  // -1 means nothing is selected, which SelectedText reads as empty text.
  selected_ = -1;
}

bool MemoryComboBox::SelectText(std::string_view text) {
  // When texts repeat, the first equal one is selected.
  const auto found = std::find(items_.begin(), items_.end(), text);
  if (found == items_.end()) return false;
  selected_ = static_cast<int>(found - items_.begin());
  return true;
}

std::string MemoryComboBox::SelectedText() const {
  // selected_ is only set from a found index or to -1 together with clearing items_, so a
  // non-negative value always indexes an existing item.
  return selected_ >= 0 ? items_[static_cast<std::size_t>(selected_)] : "";
}

std::string MemoryStatusBar::Panel(const std::string& key) const {
  const auto found = panels_.find(key);
  return found != panels_.end() ? found->second : "";
}

}  // namespace markwise::cli
