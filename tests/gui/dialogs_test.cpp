/*
 * Qt tests of the settings dialog, the About box, the message-box prompt, the file dialogs and the
 * single-instance lock. Settings are written as ini text into a temporary folder that lives as
 * long as the test object. Each test builds its own IniSettingsStore and AppSettings over one
 * file, so what a dialog saves can be checked in both. A modal dialog blocks in its own event
 * loop, so the tests queue a zero-delay timer before opening one; the timer finds the active modal
 * widget and answers it. Hooks on AboutBox replace the program lookup and start, so no real tool
 * runs.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "app/ini_settings_store.h"
#include "gui/about_box.h"
#include "gui/circle_preview.h"
#include "gui/file_dialogs_qt.h"
#include "gui/gui_test_registry.h"
#include "gui/message_box_prompt.h"
#include "gui/settings_dialog_widget.h"
#include "gui/single_instance.h"

namespace markwise {
namespace {

// Records what it was asked and answers OK.
struct RecordingPrompt final : Prompt {
  // Each entry is the title and the text joined by a bar, so an empty title gives a leading bar,
  // as in the system-info test.
  QStringList asked;
  PromptAnswer Ask(std::string_view text, std::string_view title, PromptButtons) override {
    asked << QString::fromStdString(std::string(title) + "|" + std::string(text));
    return PromptAnswer::Ok;
  }
};

// Collects the radius of each circle the preview holds, in the order Circles gives them.
std::vector<int> Radii(const CirclePreview& preview) {
  std::vector<int> radii;
  for (const PreviewCircle& circle : preview.Circles()) radii.push_back(circle.radius);
  return radii;
}

// One step up, as the Up key in the spin box gives it.
void ClickUp(QSpinBox& spinner) {
  // Focus is set first so that the Up key steps the value as a user's key press would.
  spinner.setFocus();
  QTest::keyClick(&spinner, Qt::Key_Up);
}

class DialogsTest : public QObject {
  Q_OBJECT

 private:
  // Valid from construction until the test object is destroyed; every ini file and work folder of
  // these tests goes here.
  QTemporaryDir folder_;

  // Writes content as UTF-8 to a file in folder_, replacing any earlier file of that name, and
  // returns its path.
  QString Ini(const QString& name, const QString& content) {
    const QString path = folder_.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(content.toUtf8());
    return path;
  }

 private slots:
  // Every later test writes into folder_, so an unusable temporary folder fails the run here.
  void initTestCase() { QVERIFY(folder_.isValid()); }

  void settingsDialogLoadsTheStoredValues() {
    const QString work = folder_.filePath("work1");
    QDir().mkpath(work);
    // The stored size 0 and threshold 75 differ from the AppSettings built below, which shows
    // which source the dialog believes.
    IniSettingsStore store(
        Ini("load.ini", "[Common]\nWorkDir=" + work + "\nVerariZize=0\nFillThreshold=75\n")
            .toStdString());
    AppSettings settings;
    settings.WorkDir = work.toStdString();
    settings.FillThreshold = 50;
    settings.DisplayDuringProcess = true;
    SettingsDialogWidget dialog(settings, store);

    QCOMPARE(dialog.objectName(), QString("frmSettings"));
    QCOMPARE(dialog.windowTitle(), QString("Configuration Settings"));
    // The stored threshold 75 wins over the 50 in settings and is copied into settings as soon as
    // the dialog is built.
    QCOMPARE(dialog.lblThreshold().text(), QString("75"));
    QCOMPARE(dialog.HScroll3().value(), 75);
    QCOMPARE(settings.FillThreshold, 75);
    // The stored size 0 lies outside the range 6 to 24 and opens as 14, and the store is rewritten
    // with 14 before anything is saved.
    QCOMPARE(dialog.HScroll1().value(), 14);
    QCOMPARE(dialog.HScroll1().suffix(), QString(" px"));
    QCOMPARE(dialog.HScroll3().suffix(), QString(" %"));
    // The label shows one pixel either side of the radius: 14 gives 13 - 15, matching the three
    // preview circles.
    QCOMPARE(dialog.lblSize().text(), QString("Radii 13 - 15 px"));
    QCOMPARE(store.ReadSetting("Common", "VerariZize"), std::string("14"));
    QCOMPARE(Radii(dialog.Picture1()), (std::vector<int>{13, 14, 15}));
    QCOMPARE(dialog.ShownFolder(), work.toStdString());
    QCOMPARE(dialog.txtWorkDir().text(), work);
    QVERIFY(dialog.chkDisplayDuringProcess().isChecked());
    QVERIFY(!dialog.chkProcessSingle().isChecked());
    QVERIFY(dialog.lblDirInfo().text().startsWith("Please select a suitable working folder"));
    QVERIFY(dialog.lblCircleInfo().text().startsWith("This bubble size is used for Profiling"));
    QVERIFY(dialog.cmdOK().isDefault());
    // A standard button box: OK and Cancel at the bottom, in the platform's order.
    QVERIFY(qobject_cast<QDialogButtonBox*>(dialog.cmdOK().parentWidget()) != nullptr);
    QVERIFY(dialog.cmdCancel().parentWidget() == dialog.cmdOK().parentWidget());
    // The Reset button names the default size it restores.
    QCOMPARE(dialog.cmdReset().text(), QString("Reset to Default (14)"));
    QCOMPARE(dialog.HScroll1().minimum(), 6);
    QCOMPARE(dialog.HScroll1().maximum(), 24);
    QCOMPARE(dialog.HScroll3().minimum(), 1);
    QCOMPARE(dialog.HScroll3().maximum(), 100);
  }

  // A first start proposes a folder of its own, and a typed "~" is the home folder.
  void aFirstStartProposesAFolderInTheHomeFolder() {
    IniSettingsStore store(Ini("first.ini", "").toStdString());
    AppSettings settings;
    SettingsDialogWidget dialog(settings, store);
    // With no stored folder the field proposes Markwise in the home folder, but nothing is written
    // until the dialog is saved.
    QCOMPARE(dialog.txtWorkDir().text(), QDir::homePath() + "/Markwise");
    QVERIFY(store.ReadSetting("Common", "WorkDir").empty());
    dialog.txtWorkDir().setText("~/Elsewhere");
    // ShownFolder expands a leading ~ to the home path.
    QCOMPARE(dialog.ShownFolder(), (QDir::homePath() + "/Elsewhere").toStdString());
  }

  void theSpinnersRedrawAndResetLeavesTheRest() {
    const QString work = folder_.filePath("work2");
    QDir().mkpath(work);
    IniSettingsStore store(
        Ini("spin.ini", "[Common]\nWorkDir=" + work + "\nVerariZize=14\nFillThreshold=50\n")
            .toStdString());
    AppSettings settings;
    settings.WorkDir = work.toStdString();
    SettingsDialogWidget dialog(settings, store);
    dialog.show();
    // The dialog is shown and exposed so that focus and key clicks reach the spinners.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    ClickUp(dialog.HScroll1());
    // One step from 14 gives 15, so the label becomes 14 - 16 and the circles are redrawn at 14,
    // 15 and 16.
    QCOMPARE(dialog.HScroll1().value(), 15);
    QCOMPARE(dialog.lblSize().text(), QString("Radii 14 - 16 px"));
    QCOMPARE(Radii(dialog.Picture1()), (std::vector<int>{14, 15, 16}));
    ClickUp(dialog.HScroll3());
    QCOMPARE(dialog.lblThreshold().text(), QString("51"));

    // Reset puts only the size back to 14; the threshold keeps its 51.
    QTest::mouseClick(&dialog.cmdReset(), Qt::LeftButton);
    QCOMPARE(dialog.HScroll1().value(), 14);
    QCOMPARE(dialog.lblSize().text(), QString("Radii 13 - 15 px"));
    QCOMPARE(dialog.HScroll3().value(), 51);
  }

  void saveWritesEverythingAndMakesTheFolders() {
    const QString before = folder_.filePath("before");
    const QString chosen = folder_.filePath("chosen");
    QDir().mkpath(before);
    QDir().mkpath(chosen);
    IniSettingsStore store(
        Ini("save.ini", "[Common]\nWorkDir=" + before + "\nVerariZize=14\nFillThreshold=50\n")
            .toStdString());
    AppSettings settings;
    settings.WorkDir = before.toStdString();
    SettingsDialogWidget dialog(settings, store);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The folder set here is the one OK saves, as the WorkDir read back below shows.
    dialog.ShowFolder(chosen.toStdString());
    QTest::mouseClick(&dialog.chkProcessSingle(), Qt::LeftButton);
    ClickUp(dialog.HScroll1());

    // OK writes the store and settings together and creates the work folders, ProcessIn among
    // them, under the chosen folder.
    QTest::mouseClick(&dialog.cmdOK(), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(store.ReadSetting("Common", "WorkDir"), chosen.toStdString());
    QCOMPARE(store.ReadSetting("Common", "VerariZize"), std::string("15"));
    QCOMPARE(store.ReadSetting("Common", "ProcessSingle"), std::string("1"));
    QCOMPARE(settings.WorkDir, chosen.toStdString());
    QCOMPARE(settings.VerariZize, 15);
    QVERIFY(settings.ProcessSingle);
    QVERIFY(QDir(chosen + "/ProcessIn").exists());
  }

  void escapeCancelsFromAnyControl() {
    const QString work = folder_.filePath("work3");
    QDir().mkpath(work);
    IniSettingsStore store(
        Ini("esc.ini", "[Common]\nWorkDir=" + work + "\nVerariZize=14\nFillThreshold=50\n")
            .toStdString());
    AppSettings settings;
    settings.WorkDir = work.toStdString();
    SettingsDialogWidget dialog(settings, store);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    ClickUp(dialog.HScroll3());
    dialog.txtWorkDir().setFocus();
    // Escape in the text field still rejects the dialog; the threshold raised to 51 reaches
    // neither the store nor settings.
    QTest::keyClick(&dialog.txtWorkDir(), Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(store.ReadSetting("Common", "FillThreshold"), std::string("50"));
    QCOMPARE(settings.FillThreshold, 50);
  }

  void theInkThresholdOpensItsLevelOnlyWhenFixedAndIsSaved() {
    const QString work = folder_.filePath("work4");
    QDir().mkpath(work);
    IniSettingsStore store(
        Ini("ink.ini",
            "[Common]\nWorkDir=" + work + "\nVerariZize=14\nFillThreshold=50\n" + "Threshold=90\n")
            .toStdString());
    AppSettings settings;
    settings.WorkDir = work.toStdString();
    // Fixed(90) matches the stored Threshold=90, so the combo opens on Fixed level with the
    // spinner at 90.
    settings.Threshold = InkThreshold::Fixed(90);
    SettingsDialogWidget dialog(settings, store);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.cboThreshold().currentText(), QString("Fixed level"));
    QCOMPARE(dialog.spnThresholdLevel().value(), 90);
    QCOMPARE(dialog.spnThresholdLevel().minimum(), 1);
    QCOMPARE(dialog.spnThresholdLevel().maximum(), 254);
    QVERIFY(dialog.spnThresholdLevel().isEnabled());

    // Index 0 is Automatic: it disables the level spinner, and saving writes auto instead of a
    // number.
    dialog.cboThreshold().setCurrentIndex(0);
    QCOMPARE(dialog.cboThreshold().currentText(), QString("Automatic"));
    QVERIFY(!dialog.spnThresholdLevel().isEnabled());
    QTest::mouseClick(&dialog.cmdOK(), Qt::LeftButton);
    QCOMPARE(store.ReadSetting("Common", "Threshold"), std::string("auto"));
    QVERIFY(settings.Threshold.Automatic());
  }

  void aboutBoxShowsTitleAndVersion() {
    RecordingPrompt prompt;
    AboutBox about(prompt);
    QCOMPARE(about.objectName(), QString("frmAbout"));
    QCOMPARE(about.windowTitle(), QString("About Markwise Verariz"));
    QCOMPARE(about.lblTitle().text(), QString("Markwise Verariz"));
    QCOMPARE(about.lblVersion().text(), QString("Version 1.1.0"));
    QCOMPARE(about.cmdSysInfo().text(), QString("&System Info..."));
    QVERIFY(about.cmdOK().isDefault());
  }

  // Each row runs the test below once with its key.
  void aboutBoxClosesOnEnterAndOnEscape_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
  }

  void aboutBoxClosesOnEnterAndOnEscape() {
    QFETCH(int, key);
    RecordingPrompt prompt;
    AboutBox about(prompt);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    // Both Return and Escape close the box.
    QTest::keyClick(&about, static_cast<Qt::Key>(key));
    QVERIFY(!about.isVisible());
  }

  void systemInfoStartsTheFirstToolFound() {
    RecordingPrompt prompt;
    AboutBox about(prompt);
    QString started;
    // The stub finds only two tools. The click starts kinfocenter, so it is tried before the
    // other, and a successful start asks nothing.
    about.findExecutable = [](const QString& name) {
      return name == "kinfocenter" || name == "gnome-system-monitor" ? "/usr/bin/" + name
                                                                     : QString();
    };
    about.startProgram = [&started](const QString& program) {
      started = program;
      return true;
    };
    QTest::mouseClick(&about.cmdSysInfo(), Qt::LeftButton);
    QCOMPARE(started, QString("/usr/bin/kinfocenter"));
    QVERIFY(prompt.asked.isEmpty());
  }

  void systemInfoWithoutAToolSaysSo_data() {
    QTest::addColumn<bool>("installed");
    QTest::newRow("none installed") << false;
    QTest::newRow("fails to start") << true;
  }

  void systemInfoWithoutAToolSaysSo() {
    QFETCH(bool, installed);
    RecordingPrompt prompt;
    AboutBox about(prompt);
    // Either no tool is found or every tool found fails to start; both cases end in the same one
    // prompt with an empty title.
    about.findExecutable = [installed](const QString& name) {
      return installed ? "/usr/bin/" + name : QString();
    };
    about.startProgram = [](const QString&) { return false; };
    QTest::mouseClick(&about.cmdSysInfo(), Qt::LeftButton);
    QCOMPARE(prompt.asked, QStringList({"|System Information Is Unavailable At This Time"}));
  }

  void messageBoxesCarryTheDefaultTitle() {
    MessageBoxPrompt prompt;
    QString title;
    // Queued before Ask, the timer fires inside the message box's own loop, records the title and
    // presses Cancel.
    QTimer::singleShot(0, [&title] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      title = box->windowTitle();
      box->button(QMessageBox::Cancel)->click();
    });
    const PromptAnswer answer =
        prompt.Ask("Save changes to Profile \"x\"?", "", PromptButtons::YesNoCancel);
    QCOMPARE(title, QString("Markwise"));
    QCOMPARE(answer, PromptAnswer::Cancel);
  }

  void enterGivesTheDefaultAnswer_data() {
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("answer");
    QTest::newRow("ok") << int(PromptButtons::Ok) << int(PromptAnswer::Ok);
    QTest::newRow("yes or no") << int(PromptButtons::YesNo) << int(PromptAnswer::Yes);
    QTest::newRow("yes, no or cancel") << int(PromptButtons::YesNoCancel) << int(PromptAnswer::Yes);
    // YesNoDefaultNo makes No the default button, so Enter gives No; the other rows default to Ok
    // or Yes.
    QTest::newRow("not to be undone")
        << int(PromptButtons::YesNoDefaultNo) << int(PromptAnswer::No);
  }

  // Enter pressed in haste takes the default button: never Yes for a step
  // that cannot be undone.
  void enterGivesTheDefaultAnswer() {
    QFETCH(int, buttons);
    MessageBoxPrompt prompt;
    // Presses Return on whatever modal box is open, which takes its default button.
    QTimer::singleShot(0, [] {
      if (QWidget* box = QApplication::activeModalWidget()) {
        QTest::keyClick(box, Qt::Key_Return);
      }
    });
    const PromptAnswer answer =
        prompt.Ask("Delete profile \"exam\"?", "", static_cast<PromptButtons>(buttons));
    QTEST(int(answer), "answer");
  }

  void fileDialogFiltersBecomeQtFilters_data() {
    QTest::addColumn<QString>("given");
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<QString>("suffix");
    // Each filter is a description and a pattern list separated by a bar. Semicolons become spaces
    // inside the parentheses, a bare description such as Profiles gets its patterns appended, and
    // the default suffix is the extension of the first pattern.
    QTest::newRow("profiles") << "Markwise Profiles (*.Bsp)|*.Bsp"
                              << QStringList({"Markwise Profiles (*.Bsp)"}) << "Bsp";
    QTest::newRow("images") << "Image Files (*.Tif;*.Jpg;*.Png)|*.Tif;*.Jpg;*.Png"
                            << QStringList({"Image Files (*.Tif *.Jpg *.Png)"}) << "Tif";
    QTest::newRow("two pairs") << "Profiles|*.bsp|All Files|*.*"
                               << QStringList({"Profiles (*.bsp)", "All Files (*.*)"}) << "bsp";
    QTest::newRow("none") << "" << QStringList() << "";
  }

  void fileDialogFiltersBecomeQtFilters() {
    QFETCH(QString, given);
    QTEST(NameFiltersOf(given.toStdString()), "filters");
    QTEST(DefaultSuffixOf(given.toStdString()), "suffix");
  }

  void theSaveDialogOpensInTheFolderWithTheName() {
    const QString profiles = folder_.filePath("Profiles");
    QDir().mkpath(profiles);
    QtFileDialogs dialogs;
    QString shownFolder;
    QTimer::singleShot(0, [&shownFolder] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      shownFolder = dialog->directory().absolutePath();
      // Accepting the dialog as it opened returns the proposed name joined to the folder.
      static_cast<QDialog*>(dialog)->accept();
    });
    const std::optional<std::string> chosen = dialogs.SaveFile(
        {profiles.toStdString(), "New.Bsp", "Markwise Profiles (*.Bsp)|*.Bsp", false});
    QCOMPARE(shownFolder, profiles);
    QVERIFY(chosen.has_value());
    QCOMPARE(QString::fromStdString(*chosen), profiles + "/New.Bsp");
  }

  void aCancelledDialogGivesNothing() {
    QtFileDialogs dialogs;
    QTimer::singleShot(0, [] {
      if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        // A rejected dialog makes OpenFile return no value.
        dialog->reject();
      }
    });
    QVERIFY(!dialogs
                 .OpenFile({folder_.path().toStdString(), "",
                            "Image Files (*.Tif;*.Jpg;*.Png)|*.Tif;*.Jpg;*.Png", true})
                 .has_value());
  }

  void asecondCopyFindsTheLockTaken() {
    const QString path = folder_.filePath("copy.lock");
    {
      // Two locks on one path in one process: the second finds it held, and leaving the block
      // frees it for the later lock.
      const SingleInstance first(path);
      QVERIFY(first.Acquired());
      const SingleInstance second(path);
      QVERIFY(!second.Acquired());
    }
    const SingleInstance later(path);
    QVERIFY(later.Acquired());
  }

  // A copy that crashed leaves its lock file; the next start takes it over.
  void aLockLeftByAnEndedCopyIsTakenOver() {
    QProcess ended;
    // Runs a process to its end so that its pid belongs to a copy that is gone.
    ended.start("true");
    QVERIFY(ended.waitForStarted());
    const qint64 pid = ended.processId();
    QVERIFY(ended.waitForFinished());
    const QString path =
        Ini("stale.lock", QString("%1\nmarkwise\n%2\n").arg(pid).arg(QSysInfo::machineHostName()));
    const SingleInstance next(path);
    QVERIFY(next.Acquired());
  }
};

// Registers the class under its name with the shared GUI test main.
MARKWISE_GUI_TEST(DialogsTest);

}  // namespace
}  // namespace markwise

#include "dialogs_test.moc"
