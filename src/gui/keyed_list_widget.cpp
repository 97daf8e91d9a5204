/*
 * Wraps a QTreeWidget as the app's keyed list. Each top-level item carries its key in a data role
 * of column 0, and byKey_ maps each key to its item so lookups need no scan. Positions and columns
 * seen by the app count from 1 and become Qt's 0-based indices at each call. Changes the list
 * makes itself run inside an OwnChange, so ItemChanged ignores them and only the operator's ticks
 * and edits, clicks, double clicks, hovering and header clicks reach the hooks. tickedByClick_
 * keeps a click that ticks a box from also counting as an item click; the viewport's mouse press
 * resets it.
 */
#include "gui/keyed_list_widget.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <utility>

#include "gui/own_tool_tip.h"
#include "gui/qt_text.h"
#include "gui/twips.h"

namespace markwise {

namespace {
// The key lives under this role beside the shown text, so renaming an item in place leaves its key
// unchanged.
constexpr int kKeyRole = Qt::UserRole + 1;
}  // namespace

// Only the item's own text (the first column) can be edited in place; a
// finished edit reaches the list's hook with the new text.
class FirstColumnEditor final : public QStyledItemDelegate {
 public:
  // Parented to the list, so Qt deletes the delegate with it and list_ stays valid for the
  // delegate's whole life.
  explicit FirstColumnEditor(KeyedListWidget& list) : QStyledItemDelegate(&list), list_(list) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    // Returning no editor keeps sub-item columns read-only even though every item carries
    // ItemIsEditable.
    if (index.column() != 0) return nullptr;
    return QStyledItemDelegate::createEditor(parent, option, index);
  }

  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override {
    // The model write raises itemChanged for column 0; counting it as the list's own keeps
    // ItemChanged from taking a text edit in a check box list for a tick.
    ++list_.ownChanges_;
    QStyledItemDelegate::setModelData(editor, model, index);
    --list_.ownChanges_;
    QTreeWidgetItem* item = list_.itemFromIndex(index);
    // Runs after the write, so the hook gets the text as stored, under the item's unchanged key.
    if (item != nullptr) list_.Edited(item, item->text(0));
  }

 private:
  KeyedListWidget& list_;
};

namespace {

// Counts the list's own changes, so that itemChanged tells them apart from the operator's.
class OwnChange {
 public:
  // Nested scopes each add one, so the list counts as changing itself until the outermost scope
  // ends.
  explicit OwnChange(int& counter) : counter_(counter) { ++counter_; }
  ~OwnChange() { --counter_; }
  OwnChange(const OwnChange&) = delete;
  OwnChange& operator=(const OwnChange&) = delete;

 private:
  int& counter_;
};

}  // namespace

KeyedListWidget::KeyedListWidget(const QString& objectName, bool checkBoxes, QWidget* parent)
    : QTreeWidget(parent), checkBoxes_(checkBoxes) {
  setObjectName(objectName);
  // Columns start at none; AddColumn adds each one with its header and width.
  setColumnCount(0);
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setItemDelegate(new FirstColumnEditor(*this));
  header()->setStretchLastSection(false);
  // Tracking lets MouseMove reach viewportEvent with no button pressed, which drives onMouseOver.
  viewport()->setMouseTracking(true);
  SetLabelEditing(LabelEditing::Automatic);
  // ItemChanged has marked a tick before this runs; std::exchange also clears the mark so the next
  // click counts again.
  connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
    // A click on a check box ticks it; it does not select the item.
    if (std::exchange(tickedByClick_, false)) return;
    if (onItemClick) onItemClick(KeyOf(item));
  });
  connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
    if (onItemDoubleClick) onItemDoubleClick(KeyOf(item));
  });
  connect(this, &QTreeWidget::itemChanged, this, &KeyedListWidget::ItemChanged);
  connect(header(), &QHeaderView::sectionClicked, this, [this](int section) {
    // Qt's sections count from 0 and the hook's from 1, so a click on the first header reports 1.
    if (onHeaderClick) onHeaderClick(section + 1);
  });
}

std::string KeyedListWidget::KeyOf(const QTreeWidgetItem* item) const {
  // A null item, as itemAt gives over empty space, yields an empty key.
  return item != nullptr ? ToStdString(item->data(0, kKeyRole).toString()) : std::string();
}

QTreeWidgetItem* KeyedListWidget::ItemOf(std::string_view key) const {
  // An unknown key gives nullptr, which each caller below treats as nothing to do.
  return byKey_.value(ToQString(key), nullptr);
}

void KeyedListWidget::Clear() {
  OwnChange own(ownChanges_);
  clear();
  // clear() deletes the items, so the map is emptied too and holds no pointers to them.
  byKey_.clear();
}

