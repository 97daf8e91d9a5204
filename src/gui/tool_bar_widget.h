#pragma once

#include <QToolBar>
#include <functional>
#include <string>
#include <vector>

#include "app/tool_bar.h"

class QAction;

namespace markwise {

// A tool bar (MainToolbar, CfgToolBar) whose buttons are actions found by
// key, each with the picture of its key. A click reaches the app through
// onButton with the key; a check button has toggled by then.
class ToolBarWidget final : public QToolBar, public ToolBar {
 public:
  ToolBarWidget(const QString& objectName, QWidget* parent = nullptr);

  void AddButton(std::string_view key, std::string_view toolTip, ButtonStyle style) override;
  int ButtonCount() const override { return static_cast<int>(buttons_.size()); }
  std::string ButtonKey(int position) const override;

  bool ButtonEnabled(std::string_view key) const override;
  void SetButtonEnabled(std::string_view key, bool enabled) override;
  bool ButtonVisible(std::string_view key) const override;
  void SetButtonVisible(std::string_view key, bool visible) override;
  bool ButtonPressed(std::string_view key) const override;
  void SetButtonPressed(std::string_view key, bool pressed) override;

  bool Enabled() const override { return !testAttribute(Qt::WA_ForceDisabled); }
  void SetEnabled(bool enabled) override { setEnabled(enabled); }
  void Repaint() override { update(); }

  std::function<void(const std::string& key)> onButton;

  // The action of a key (the first one added with it); null when absent.
  QAction* ActionOf(std::string_view key) const;

 private:
  struct Button {
    std::string key;  // empty for a separator
    QAction* action = nullptr;
  };
  std::vector<Button> buttons_;
};

}  // namespace markwise
