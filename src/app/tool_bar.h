#pragma once

#include <string>
#include <string_view>

namespace markwise {

// Normal buttons act on a click; a check button stays pressed until clicked
// again; a separator is a gap between button groups and has no key.
enum class ButtonStyle { Normal, Check, Separator };

// A tool bar with buttons found by key. Each button shows the picture of its key.
// A click reaches the app as a call of its handler with the key; a check button
// has already changed its pressed state by then. Calls naming a key the bar does
// not hold do nothing and read as false.
struct ToolBar {
  // Appends a button; new buttons are enabled, visible and not pressed.
  virtual void AddButton(std::string_view key, std::string_view toolTip, ButtonStyle style) = 0;
  virtual int ButtonCount() const = 0;
  virtual std::string ButtonKey(int position) const = 0;  // from 1; empty for a separator

  virtual bool ButtonEnabled(std::string_view key) const = 0;
  virtual void SetButtonEnabled(std::string_view key, bool enabled) = 0;
  virtual bool ButtonVisible(std::string_view key) const = 0;
  virtual void SetButtonVisible(std::string_view key, bool visible) = 0;
  virtual bool ButtonPressed(std::string_view key) const = 0;
  virtual void SetButtonPressed(std::string_view key, bool pressed) = 0;

  // The bar as a whole: a disabled bar takes no clicks whatever its buttons say.
  virtual bool Enabled() const = 0;
  virtual void SetEnabled(bool enabled) = 0;

  virtual void Repaint() = 0;

  virtual ~ToolBar() = default;
};

}  // namespace markwise
