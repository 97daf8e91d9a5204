/*
 * Keeps in memory what the app's combo box and keyed list would show, so the review list fill can
 * run without a screen. The combo box holds its items and a selected index, -1 meaning none. The
 * keyed list holds items in position order, each with a unique key, its column texts and a tick,
 * plus the selected key. Positions are 1-based as in the real list, with 0 meaning not found. Only
 * AddItem sets misused, when a position falls outside 1 to ItemCount()+1.
 */
#include "inputs/review_list_stand_ins.h"

#include <algorithm>
#include <cstddef>

namespace markwise::fuzz {

void StandInComboBox::Clear() {
  items_.clear();
  // Clearing drops the selection too, so SelectedText gives an empty string until a SelectText
  // succeeds.
  selected_ = -1;
}

void StandInComboBox::AddItem(std::string_view text) {
  items_.emplace_back(text);
}

int StandInComboBox::Count() const {
  return static_cast<int>(items_.size());
}

// With duplicate texts the first match is selected; a text not in the list leaves the earlier
// selection in place.
bool StandInComboBox::SelectText(std::string_view text) {
  const auto found = std::find(items_.begin(), items_.end(), text);
  if (found == items_.end()) return false;
  selected_ = static_cast<int>(found - items_.begin());
  return true;
}

std::string StandInComboBox::SelectedText() const {
  return selected_ >= 0 ? items_[static_cast<std::size_t>(selected_)] : "";
}

void StandInKeyedList::Clear() {
  items_.clear();
  selected_.clear();
}

bool StandInKeyedList::AddItem(int position, std::string_view key, std::string_view text) {
  // Position ItemCount()+1 appends. For example, with 2 items position 3 is accepted and position
  // 4 sets misused.
  if (position < 1 || position > ItemCount() + 1) {
    misused = true;
    return false;
  }
  // A duplicate key is refused without setting misused, so keys stay unique and Find can stop at
  // the first match.
  if (Find(key) != nullptr) return false;
  items_.insert(items_.begin() + (position - 1), Item{std::string(key), {std::string(text)}});
  return true;
}

void StandInKeyedList::RemoveItem(std::string_view key) {
  // Removing a key not in the list does nothing; the selection is cleared only when it was that
  // key.
  std::erase_if(items_, [&](const Item& item) { return item.key == key; });
  if (selected_ == key) selected_.clear();
}

int StandInKeyedList::ItemCount() const {
  return static_cast<int>(items_.size());
}

int StandInKeyedList::FindItem(std::string_view key) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].key == key) return static_cast<int>(i) + 1;
  }
  return 0;
}

std::string StandInKeyedList::ItemKey(int position) const {
  // Out-of-range positions give an empty key without setting misused.
  if (position < 1 || position > ItemCount()) return "";
  return items_[static_cast<std::size_t>(position - 1)].key;
}

std::string StandInKeyedList::ItemText(int position) const {
  if (position < 1 || position > ItemCount()) return "";
  return items_[static_cast<std::size_t>(position - 1)].columns.front();
}

void StandInKeyedList::SetSubItemText(std::string_view key, int column, std::string_view text) {
  Item* item = Find(key);
  // Columns beyond ColumnCount() (3) are dropped, and an item's columns grow on demand. Setting
  // column 3 on a fresh item resizes its columns to 3, leaving column 2 empty.
  if (item == nullptr || column < 1 || column > ColumnCount()) return;
  const auto index = static_cast<std::size_t>(column - 1);
  if (item->columns.size() <= index) item->columns.resize(index + 1);
  item->columns[index] = text;
}

std::string StandInKeyedList::SubItemText(std::string_view key, int column) const {
  const Item* item = Find(key);
  // There is no upper column check here: a column never set reads as empty.
  if (item == nullptr || column < 1) return "";
  const auto index = static_cast<std::size_t>(column - 1);
  return index < item->columns.size() ? item->columns[index] : "";
}

void StandInKeyedList::SetItemChecked(std::string_view key, bool checked) {
  if (Item* item = Find(key)) item->checked = checked;
}

bool StandInKeyedList::ItemChecked(std::string_view key) const {
  const Item* item = Find(key);
  return item != nullptr && item->checked;
}

void StandInKeyedList::SelectItem(std::string_view key) {
  // An unknown key leaves the selection unchanged.
  if (Find(key) != nullptr) selected_ = key;
}

StandInKeyedList::Item* StandInKeyedList::Find(std::string_view key) {
  for (Item& item : items_) {
    if (item.key == key) return &item;
  }
  return nullptr;
}

const StandInKeyedList::Item* StandInKeyedList::Find(std::string_view key) const {
  for (const Item& item : items_) {
    if (item.key == key) return &item;
  }
  return nullptr;
}

}  // namespace markwise::fuzz
