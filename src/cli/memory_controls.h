#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/combo_box.h"
#include "app/keyed_list.h"
#include "engine/pipeline/operator_feedback.h"

namespace markwise::cli {

// Controls without a window: they hold what the app puts in them, so a
// command can print it afterwards.

struct MemoryListItem {
  std::string key;
  std::string text;
  std::map<int, std::string> cells;  // column -> text, from column 2
  // Set by SetItemChecked; a new item starts unchecked.
  bool checked = false;
};

class MemoryKeyedList final : public KeyedList {
 public:
  // Read-only access, in list order, for printing what the app filled in.
  const std::vector<MemoryListItem>& Items() const { return items_; }

  // Drops the items only; the columns, the selected key and the visibility stay.
  void Clear() override { items_.clear(); }
  bool AddItem(int position, std::string_view key, std::string_view text) override;
  void RemoveItem(std::string_view key) override;
  int ItemCount() const override { return static_cast<int>(items_.size()); }
  int FindItem(std::string_view key) const override;
  std::string ItemKey(int position) const override;
  std::string ItemText(int position) const override;
  void SetSubItemText(std::string_view key, int column, std::string_view text) override;
  std::string SubItemText(std::string_view key, int column) const override;
  void SetItemChecked(std::string_view key, bool checked) override;
  bool ItemChecked(std::string_view key) const override;
  // The selection is stored as a key only and is not checked against the items, so it may name no
  // item.
  void SelectItem(std::string_view key) override { selected_ = key; }
  std::string SelectedKey() const override { return selected_; }
  void EnsureVisible(std::string_view) override {}
  void SetLabelEditing(LabelEditing) override {}
  int ColumnCount() const override { return static_cast<int>(columns_.size()); }
  // The width argument is ignored; only the header is kept, appended after the existing columns.
  void AddColumn(std::string_view header, int) override { columns_.emplace_back(header); }
  void RemoveColumn(int column) override;
  void SetColumnWidth(int, int) override {}
  void SetToolTip(std::string_view) override {}
  int Width() const override { return 0; }
  bool Visible() const override { return visible_; }
  void SetVisible(bool visible) override { visible_ = visible; }

  // Starts with the given column headers; their count bounds the columns SetSubItemText and
  // RemoveColumn accept.
  explicit MemoryKeyedList(std::vector<std::string> columns) : columns_(std::move(columns)) {}

 private:
  MemoryListItem* Find(std::string_view key);
  const MemoryListItem* Find(std::string_view key) const;

  std::vector<MemoryListItem> items_;
  std::vector<std::string> columns_;
  std::string selected_;
  bool visible_ = true;
};

class MemoryComboBox final : public ComboBox {
 public:
  const std::vector<std::string>& Items() const { return items_; }

  void Clear() override;
  // Duplicate texts are kept, and SelectText picks the first of them.
  void AddItem(std::string_view text) override { items_.emplace_back(text); }
  int Count() const override { return static_cast<int>(items_.size()); }
  bool SelectText(std::string_view text) override;
  std::string SelectedText() const override;
  bool Enabled() const override { return enabled_; }
  void SetEnabled(bool enabled) override { enabled_ = enabled; }
  bool Visible() const override { return visible_; }
  void SetVisible(bool visible) override { visible_ = visible; }
  int Width() const override { return width_; }
  void SetWidth(int width) override { width_ = width; }

 private:
  std::vector<std::string> items_;
  // Index into items_, or -1 for no selection.
  int selected_ = -1;
  bool enabled_ = true;
  bool visible_ = true;
  // Only stored and read back; it starts at 0.
  int width_ = 0;
};

// A status bar that keeps each panel's last text.
class MemoryStatusBar final : public StatusBar {
 public:
  void SetPanelText(std::string_view key, std::string_view text) override {
    panels_[std::string(key)] = std::string(text);
  }
  // Empty when the panel was never set.
  std::string Panel(const std::string& key) const;

 private:
  // Keyed by panel name; a later text for the same panel replaces the earlier one.
  std::map<std::string, std::string> panels_;
};

}  // namespace markwise::cli
