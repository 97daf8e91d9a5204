#pragma once

#include <string>
#include <string_view>

namespace markwise {

// A drop-down list (the profile selector cboProfiles): only listed texts can be
// chosen. A choice by the operator reaches the app as a call of its handler; a
// selection made by the app may do so too, which the app guards against itself.
struct ComboBox {
  virtual void Clear() = 0;
  virtual void AddItem(std::string_view text) = 0;  // at the end
  virtual int Count() const = 0;
  // Selects the first item whose text equals text exactly; false, and the
  // selection unchanged, when there is none.
  virtual bool SelectText(std::string_view text) = 0;
  virtual std::string SelectedText() const = 0;  // empty when nothing is selected
  // No item selected: the box shows nothing until the operator chooses.
  virtual void SelectNone() {}

  virtual bool Enabled() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool Visible() const = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual int Width() const = 0;  // twips
  virtual void SetWidth(int width) = 0;

  virtual ~ComboBox() = default;
};

}  // namespace markwise
