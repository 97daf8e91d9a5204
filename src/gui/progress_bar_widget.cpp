#include "gui/progress_bar_widget.h"

#include <algorithm>

namespace markwise {

ProgressBarWidget::ProgressBarWidget(QWidget* parent) : QProgressBar(parent) {
  setObjectName("ProgressBar1");
  // The counts and the rate are written in the "Progress" panel beside it.
  setTextVisible(false);
  setRange(0, 100);
  setValue(0);
  setVisible(false);
}

// A maximum of 0 would turn the bar into a busy indicator; 1 keeps it still.
void ProgressBarWidget::SetMaximum(int maximum) {
  setRange(0, std::max(1, maximum));
  setVisible(true);
}

void ProgressBarWidget::SetValue(int value) {
  setValue(std::clamp(value, 0, maximum()));
  setVisible(value > 0);
}

}  // namespace markwise
