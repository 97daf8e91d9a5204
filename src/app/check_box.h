#pragma once

namespace markwise {

// A check box (the "Profile Active" box chkActive).
struct CheckBox {
  virtual bool Checked() const = 0;
  virtual void SetChecked(bool checked) = 0;
  virtual bool Enabled() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool Visible() const = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual ~CheckBox() = default;
};

}  // namespace markwise
