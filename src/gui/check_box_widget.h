/*
 * Adapts a Qt check box to the app's CheckBox interface, each override passing straight to the
 * matching Qt call.
 */
#pragma once

#include <QCheckBox>
#include <functional>

#include "app/check_box.h"

namespace markwise {

// The "Profile Active" box chkActive; onClick reports the operator's clicks only.
class CheckBoxWidget final : public QCheckBox, public CheckBox {
 public:
  CheckBoxWidget(const QString& objectName, const QString& caption, QWidget* parent = nullptr);

  bool Checked() const override { return isChecked(); }
  void SetChecked(bool checked) override { setChecked(checked); }
  bool Enabled() const override { return isEnabled(); }
  void SetEnabled(bool enabled) override { setEnabled(enabled); }
  // Reads the box's own hidden flag, so it stays true while a parent is hidden.
  bool Visible() const override { return !isHidden(); }
  void SetVisible(bool visible) override { setVisible(visible); }

  std::function<void(bool checked)> onClick;
};

}  // namespace markwise
