#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace markwise {

// Whether a second click on the selected item opens an editor for its text.
enum class LabelEditing { Automatic, Manual };

// A report-style list view (the bubble list lvwSettings, the review list
// lvwReview): items with a unique key, a text in the first column, sub-item texts
// in the further columns and a check box. Positions and columns count from 1;
// column 1 is the item's own text. Calls naming a key that is not in the list do
// nothing and read as empty. Widths are twips.
struct KeyedList {
  virtual void Clear() = 0;  // all items; the columns stay
  // Inserts before the item at position (1 to ItemCount() + 1). False, and
  // nothing added, when the key is already taken.
  virtual bool AddItem(int position, std::string_view key, std::string_view text) = 0;
  virtual void RemoveItem(std::string_view key) = 0;
  virtual int ItemCount() const = 0;
  virtual int FindItem(std::string_view key) const = 0;  // its position, 0 when absent
  virtual std::string ItemKey(int position) const = 0;
  virtual std::string ItemText(int position) const = 0;

  virtual void SetSubItemText(std::string_view key, int column, std::string_view text) = 0;
  virtual std::string SubItemText(std::string_view key, int column) const = 0;
  virtual void SetItemChecked(std::string_view key, bool checked) = 0;
  virtual bool ItemChecked(std::string_view key) const = 0;

  virtual void SelectItem(std::string_view key) = 0;
  virtual std::string SelectedKey() const = 0;  // empty when nothing is selected
  // Every selected item, for a list that lets the operator select several;
  // otherwise the one selected.
  virtual std::vector<std::string> SelectedKeys() const {
    std::string key = SelectedKey();
    if (key.empty()) return {};
    return {std::move(key)};
  }
  // Selects exactly the items of these keys that are in the list; the first
  // becomes the current item.
  virtual void SelectItems(const std::vector<std::string>& keys) {
    if (!keys.empty()) SelectItem(keys.front());
  }
  virtual void EnsureVisible(std::string_view key) = 0;

  // A hidden item keeps its key and its position; the list only does not show it.
  virtual void SetItemHidden(std::string_view key, bool hidden) {
    static_cast<void>(key);
    static_cast<void>(hidden);
  }
  virtual bool ItemHidden(std::string_view key) const {
    static_cast<void>(key);
    return false;
  }
  // The header shows that the items are ordered by `column`; the list itself
  // never reorders them.
  virtual void SetSortIndicator(int column, bool ascending) {
    static_cast<void>(column);
    static_cast<void>(ascending);
  }

  virtual void SetLabelEditing(LabelEditing mode) = 0;

  virtual int ColumnCount() const = 0;
  virtual void AddColumn(std::string_view header, int width) = 0;  // at the end
  virtual std::string ColumnHeader(int column) const {
    static_cast<void>(column);
    return {};
  }
  virtual void RemoveColumn(int column) = 0;
  virtual void SetColumnWidth(int column, int width) = 0;

  virtual void SetToolTip(std::string_view text) = 0;
  virtual int Width() const = 0;  // of the whole list, twips
  virtual bool Visible() const = 0;
  virtual void SetVisible(bool visible) = 0;

  virtual ~KeyedList() = default;
};

}  // namespace markwise
