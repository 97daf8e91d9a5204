#pragma once

#include <QComboBox>
#include <functional>

#include "app/combo_box.h"

namespace markwise {

// The profile selector cboProfiles: a drop-down list of names. Its width is
// kept in twips as the app sets it; the box itself stays within its column,
// and a width beyond that widens the drop-down list instead, which is what a
// wider box is for.
class ComboBoxWidget final : public QComboBox, public ComboBox {
 public:
  explicit ComboBoxWidget(QWidget* parent = nullptr);

  void Clear() override;
  void AddItem(std::string_view text) override;
  int Count() const override { return count(); }
  bool SelectText(std::string_view text) override;
  void SelectNone() override;
  std::string SelectedText() const override;

  bool Enabled() const override { return isEnabled(); }
  void SetEnabled(bool enabled) override { setEnabled(enabled); }
  bool Visible() const override { return !isHidden(); }
  void SetVisible(bool visible) override { setVisible(visible); }
  int Width() const override { return width_; }
  void SetWidth(int width) override;

  std::function<void()> onDropDown;  // before the list opens
  std::function<void()> onFocusLost;
  std::function<void(const std::string& text)> onChosen;  // the operator's choice

  void showPopup() override;

 protected:
  void focusOutEvent(QFocusEvent* event) override;

 private:
  int width_ = 0;  // twips
};

}  // namespace markwise
