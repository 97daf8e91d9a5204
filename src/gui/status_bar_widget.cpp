/*
 * Builds the status bar from keyed plain-text panels whose text is cut short with an ellipsis at
 * the right when it is too wide. The constructor adds the panels in order through AddPanel, which
 * records each one under its key. SetPanelText and PanelText look panels up by that key; for a key
 * never added they do nothing or give an empty string.
 */
#include "gui/status_bar_widget.h"

#include <QLabel>
#include <QPainter>
#include <QStyle>

#include "gui/qt_text.h"

namespace markwise {
namespace {

// A panel too narrow for its text ends it with "…"; the tool tip holds it whole.
class ElidedLabel final : public QLabel {
 public:
  explicit ElidedLabel(QWidget* parent) : QLabel(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    drawFrame(&painter);
    // The text area is the frame's contents less the margin, inset two more pixels on each side so
    // the text keeps off the frame.
    const QRect area = contentsRect().adjusted(margin() + 2, margin(), -margin() - 2, -margin());
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    style()->drawItemText(&painter, area, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(),
                          shown, foregroundRole());
  }
};

}  // namespace

StatusBarWidget::StatusBarWidget(QWidget* parent) : QStatusBar(parent) {
  setObjectName("StatusBar1");
  setSizeGripEnabled(true);
  AddPanel("File", 170, 0);
  AddPanel("Message", 200, 1);
  AddPanel("Progress", 150, 0);
  AddPanel("ElapsedTime", 150, 0);
}

void StatusBarWidget::AddPanel(const char* key, int width, int stretch) {
  auto* panel = new ElidedLabel(this);
  panel->setObjectName(QString::fromLatin1(key));
  panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  panel->setTextFormat(Qt::PlainText);
  if (stretch > 0) {
    // A long message must not widen the window.
    panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    panel->setMinimumWidth(width);
  } else {
    // Fixed panels keep their width whatever their text.
    panel->setFixedWidth(width);
    panel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  }
  addWidget(panel, stretch);
  panels_.emplace(key, panel);
}

void StatusBarWidget::SetPanelText(std::string_view key, std::string_view text) {
  const auto found = panels_.find(key);
  if (found == panels_.end()) return;
  found->second->setText(ToQString(text));
  // The tool tip repeats the whole text, since paintEvent may show it cut short.
  found->second->setToolTip(found->second->text());
}

QString StatusBarWidget::PanelText(std::string_view key) const {
  const auto found = panels_.find(key);
  return found != panels_.end() ? found->second->text() : QString();
}

}  // namespace markwise
