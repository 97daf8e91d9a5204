/*
 * Stacks controls in one place: Add makes each a child sized to the whole place, resizeEvent keeps
 * every one filling it, and both size hints take the widest and tallest over all controls.
 */
#include "gui/shared_place.h"

namespace markwise {

void SharedPlace::Add(QWidget* control) {
  control->setParent(this);
  control->setGeometry(rect());
  controls_.push_back(control);
  updateGeometry();
}

QSize SharedPlace::sizeHint() const {
  QSize size(0, 0);
  for (const QWidget* control : controls_) size = size.expandedTo(control->sizeHint());
  return size;
}

QSize SharedPlace::minimumSizeHint() const {
  QSize size(0, 0);
  for (const QWidget* control : controls_) size = size.expandedTo(control->minimumSizeHint());
  return size;
}

void SharedPlace::resizeEvent(QResizeEvent*) {
  for (QWidget* control : controls_) control->setGeometry(rect());
}

}  // namespace markwise
