#include "gui/status_bar_widget.h"

#include <QLabel>

#include "gui/qt_text.h"

namespace markwise {

StatusBarWidget::StatusBarWidget(QWidget* parent) : QStatusBar(parent) {
  setObjectName("StatusBar1");
  setSizeGripEnabled(true);
  AddPanel("File", 170, 0);
  AddPanel("Message", 200, 1);
  AddPanel("Progress", 90, 0);
  AddPanel("ElapsedTime", 150, 0);
}

void StatusBarWidget::AddPanel(const char* key, int width, int stretch) {
  auto* panel = new QLabel(this);
  panel->setObjectName(QString::fromLatin1(key));
  panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  panel->setTextFormat(Qt::PlainText);
  if (stretch > 0) {
    // A long message must not widen the window.
    panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    panel->setMinimumWidth(width);
  } else {
    panel->setFixedWidth(width);
  }
  addWidget(panel, stretch);
  panels_.emplace(key, panel);
}

void StatusBarWidget::SetPanelText(std::string_view key, std::string_view text) {
  const auto found = panels_.find(key);
  if (found == panels_.end()) return;
  found->second->setText(ToQString(text));
  found->second->setToolTip(found->second->text());
}

QString StatusBarWidget::PanelText(std::string_view key) const {
  const auto found = panels_.find(key);
  return found != panels_.end() ? found->second->text() : QString();
}

}  // namespace markwise