bool KeyedListWidget::AddItem(int position, std::string_view key, std::string_view text) {
  const QString qkey = ToQString(key);
  // Keys are unique: a duplicate leaves the list unchanged and reports false.
  if (byKey_.contains(qkey)) return false;
  OwnChange own(ownChanges_);
  auto* item = new QTreeWidgetItem();
  item->setText(0, ToQString(text));
  item->setData(0, kKeyRole, qkey);
  Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
  if (checkBoxes_) {
    flags |= Qt::ItemIsUserCheckable;
    item->setCheckState(0, Qt::Unchecked);
  }
  item->setFlags(flags);
  // Position counts from 1 and is clamped: with 3 items, position 1 or anything below inserts at
  // the front, and 5 gives clamp(4, 0, 3) = 3, the end.
  insertTopLevelItem(std::clamp(position - 1, 0, topLevelItemCount()), item);
  byKey_.insert(qkey, item);
  return true;
}

void KeyedListWidget::RemoveItem(std::string_view key) {
  QTreeWidgetItem* item = ItemOf(key);
  if (item == nullptr) return;
  OwnChange own(ownChanges_);
  // The map entry goes before the delete, so no lookup can reach the freed item.
  byKey_.remove(ToQString(key));
  const bool wasSelected = item->isSelected();
  delete item;
  // Qt would move the selection to a neighbour that nobody opened.
  if (wasSelected) {
    clearSelection();
    setCurrentItem(nullptr);
  }
}

int KeyedListWidget::FindItem(std::string_view key) const {
  QTreeWidgetItem* item = ItemOf(key);
  // indexOfTopLevelItem is 0-based, so the first item reports 1 and 0 is left for an unknown key.
  return item != nullptr ? indexOfTopLevelItem(item) + 1 : 0;
}

std::string KeyedListWidget::ItemKey(int position) const {
  // topLevelItem gives nullptr for a position outside 1..ItemCount, which KeyOf turns into an
  // empty key.
  return KeyOf(topLevelItem(position - 1));
}

std::string KeyedListWidget::ItemText(int position) const {
  const QTreeWidgetItem* item = topLevelItem(position - 1);
  return item != nullptr ? ToStdString(item->text(0)) : std::string();
}

void KeyedListWidget::SetSubItemText(std::string_view key, int column, std::string_view text) {
  QTreeWidgetItem* item = ItemOf(key);
  // Column 1 is the item's own text, so SetSubItemText(key, 1, text) renames it without calling
  // onItemEdited.
  if (item == nullptr || column < 1 || column > columnCount()) return;
  OwnChange own(ownChanges_);
  item->setText(column - 1, ToQString(text));
}

std::string KeyedListWidget::SubItemText(std::string_view key, int column) const {
  const QTreeWidgetItem* item = ItemOf(key);
  if (item == nullptr || column < 1 || column > columnCount()) return {};
  return ToStdString(item->text(column - 1));
}

