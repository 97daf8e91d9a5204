#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace markwise {

// Escape (with or without Shift) pressed anywhere in `window` runs `action`
// before the control with the focus sees the key, so Escape works the same
// whatever has the focus. Pop-ups and other windows keep their own Escape.
class EscapeKey final : public QObject {
 public:
  EscapeKey(QWidget& window, std::function<void()> action);
  ~EscapeKey() override;
  EscapeKey(const EscapeKey&) = delete;
  EscapeKey& operator=(const EscapeKey&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> window_;
  std::function<void()> action_;
};

}  // namespace markwise
