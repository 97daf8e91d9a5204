/*
 * Implements Prompt with a modal QMessageBox. The button set chooses the icon, the default button
 * and the button that Escape gives. The button clicked is then mapped back to a PromptAnswer.
 */
#include "gui/message_box_prompt.h"

#include <QMessageBox>

#include "gui/qt_text.h"

namespace markwise {

PromptAnswer MessageBoxPrompt::Ask(std::string_view text, std::string_view title,
                                   PromptButtons buttons) {
  // parent_ is a QPointer, so if the parent window has been destroyed, data() gives null and the
  // box opens without a parent.
  QMessageBox box(parent_.data());
  box.setWindowTitle(title.empty() ? QString::fromLatin1(kDefaultMessageTitle) : ToQString(title));
  box.setText(ToQString(text));
  // Plain text, so text holding markup characters is shown exactly as written.
  box.setTextFormat(Qt::PlainText);
  switch (buttons) {
    case PromptButtons::Ok:
      box.setIcon(QMessageBox::Information);
      box.setStandardButtons(QMessageBox::Ok);
      box.setDefaultButton(QMessageBox::Ok);
      box.setEscapeButton(QMessageBox::Ok);
      break;
    case PromptButtons::YesNo:
      box.setIcon(QMessageBox::Question);
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      box.setDefaultButton(QMessageBox::Yes);
      box.setEscapeButton(QMessageBox::No);
      break;
    case PromptButtons::YesNoDefaultNo:
      box.setIcon(QMessageBox::Question);
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      box.setDefaultButton(QMessageBox::No);
      box.setEscapeButton(QMessageBox::No);
      break;
    case PromptButtons::YesNoCancel:
      box.setIcon(QMessageBox::Question);
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      box.setDefaultButton(QMessageBox::Yes);
      box.setEscapeButton(QMessageBox::Cancel);
      break;
  }
  switch (box.exec()) {
    case QMessageBox::Yes:
      return PromptAnswer::Yes;
    case QMessageBox::No:
      return PromptAnswer::No;
    case QMessageBox::Cancel:
      return PromptAnswer::Cancel;
    // Any other result, such as Ok or the box being closed, gives Ok for the Ok set, Cancel where
    // Cancel was offered, and No otherwise.
    default:
      if (buttons == PromptButtons::Ok) return PromptAnswer::Ok;
      return buttons == PromptButtons::YesNoCancel ? PromptAnswer::Cancel : PromptAnswer::No;
  }
}

}  // namespace markwise
