#pragma once

#include <QWidget>
#include <array>

#include "app/settings_dialog.h"

namespace markwise {

// Picture1 of the settings dialog: the outlines of the bubble sizes next to
// each other, one pixel wide, in pixels of the picture.
class CirclePreview final : public QWidget {
 public:
  explicit CirclePreview(QWidget* parent = nullptr);

  void Draw(const std::array<PreviewCircle, 3>& circles);
  const std::array<PreviewCircle, 3>& Circles() const { return circles_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::array<PreviewCircle, 3> circles_{};
};

}  // namespace markwise