void KeyedListWidget::SetItemChecked(std::string_view key, bool checked) {
  QTreeWidgetItem* item = ItemOf(key);
  if (item == nullptr) return;
  OwnChange own(ownChanges_);
  item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

bool KeyedListWidget::ItemChecked(std::string_view key) const {
  const QTreeWidgetItem* item = ItemOf(key);
  return item != nullptr && item->checkState(0) == Qt::Checked;
}

void KeyedListWidget::SelectItem(std::string_view key) {
  QTreeWidgetItem* item = ItemOf(key);
  if (item == nullptr) return;
  setCurrentItem(item);
}

std::string KeyedListWidget::SelectedKey() const {
  const QList<QTreeWidgetItem*> selected = selectedItems();
  // With several selected this reports only the first that selectedItems returns; SelectedKeys
  // gives them all.
  return selected.isEmpty() ? std::string() : KeyOf(selected.front());
}

void KeyedListWidget::EnsureVisible(std::string_view key) {
  if (QTreeWidgetItem* item = ItemOf(key)) scrollToItem(item);
}

void KeyedListWidget::SetItemHidden(std::string_view key, bool hidden) {
  if (QTreeWidgetItem* item = ItemOf(key)) item->setHidden(hidden);
}

bool KeyedListWidget::ItemHidden(std::string_view key) const {
  const QTreeWidgetItem* item = ItemOf(key);
  return item != nullptr && item->isHidden();
}

void KeyedListWidget::SetSortIndicator(int column, bool ascending) {
  header()->setSortIndicatorShown(true);
  // Only the header's arrow is set here; column counts from 1.
  header()->setSortIndicator(column - 1, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// Automatic: a second click on the selected item, or F2, opens the editor.
void KeyedListWidget::SetLabelEditing(LabelEditing mode) {
  // Any mode but Automatic turns in-place editing off entirely; the mode is kept for Editing().
  editing_ = mode;
  setEditTriggers(mode == LabelEditing::Automatic
                      ? QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                      : QAbstractItemView::NoEditTriggers);
}

std::vector<std::string> KeyedListWidget::SelectedKeys() const {
  std::vector<std::string> keys;
  const QTreeWidgetItem* current = currentItem();
  // The current item comes first, so the one the operator clicked last leads; the rest follow in
  // list order without repeating it.
  if (current != nullptr && current->isSelected()) keys.push_back(KeyOf(current));
  for (int i = 0; i < topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = topLevelItem(i);
    if (item->isSelected() && item != current) keys.push_back(KeyOf(item));
  }
  return keys;
}

void KeyedListWidget::SelectItems(const std::vector<std::string>& keys) {
  OwnChange own(ownChanges_);
  clearSelection();
  bool first = true;
  for (const std::string& key : keys) {
    QTreeWidgetItem* item = ItemOf(key);
    if (item == nullptr) continue;
    if (first) {
      // NoUpdate moves only the current item and leaves the selection built here alone; the first
      // known key becomes current, matching the order SelectedKeys reports. Unknown keys are
      // skipped, and an empty vector just clears the selection.
      setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
      first = false;
    }
    item->setSelected(true);
  }
}

void KeyedListWidget::AllowSeveralSelected() {
  setSelectionMode(QAbstractItemView::ExtendedSelection);
}

std::string KeyedListWidget::ColumnHeader(int column) const {
  if (column < 1 || column > columnCount()) return {};
  return ToStdString(headerItem()->text(column - 1));
}

void KeyedListWidget::AddColumn(std::string_view header, int width) {
  // Columns are appended: the new one's 0-based index is the old count, and its width arrives in
  // twips.
  const int column = columnCount();
  setColumnCount(column + 1);
  headerItem()->setText(column, ToQString(header));
  setColumnWidth(column, PixelsFromTwips(width));
}

// QTreeWidget cannot drop a column, so the later columns' texts move left.
void KeyedListWidget::RemoveColumn(int column) {
  const int columns = columnCount();
  if (column < 1 || column > columns) return;
  OwnChange own(ownChanges_);
  QTreeWidgetItem* head = headerItem();
  // Removing column 2 of 3 copies column 3 into 2 for the header, the width and every item; then
  // the count drops to 2 and the old last column's contents go.
  for (int c = column - 1; c + 1 < columns; ++c) {
    head->setText(c, head->text(c + 1));
    setColumnWidth(c, columnWidth(c + 1));
    for (int i = 0; i < topLevelItemCount(); ++i) {
      topLevelItem(i)->setText(c, topLevelItem(i)->text(c + 1));
    }
  }
  setColumnCount(columns - 1);
}

void KeyedListWidget::SetColumnWidth(int column, int width) {
  if (column < 1 || column > columnCount()) return;
  setColumnWidth(column - 1, PixelsFromTwips(width));
}

void KeyedListWidget::SetToolTip(std::string_view text) {
  setToolTip(ToQString(text));
}

void KeyedListWidget::Edited(QTreeWidgetItem* item, const QString& text) {
  if (onItemEdited) onItemEdited(KeyOf(item), ToStdString(text));
}

void KeyedListWidget::ItemChanged(QTreeWidgetItem* item, int column) {
  // Ignored are the list's own changes, sub-item columns and lists without check boxes, where a
  // column 0 change can only be a text edit already reported through Edited.
  if (ownChanges_ > 0 || column != 0 || !checkBoxes_) return;
  // The only change the operator makes outside the editor is a tick.
  tickedByClick_ = true;
  if (onItemCheck) onItemCheck(KeyOf(item), item->checkState(0) == Qt::Checked);
}

bool KeyedListWidget::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      // Each press starts with no tick recorded, so a flag left by a tick made from the keyboard
      // cannot swallow the next click.
      tickedByClick_ = false;
      break;
    case QEvent::MouseMove: {
      // Reports every move, including those over no item as an empty key, not only changes of
      // item.
      const std::string key = KeyOf(itemAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
      if (onMouseOver) onMouseOver(key);
      break;
    }
    case QEvent::ToolTip: {
      ShowOwnToolTip(toolTip(), *static_cast<QHelpEvent*>(event), viewport());
      // Handled here and not passed to QTreeWidget, so Qt's own tooltip does not show as well.
      return true;
    }
    default:
      break;
  }
  return QTreeWidget::viewportEvent(event);
}

}  // namespace markwise
