/*
 * Stands in for a keyed list view. Items live in a vector and are addressed by unique key or by
 * 1-based position. Column 1 is each item's text and columns 2 and up come from subItems, so
 * CellOf reads both through one rule. The current selection is selectedKey, with selectedKeys
 * holding the whole selection, and every call that removes items keeps both in step. MarkedEntries
 * reads a bubble list's value column through the list's own interface.
 */
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/fakes/transcript.h"
#include "app/keyed_list.h"

namespace markwise::fakes {

// Any value other than Automatic prints as Manual.
inline std::string Str(LabelEditing mode) {
  return mode == LabelEditing::Automatic ? "Automatic" : "Manual";
}

// One row of the list; checked and hidden default to off for every new item.
struct FakeListItem {
  std::string key;
  std::string text;
  std::vector<std::string> subItems;  // columns 2, 3, ...
  bool checked = false;
  bool hidden = false;
};

struct FakeColumn {
  std::string header;
  int width = 0;
  bool operator==(const FakeColumn&) const = default;
};

// A list view. An item position outside 1 to ItemCount() + 1 fails the test;
// sub-items of columns the list does not have are dropped, as the interface says.
class FakeKeyedList final : public KeyedList, public Recorder {
 public:
  explicit FakeKeyedList(std::string name = "KeyedList") : Recorder(std::move(name)) {}
  FakeKeyedList(Transcript& shared, std::string name) : Recorder(std::move(name), shared) {}

  std::vector<FakeListItem> items;
  // Set only through AddColumn and RemoveColumn by the calls shown; SetSubItemText ignores columns
  // beyond its count.
  std::vector<FakeColumn> columns;
  std::string selectedKey;
  std::vector<std::string> selectedKeys;  // all the selected items, the current first
  int sortColumn = 0;
  bool sortAscending = true;
  std::string lastEnsuredVisible;
  LabelEditing labelEditing = LabelEditing::Automatic;
  std::string toolTip;
  int width = 2040;
  bool visible = true;

