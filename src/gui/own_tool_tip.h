#pragma once

#include <QHelpEvent>
#include <QString>
#include <QToolTip>
#include <QWidget>

namespace markwise {

// Shows a list's own tool tip, which the app sets for the item under the
// mouse, in place of the item's: an empty tip hides it.
inline void ShowOwnToolTip(const QString& tip, const QHelpEvent& help, QWidget* viewport) {
  if (tip.isEmpty()) {
    QToolTip::hideText();
  } else {
    QToolTip::showText(help.globalPos(), tip, viewport);
  }
}

}  // namespace markwise
