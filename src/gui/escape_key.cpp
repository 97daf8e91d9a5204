/*
 * Filters every key press in the application and runs the action for Escape aimed at the watched
 * window.
 */
#include "gui/escape_key.h"

#include <QApplication>
#include <QKeyEvent>

namespace markwise {

EscapeKey::EscapeKey(QWidget& window, std::function<void()> action)
    : QObject(&window), window_(&window), action_(std::move(action)) {
  qApp->installEventFilter(this);
}

EscapeKey::~EscapeKey() {
  // qApp may already be gone when this object is destroyed.
  if (qApp != nullptr) qApp->removeEventFilter(this);
}

bool EscapeKey::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  // Masking out Shift lets Escape and Shift+Escape through; any other modifier rejects the key.
  if (key->key() != Qt::Key_Escape || (key->modifiers() & ~Qt::ShiftModifier) != 0) return false;
  const auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || window_ == nullptr || widget->window() != window_) return false;
  if (QApplication::activePopupWidget() != nullptr) return false;
  action_();
  return true;
}

}  // namespace markwise
