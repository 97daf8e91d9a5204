#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

#include "engine/pipeline/operator_feedback.h"

class QLabel;
class QPushButton;

namespace markwise {

inline constexpr const char* kProgramTitle = "Markwise Verariz";
inline constexpr const char* kSystemInfoUnavailable =
    "System Information Is Unavailable At This Time";

// The desktops' system-information tools, in the order they are looked for.
QStringList SystemInfoTools();

// The first tool of SystemInfoTools() that `findExecutable` finds, as its full
// path; empty when none is installed.
QString FindSystemInfoTool(const std::function<QString(const QString&)>& findExecutable);

// "Version 1.1.0" from the program's version numbers.
QString VersionText();

// The about box frmAbout: title, version, a description and a warning, "OK"
// for Enter and Escape, and "&System Info..." which starts the desktop's
// system-information tool or says that none can be started.
class AboutBox final : public QDialog {
 public:
  AboutBox(Prompt& prompt, QWidget* parent = nullptr);

  // How the tool is found and started; tests put their own in.
  std::function<QString(const QString&)> findExecutable;
  std::function<bool(const QString&)> startProgram;

  void StartSystemInfo();

  QLabel& lblTitle() const { return *lblTitle_; }
  QLabel& lblVersion() const { return *lblVersion_; }
  QPushButton& cmdOK() const { return *cmdOK_; }
  QPushButton& cmdSysInfo() const { return *cmdSysInfo_; }

 private:
  Prompt& prompt_;
  QLabel* lblTitle_ = nullptr;
  QLabel* lblVersion_ = nullptr;
  QPushButton* cmdOK_ = nullptr;
  QPushButton* cmdSysInfo_ = nullptr;
};

// The program's picture: a form with one filled bubble.
QPixmap ProgramPicture(int size);

}  // namespace markwise
