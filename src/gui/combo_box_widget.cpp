/*
 * Maps the app's ComboBox calls onto QComboBox and forwards three events: the operator's choice,
 * the list opening and focus loss.
 */
#include "gui/combo_box_widget.h"

#include <QAbstractItemView>

#include "gui/qt_text.h"
#include "gui/twips.h"

namespace markwise {

ComboBoxWidget::ComboBoxWidget(QWidget* parent) : QComboBox(parent) {
  setObjectName("cboProfiles");
  setEditable(false);
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  setMinimumContentsLength(4);
  // textActivated fires on the operator's choices only, not on SelectText or SelectNone.
  connect(this, &QComboBox::textActivated, this, [this](const QString& text) {
    if (onChosen) onChosen(ToStdString(text));
  });
}

void ComboBoxWidget::Clear() {
  clear();
}

void ComboBoxWidget::AddItem(std::string_view text) {
  addItem(ToQString(text));
}

void ComboBoxWidget::SelectNone() {
  setCurrentIndex(-1);
}

bool ComboBoxWidget::SelectText(std::string_view text) {
  const int index = findText(ToQString(text), Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index < 0) return false;
  setCurrentIndex(index);
  return true;
}

std::string ComboBoxWidget::SelectedText() const {
  // With no current item the result is empty, not the last shown text.
  return currentIndex() < 0 ? std::string() : ToStdString(currentText());
}

void ComboBoxWidget::SetWidth(int width) {
  width_ = width;
  // Only the drop-down list's minimum width changes; the box keeps its size.
  view()->setMinimumWidth(PixelsFromTwips(width));
}

void ComboBoxWidget::showPopup() {
  // Runs before the list opens, so the handler can change the items shown.
  if (onDropDown) onDropDown();
  QComboBox::showPopup();
}

void ComboBoxWidget::focusOutEvent(QFocusEvent* event) {
  QComboBox::focusOutEvent(event);
  if (onFocusLost) onFocusLost();
}

}  // namespace markwise
