/*
 * Forwards Qt's clicked signal, which the operator's clicks raise but setChecked does not, to
 * onClick when one is set.
 */
#include "gui/check_box_widget.h"

namespace markwise {

CheckBoxWidget::CheckBoxWidget(const QString& objectName, const QString& caption, QWidget* parent)
    : QCheckBox(caption, parent) {
  setObjectName(objectName);
  connect(this, &QCheckBox::clicked, this, [this](bool checked) {
    if (onClick) onClick(checked);
  });
}

}  // namespace markwise
