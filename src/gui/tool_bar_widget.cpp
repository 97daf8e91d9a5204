/*
 * Builds a fixed, icon-only tool bar whose buttons are added in order as actions and then
 * addressed by key. AddButton records every entry, separators included, so the positions that
 * ButtonKey uses count separators too. Each getter and setter finds its action through ActionOf;
 * for an unknown key a setter does nothing and a getter answers false.
 */
#include "gui/tool_bar_widget.h"

#include <QAction>

#include "gui/qt_text.h"
#include "gui/tool_icons.h"

namespace markwise {

ToolBarWidget::ToolBarWidget(const QString& objectName, QWidget* parent) : QToolBar(parent) {
  setObjectName(objectName);
  setWindowTitle(objectName);
  setMovable(false);
  setFloatable(false);
  setToolButtonStyle(Qt::ToolButtonIconOnly);
  setIconSize(QSize(24, 24));
  setContextMenuPolicy(Qt::PreventContextMenu);
}

void ToolBarWidget::AddButton(std::string_view key, std::string_view toolTip, ButtonStyle style) {
  if (style == ButtonStyle::Separator) {
    // A separator takes a position with an empty key, which ActionOf never matches.
    buttons_.push_back(Button{{}, addSeparator()});
    return;
  }
  QAction* action = addAction(ToolIcon(key), ToQString(key));
  action->setObjectName(ToQString(key));
  action->setToolTip(ToQString(toolTip));
  action->setCheckable(style == ButtonStyle::Check);
  // The key is copied because the view need not outlive the call, while the click handler keeps
  // the key.
  const std::string owned(key);
  connect(action, &QAction::triggered, this, [this, owned] {
    if (onButton) onButton(owned);
  });
  buttons_.push_back(Button{owned, action});
}

std::string ToolBarWidget::ButtonKey(int position) const {
  // Positions run from 1 to ButtonCount; any other position gives an empty key.
  if (position < 1 || position > ButtonCount()) return {};
  return buttons_[static_cast<std::size_t>(position - 1)].key;
}

QAction* ToolBarWidget::ActionOf(std::string_view key) const {
  // Without this check an empty key would match the first separator and return its action.
  if (key.empty()) return nullptr;
  for (const Button& button : buttons_) {
    if (button.key == key) return button.action;
  }
  return nullptr;
}

bool ToolBarWidget::ButtonEnabled(std::string_view key) const {
  const QAction* action = ActionOf(key);
  return action != nullptr && action->isEnabled();
}

void ToolBarWidget::SetButtonEnabled(std::string_view key, bool enabled) {
  if (QAction* action = ActionOf(key)) action->setEnabled(enabled);
}

bool ToolBarWidget::ButtonVisible(std::string_view key) const {
  const QAction* action = ActionOf(key);
  return action != nullptr && action->isVisible();
}

void ToolBarWidget::SetButtonVisible(std::string_view key, bool visible) {
  if (QAction* action = ActionOf(key)) action->setVisible(visible);
}

bool ToolBarWidget::ButtonPressed(std::string_view key) const {
  const QAction* action = ActionOf(key);
  return action != nullptr && action->isChecked();
}

void ToolBarWidget::SetButtonPressed(std::string_view key, bool pressed) {
  if (QAction* action = ActionOf(key)) action->setChecked(pressed);
}

}  // namespace markwise
