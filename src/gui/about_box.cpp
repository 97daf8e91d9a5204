/*
 * Builds the about dialog and the program's drawn picture. The constructor lays out labels, a
 * separator and two buttons. The System Info button runs StartSystemInfo, which asks
 * FindSystemInfoTool for the first tool the findExecutable hook finds and starts it through the
 * startProgram hook, or shows a prompt otherwise. Both hooks are public and read at click time, so
 * they can be replaced after construction.
 */
#include "gui/about_box.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace markwise {

QStringList SystemInfoTools() {
  return {"hardinfo2",           "hardinfo",          "kinfocenter", "gnome-system-monitor",
          "mate-system-monitor", "xfce4-taskmanager", "lxtask"};
}

// Stops at the first non-empty path, so an earlier name in SystemInfoTools() wins when several are
// installed.
QString FindSystemInfoTool(const std::function<QString(const QString&)>& findExecutable) {
  for (const QString& tool : SystemInfoTools()) {
    QString path = findExecutable(tool);
    if (!path.isEmpty()) return path;
  }
  return {};
}

QString VersionText() {
  // Each arg() fills the lowest remaining placeholder, which gives major.minor.patch.
  return QString("Version %1.%2.%3")
      .arg(MARKWISE_VERSION_MAJOR)
      .arg(MARKWISE_VERSION_MINOR)
      .arg(MARKWISE_VERSION_PATCH);
}

QPixmap ProgramPicture(int size) {
  QPixmap picture(size, size);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing, true);
  // Drawing happens on a 32-unit grid scaled to the pixmap. For size 48 the factor is 1.5, so the
  // page rectangle (5,2,22,28) covers 7.5,3 to 40.5,45 in pixels.
  painter.scale(size / 32.0, size / 32.0);
  painter.setPen(QPen(QColor(60, 60, 60), 1.2));
  painter.setBrush(Qt::white);
  painter.drawRect(QRectF(5, 2, 22, 28));
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      // A three-by-three grid of bubbles, 5 units apart across and 7 down; the one where row
      // equals column is dark, so each row has one filled bubble.
      const bool filled = row == column;
      painter.setBrush(filled ? QColor(30, 30, 30) : QColor(Qt::white));
      painter.drawEllipse(QPointF(11 + column * 5, 10 + row * 7), 1.8, 1.8);
    }
  }
  return picture;
}

// By default the tool is looked up on PATH and started detached, with no arguments.
AboutBox::AboutBox(Prompt& prompt, QWidget* parent)
    : QDialog(parent),
      findExecutable([](const QString& name) { return QStandardPaths::findExecutable(name); }),
      startProgram([](const QString& program) { return QProcess::startDetached(program, {}); }),
      prompt_(prompt) {
  setObjectName("frmAbout");
  setWindowTitle(QString("About ") + kProgramTitle);

  auto* picIcon = new QLabel(this);
  picIcon->setObjectName("picIcon");
  picIcon->setPixmap(ProgramPicture(48));
  picIcon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

  lblTitle_ = new QLabel(kProgramTitle, this);
  lblTitle_->setObjectName("lblTitle");
  QFont title("Arial");
  // The title is 1.6 times the dialog's own font size, so 9 pt becomes 14.4 pt.
  title.setPointSizeF(font().pointSizeF() * 1.6);
  title.setBold(true);
  lblTitle_->setFont(title);
  lblVersion_ = new QLabel(VersionText(), this);
  lblVersion_->setObjectName("lblVersion");
  auto* lblDescription = new QLabel(
      "Reads filled-in bubble forms from scanned pages: form profiles, batch recognition and "
      "review.",
      this);
  lblDescription->setObjectName("lblDescription");
  lblDescription->setWordWrap(true);

  auto* line = new QFrame(this);
  line->setObjectName("Line1");
  line->setFrameStyle(QFrame::HLine | QFrame::Sunken);

  auto* lblDisclaimer = new QLabel(
      "Warning: this program is protected by copyright. Copying or distributing it, or any part "
      "of it, without the permission of its owner is not allowed.",
      this);
  lblDisclaimer->setObjectName("lblDisclaimer");
  lblDisclaimer->setWordWrap(true);

  cmdOK_ = new QPushButton("OK", this);
  cmdOK_->setObjectName("cmdOK");
  cmdOK_->setDefault(true);
  cmdSysInfo_ = new QPushButton("&System Info...", this);
  cmdSysInfo_->setObjectName("cmdSysInfo");
  connect(cmdOK_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cmdSysInfo_, &QPushButton::clicked, this, [this] { StartSystemInfo(); });

  auto* text = new QVBoxLayout();
  text->addWidget(lblTitle_);
  text->addWidget(lblVersion_);
  text->addSpacing(8);
  text->addWidget(lblDescription);
  auto* top = new QHBoxLayout();
  top->addWidget(picIcon);
  top->addLayout(text, 1);
  auto* buttons = new QVBoxLayout();
  buttons->addWidget(cmdOK_);
  buttons->addWidget(cmdSysInfo_);
  buttons->addStretch(1);
  auto* bottom = new QHBoxLayout();
  bottom->addWidget(lblDisclaimer, 1);
  bottom->addLayout(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(line);
  layout->addLayout(bottom);
  // Only the width is fixed; the height follows the layout, and the word-wrapped labels grow
  // downward to fit 430 pixels.
  setFixedWidth(430);
}

void AboutBox::StartSystemInfo() {
  const QString tool = FindSystemInfoTool(findExecutable);
  // A missing tool and a failed start both end at the same prompt.
  if (!tool.isEmpty() && startProgram(tool)) return;
  prompt_.Ask(kSystemInfoUnavailable, "", PromptButtons::Ok);
}

}  // namespace markwise
