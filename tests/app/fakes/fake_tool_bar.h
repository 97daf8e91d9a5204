#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/fakes/transcript.h"
#include "app/tool_bar.h"

namespace markwise::fakes {

inline std::string Str(ButtonStyle style) {
  switch (style) {
    case ButtonStyle::Normal:
      return "Normal";
    case ButtonStyle::Check:
      return "Check";
    case ButtonStyle::Separator:
      return "Separator";
  }
  return "?";
}

struct FakeButton {
  std::string key;
  std::string toolTip;
  ButtonStyle style = ButtonStyle::Normal;
  bool enabled = true;
  bool visible = true;
  bool pressed = false;
};

// A tool bar. Button keys are fixed texts of the program, so a key the bar does
// not hold fails the test instead of being ignored: it is a misspelt key.
class FakeToolBar final : public ToolBar, public Recorder {
 public:
  explicit FakeToolBar(std::string name = "ToolBar") : Recorder(std::move(name)) {}
  FakeToolBar(Transcript& shared, std::string name) : Recorder(std::move(name), shared) {}

  std::vector<FakeButton> buttons;
  bool enabled = true;
  int repaints = 0;

  // Keys in order; a separator shows as "|".
  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    for (const FakeButton& button : buttons) {
      keys.push_back(button.style == ButtonStyle::Separator ? "|" : button.key);
    }
    return keys;
  }
  // The button of that key; a key the bar lacks fails the test and reads as a
  // hidden, disabled button.
  const FakeButton& Button(std::string_view key) const {
    static const FakeButton missing{"", "", ButtonStyle::Normal, false, false, false};
    const FakeButton* button = Find(key);
    if (button == nullptr) ADD_FAILURE() << name() << " has no button \"" << key << "\"";
    return button != nullptr ? *button : missing;
  }
  // A button the operator can click: visible and enabled on an enabled bar.
  bool Usable(std::string_view key) const {
    const FakeButton& button = Button(key);
    return enabled && button.enabled && button.visible;
  }
  // What a click does before the window's handler runs: nothing on an unusable
  // button (false: the handler is not called), a check button changes its state.
  bool Click(std::string_view key) {
    FakeButton* button = Mutable(key);
    if (button == nullptr || !Usable(key)) return false;
    if (button->style == ButtonStyle::Check) button->pressed = !button->pressed;
    return true;
  }

  void AddButton(std::string_view key, std::string_view toolTip, ButtonStyle style) override {
    Record(style == ButtonStyle::Separator ? std::string("AddButton(Separator)")
                                           : "AddButton(" + std::string(key) + ", " +
                                                 std::string(toolTip) + ", " + Str(style) + ")");
    if (style != ButtonStyle::Separator && (key.empty() || Find(key) != nullptr)) {
      ADD_FAILURE() << name() << ": button key \"" << key << "\" empty or taken";
    }
    buttons.push_back(FakeButton{std::string(key), std::string(toolTip), style});
  }
  int ButtonCount() const override { return static_cast<int>(buttons.size()); }
  std::string ButtonKey(int position) const override {
    if (position < 1 || position > ButtonCount()) return "";
    const FakeButton& button = buttons[static_cast<std::size_t>(position - 1)];
    return button.style == ButtonStyle::Separator ? "" : button.key;
  }
  bool ButtonEnabled(std::string_view key) const override { return Button(key).enabled; }
  void SetButtonEnabled(std::string_view key, bool value) override {
    Record("[" + std::string(key) + "].Enabled=" + Str(value));
    if (FakeButton* button = Mutable(key)) button->enabled = value;
  }
  bool ButtonVisible(std::string_view key) const override { return Button(key).visible; }
  void SetButtonVisible(std::string_view key, bool value) override {
    Record("[" + std::string(key) + "].Visible=" + Str(value));
    if (FakeButton* button = Mutable(key)) button->visible = value;
  }
  bool ButtonPressed(std::string_view key) const override { return Button(key).pressed; }
  void SetButtonPressed(std::string_view key, bool value) override {
    Record("[" + std::string(key) + "].Pressed=" + Str(value));
    if (FakeButton* button = Mutable(key)) button->pressed = value;
  }
  bool Enabled() const override { return enabled; }
  void SetEnabled(bool value) override {
    Record("Enabled=" + Str(value));
    enabled = value;
  }
  void Repaint() override {
    Record("Repaint");
    ++repaints;
  }

 private:
  const FakeButton* Find(std::string_view key) const {
    for (const FakeButton& button : buttons) {
      if (button.style != ButtonStyle::Separator && button.key == key) return &button;
    }
    return nullptr;
  }
  FakeButton* Mutable(std::string_view key) {
    for (FakeButton& button : buttons) {
      if (button.style != ButtonStyle::Separator && button.key == key) return &button;
    }
    ADD_FAILURE() << name() << " has no button \"" << key << "\"";
    return nullptr;
  }
};

}  // namespace markwise::fakes