  // Every key in list order, hidden items included.
  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    for (const FakeListItem& item : items) keys.push_back(item.key);
    return keys;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const FakeListItem& item : items) texts.push_back(item.text);
    return texts;
  }
  // The keys of the items shown, top to bottom.
  std::vector<std::string> ShownKeys() const {
    std::vector<std::string> keys;
    for (const FakeListItem& item : items) {
      // Hidden items are skipped here, unlike in Keys and Texts.
      if (!item.hidden) keys.push_back(item.key);
    }
    return keys;
  }
  // The texts of one column, top to bottom (column 1: the items' texts).
  std::vector<std::string> ColumnTexts(int column) const {
    std::vector<std::string> texts;
    for (const FakeListItem& item : items) texts.push_back(CellOf(item, column));
    return texts;
  }
  // Returns the first item with the key; AddItem refuses duplicates, so there is at most one.
  const FakeListItem* Find(std::string_view key) const {
    for (const FakeListItem& item : items) {
      if (item.key == key) return &item;
    }
    return nullptr;
  }

  // Columns are kept; only the items and the selection go.
  void Clear() override {
    Record("Clear");
    items.clear();
    selectedKey.clear();
    selectedKeys.clear();
  }
  bool AddItem(int position, std::string_view key, std::string_view text) override {
    Record("AddItem(" + std::to_string(position) + ", " + std::string(key) + ", " +
           std::string(text) + ")");
    // The call is recorded before this check, so a bad position still appears in the transcript.
    // The test is failed but the item is appended, so the test can go on. With 2 items, position 3
    // appends and position 1 inserts at the front.
    if (position < 1 || position > ItemCount() + 1) {
      ADD_FAILURE() << name() << ": item position " << position << " outside 1.."
                    << ItemCount() + 1;
      position = ItemCount() + 1;
    }
    // A duplicate key adds nothing and returns false, even after a bad position has already failed
    // the test.
    if (Find(key) != nullptr) return false;
    items.insert(items.begin() + (position - 1),
                 FakeListItem{std::string(key), std::string(text), {}, false, false});
    return true;
  }
  void RemoveItem(std::string_view key) override {
    Record("RemoveItem(" + std::string(key) + ")");
    // Removing a key that is absent changes nothing, but the call is still recorded.
    std::erase_if(items, [&](const FakeListItem& item) { return item.key == key; });
    if (selectedKey == key) selectedKey.clear();
    std::erase(selectedKeys, std::string(key));
  }
  int ItemCount() const override { return static_cast<int>(items.size()); }
  // Returns the 1-based position, or 0 when the key is absent.
  int FindItem(std::string_view key) const override {
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].key == key) return static_cast<int>(i) + 1;
    }
    return 0;
  }
  // A position outside 1 to ItemCount gives an empty string.
  std::string ItemKey(int position) const override {
    const FakeListItem* item = At(position);
    return item != nullptr ? item->key : "";
  }
  std::string ItemText(int position) const override {
    const FakeListItem* item = At(position);
    return item != nullptr ? item->text : "";
  }
  void SetSubItemText(std::string_view key, int column, std::string_view text) override {
    Record("[" + std::string(key) + "].Column(" + std::to_string(column) +
           ")=" + std::string(text));
    FakeListItem* item = Mutable(key);
    // Columns must exist before their cells can be written; a missing key or column is recorded
    // but ignored.
    if (item == nullptr || column < 1 || column > ColumnCount()) return;
    if (column == 1) {
      item->text = text;
      return;
    }
    // Column 3 maps to subItems[1]; resizing pads the skipped columns with empty strings.
    const auto index = static_cast<std::size_t>(column - 2);
    if (item->subItems.size() <= index) item->subItems.resize(index + 1);
    item->subItems[index] = text;
  }
  std::string SubItemText(std::string_view key, int column) const override {
    const FakeListItem* item = Find(key);
    // A missing key gives an empty string, as does a column the item has no text for.
    return item != nullptr ? CellOf(*item, column) : "";
  }
  void SetItemChecked(std::string_view key, bool checked) override {
    Record("[" + std::string(key) + "].Checked=" + Str(checked));
    // The change is recorded even when the key does not exist.
    if (FakeListItem* item = Mutable(key)) item->checked = checked;
  }
  bool ItemChecked(std::string_view key) const override {
    const FakeListItem* item = Find(key);
    return item != nullptr && item->checked;
  }
  void SelectItem(std::string_view key) override {
    Record("SelectItem(" + std::string(key) + ")");
    // An unknown key leaves the earlier selection in place.
    if (Find(key) == nullptr) return;
    selectedKey = key;
    selectedKeys = {selectedKey};
  }
  // Unknown keys are dropped, and the first key that remains becomes the current one; if none
  // remain, nothing is selected.
  void SelectItems(const std::vector<std::string>& keys) override {
    std::string joined;
    for (const std::string& key : keys) joined += (joined.empty() ? "" : ", ") + key;
    Record("SelectItems(" + joined + ")");
    selectedKeys.clear();
    for (const std::string& key : keys) {
      if (Find(key) != nullptr) selectedKeys.push_back(key);
    }
    selectedKey = selectedKeys.empty() ? "" : selectedKeys.front();
  }
  void SetItemHidden(std::string_view key, bool hidden) override {
    // Not recorded, unlike the other setters.
    if (FakeListItem* item = Mutable(key)) item->hidden = hidden;
  }
  bool ItemHidden(std::string_view key) const override {
    const FakeListItem* item = Find(key);
    return item != nullptr && item->hidden;
  }
  void SetSortIndicator(int column, bool ascending) override {
    Record("SortIndicator(" + std::to_string(column) + ", " + Str(ascending) + ")");
    sortColumn = column;
    sortAscending = ascending;
  }
  std::string SelectedKey() const override { return selectedKey; }
  // Keeps only keys that still exist. If none of selectedKeys remain, it falls back to
  // selectedKey, so a selection set only through that field is still reported.
  std::vector<std::string> SelectedKeys() const override {
    std::vector<std::string> keys;
    for (const std::string& key : selectedKeys) {
      if (Find(key) != nullptr) keys.push_back(key);
    }
    if (keys.empty() && !selectedKey.empty()) keys.push_back(selectedKey);
    return keys;
  }
  // There is no check that the key exists.
  void EnsureVisible(std::string_view key) override {
    Record("EnsureVisible(" + std::string(key) + ")");
    lastEnsuredVisible = key;
  }
  void SetLabelEditing(LabelEditing mode) override {
    Record("LabelEditing=" + Str(mode));
    labelEditing = mode;
  }
  int ColumnCount() const override { return static_cast<int>(columns.size()); }
  std::string ColumnHeader(int column) const override {
    if (column < 1 || column > ColumnCount()) return {};
    return columns[static_cast<std::size_t>(column - 1)].header;
  }
  void AddColumn(std::string_view header, int width) override {
    Record("AddColumn(" + std::string(header) + ", " + std::to_string(width) + ")");
    columns.push_back(FakeColumn{std::string(header), width});
  }
  // Later columns shift down by one. Removing column 3 erases subItems[1] of every item that has
  // it, so cells stay under their headers.
  void RemoveColumn(int column) override {
    Record("RemoveColumn(" + std::to_string(column) + ")");
    if (column < 1 || column > ColumnCount()) return;
    columns.erase(columns.begin() + (column - 1));
    if (column == 1) return;  // the first column always holds the item texts
    for (FakeListItem& item : items) {
      const auto index = static_cast<std::size_t>(column - 2);
      if (index < item.subItems.size()) item.subItems.erase(item.subItems.begin() + column - 2);
    }
  }
  void SetColumnWidth(int column, int width) override {
    Record("ColumnWidth(" + std::to_string(column) + ")=" + std::to_string(width));
    if (column >= 1 && column <= ColumnCount()) {
      columns[static_cast<std::size_t>(column - 1)].width = width;
    }
  }
  void SetToolTip(std::string_view text) override {
    Record("ToolTip=" + std::string(text));
    toolTip = text;
  }
  int Width() const override { return width; }
  bool Visible() const override { return visible; }
  void SetVisible(bool value) override {
    Record("Visible=" + Str(value));
    visible = value;
  }

 private:
  // Column 1 is the item text even when no columns were added. A column below 1 gives an empty
  // string; the column >= 2 test guards the index, which wraps to a huge value for such columns.
  static std::string CellOf(const FakeListItem& item, int column) {
    if (column == 1) return item.text;
    const auto index = static_cast<std::size_t>(column - 2);
    return column >= 2 && index < item.subItems.size() ? item.subItems[index] : "";
  }
  // Null for any position outside 1 to ItemCount.
  const FakeListItem* At(int position) const {
    if (position < 1 || position > ItemCount()) return nullptr;
    return &items[static_cast<std::size_t>(position - 1)];
  }
  // The writable twin of Find, used by the setters.
  FakeListItem* Mutable(std::string_view key) {
    for (FakeListItem& item : items) {
      if (item.key == key) return &item;
    }
    return nullptr;
  }
};

// Positions (from 0) of a bubble list's entries whose "Val" (column 2) is 1.
inline std::set<int> MarkedEntries(const FakeKeyedList& list) {
  std::set<int> marked;
  for (int position = 1; position <= list.ItemCount(); ++position) {
    // The text must be exactly "1"; list position 1 becomes entry 0.
    if (list.SubItemText(list.ItemKey(position), 2) == "1") marked.insert(position - 1);
  }
  return marked;
}

}  // namespace markwise::fakes
