#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/combo_box.h"
#include "app/keyed_list.h"

namespace markwise::fuzz {

// A drop-down list that keeps its items and nothing else of the screen.
class StandInComboBox final : public ComboBox {
 public:
  void Clear() override;
  void AddItem(std::string_view text) override;
  int Count() const override;
  bool SelectText(std::string_view text) override;
  std::string SelectedText() const override;
  bool Enabled() const override { return true; }
  void SetEnabled(bool) override {}
  bool Visible() const override { return true; }
  void SetVisible(bool) override {}
  int Width() const override { return 0; }
  void SetWidth(int) override {}

 private:
  std::vector<std::string> items_;
  int selected_ = -1;
};

// A list view that keeps its items, their texts and ticks, and checks every
// position it is given the way the real list does.
class StandInKeyedList final : public KeyedList {
 public:
  void Clear() override;
  bool AddItem(int position, std::string_view key, std::string_view text) override;
  void RemoveItem(std::string_view key) override;
  int ItemCount() const override;
  int FindItem(std::string_view key) const override;
  std::string ItemKey(int position) const override;
  std::string ItemText(int position) const override;
  void SetSubItemText(std::string_view key, int column, std::string_view text) override;
  std::string SubItemText(std::string_view key, int column) const override;
  void SetItemChecked(std::string_view key, bool checked) override;
  bool ItemChecked(std::string_view key) const override;
  void SelectItem(std::string_view key) override;
  std::string SelectedKey() const override { return selected_; }
  void EnsureVisible(std::string_view) override {}
  void SetLabelEditing(LabelEditing) override {}
  int ColumnCount() const override { return 3; }
  void AddColumn(std::string_view, int) override {}
  void RemoveColumn(int) override {}
  void SetColumnWidth(int, int) override {}
  void SetToolTip(std::string_view) override {}
  int Width() const override { return 0; }
  bool Visible() const override { return true; }
  void SetVisible(bool) override {}

  // Set when a call gave a position outside the list, which the real list
  // would not survive.
  bool misused = false;

 private:
  struct Item {
    std::string key;
    std::vector<std::string> columns;  // column 1 first
    bool checked = false;
  };
  Item* Find(std::string_view key);
  const Item* Find(std::string_view key) const;
  std::vector<Item> items_;
  std::string selected_;
};

}  // namespace markwise::fuzz
