#pragma once

#include <QProgressBar>

#include "engine/pipeline/operator_feedback.h"

namespace markwise {

// ProgressBar1: long operations count up to their maximum on it. It is seen
// only while one goes on: a maximum shows it, a value of 0 hides it.
class ProgressBarWidget final : public QProgressBar, public ProgressBar {
 public:
  explicit ProgressBarWidget(QWidget* parent = nullptr);

  void SetMaximum(int maximum) override;
  void SetValue(int value) override;
};

}  // namespace markwise
