/*
 * Keeps the last three circles given to Draw and paints them as outlines on the base colour,
 * inside a one-pixel frame.
 */
#include "gui/circle_preview.h"

#include <QPainter>

#include "gui/twips.h"

namespace markwise {

CirclePreview::CirclePreview(QWidget* parent) : QWidget(parent) {
  setObjectName("Picture1");
  setFixedSize(PixelsFromTwips(3015), PixelsFromTwips(990));
}

void CirclePreview::Draw(const std::array<PreviewCircle, 3>& circles) {
  circles_ = circles;
  update();
}

void CirclePreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Base));
  painter.setPen(QPen(palette().color(QPalette::Text), 1));
  painter.setBrush(Qt::NoBrush);
  painter.setRenderHint(QPainter::Antialiasing, true);
  for (const PreviewCircle& circle : circles_) {
    // A circle with zero or negative radius is left out.
    if (circle.radius <= 0) continue;
    painter.drawEllipse(QPointF(circle.x, circle.y), circle.radius, circle.radius);
  }
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(palette().color(QPalette::Mid));
  // Shrinking by one keeps the frame's right and bottom edges inside the widget.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace markwise
