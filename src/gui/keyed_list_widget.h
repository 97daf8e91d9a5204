#pragma once

#include <QHash>
#include <QString>
#include <QTreeWidget>
#include <functional>
#include <string>
#include <vector>

#include "app/keyed_list.h"
#include "gui/twips.h"

namespace markwise {

// A report-style list (lvwSettings, lvwReview) on a QTreeWidget: items found
// by key, sub-items in the further columns, optional check boxes and in-place
// editing of the first column. What the operator does reaches the app through
// the hooks, by item key; changes the app makes itself call no hook.
class KeyedListWidget final : public QTreeWidget, public KeyedList {
 public:
  KeyedListWidget(const QString& objectName, bool checkBoxes, QWidget* parent = nullptr);

  void Clear() override;
  bool AddItem(int position, std::string_view key, std::string_view text) override;
  void RemoveItem(std::string_view key) override;
  int ItemCount() const override { return topLevelItemCount(); }
  int FindItem(std::string_view key) const override;
  std::string ItemKey(int position) const override;
  std::string ItemText(int position) const override;

  void SetSubItemText(std::string_view key, int column, std::string_view text) override;
  std::string SubItemText(std::string_view key, int column) const override;
  void SetItemChecked(std::string_view key, bool checked) override;
  bool ItemChecked(std::string_view key) const override;

  void SelectItem(std::string_view key) override;
  std::string SelectedKey() const override;
  std::vector<std::string> SelectedKeys() const override;
  void SelectItems(const std::vector<std::string>& keys) override;
  void EnsureVisible(std::string_view key) override;
  void SetItemHidden(std::string_view key, bool hidden) override;
  bool ItemHidden(std::string_view key) const override;
  void SetSortIndicator(int column, bool ascending) override;

  void SetLabelEditing(LabelEditing mode) override;

  int ColumnCount() const override { return columnCount(); }
  void AddColumn(std::string_view header, int width) override;
  std::string ColumnHeader(int column) const override;
  void RemoveColumn(int column) override;
  void SetColumnWidth(int column, int width) override;

  void SetToolTip(std::string_view text) override;
  // The whole list's width in twips (the profile selector widens to twice the review list's).
  int Width() const override { return TwipsFromPixels(width()); }
  bool Visible() const override { return !isHidden(); }
  void SetVisible(bool visible) override { setVisible(visible); }

  // Hooks, by item key.
  std::function<void(const std::string& key)> onItemClick;  // selected with the mouse
  std::function<void(const std::string& key)> onItemDoubleClick;
  std::function<void(const std::string& key, bool checked)> onItemCheck;  // the operator's click
  std::function<void(const std::string& key, const std::string& text)> onItemEdited;
  std::function<void(const std::string& key)> onMouseOver;  // empty key: over no item
  std::function<void(int column)> onHeaderClick;            // from 1

  // Ctrl and Shift clicks select several items (the bubble list, for grouping).
  void AllowSeveralSelected();

  LabelEditing Editing() const { return editing_; }
  QTreeWidgetItem* ItemOf(std::string_view key) const;
  std::string KeyOf(const QTreeWidgetItem* item) const;

 protected:
  bool viewportEvent(QEvent* event) override;

 private:
  void Edited(QTreeWidgetItem* item, const QString& text);
  void ItemChanged(QTreeWidgetItem* item, int column);

  bool checkBoxes_;
  LabelEditing editing_ = LabelEditing::Automatic;
  QHash<QString, QTreeWidgetItem*> byKey_;
  int ownChanges_ = 0;          // >0 while the list changes items itself
  bool tickedByClick_ = false;  // the mouse press under way ticked a box

  friend class FirstColumnEditor;
};

}  // namespace markwise
