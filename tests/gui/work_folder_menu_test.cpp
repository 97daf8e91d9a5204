/*
 * Builds the whole program over a Before folder that holds no profiles, writes one profile into an
 * After folder, then picks After through the settings menu entry. The test answers the modal
 * settings dialog from a zero-delay timer. It then checks that the settings, the settings store,
 * the folder paths, the loaded profiles, the window title and the profile strip all follow at
 * once.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/fakes/fake_settings_store.h"
#include "app/main_window.h"
#include "app/window_load.h"
#include "engine/storage/work_folders.h"
#include "gui/app_operations.h"
#include "gui/gui_test_registry.h"
#include "gui/markwise_window.h"
#include "gui/settings_dialog_widget.h"

namespace markwise {
namespace {

// The settings menu of the program put together: a folder chosen there is
// the window's at once, as the title, the strip and the store show.
class WorkFolderMenuTest : public QObject {
  Q_OBJECT

 private:
  // Creates the named folder under the temporary one, parents included, and returns its path.
  std::string Folder(const char* name) const {
    const std::string path = QDir(folder_.path()).filePath(name).toStdString();
    QDir().mkpath(QString::fromStdString(path));
    return path;
  }

  // Answers the settings dialog once it is open: the folder typed, then OK.
  static void ChooseInDialog(const std::string& folder) {
    // The timer has to be queued before the menu entry is triggered, because the dialog runs
    // modally; its event loop is where this callback fires and finds the dialog as the active
    // modal widget.
    QTimer::singleShot(0, [folder] {
      auto* dialog = dynamic_cast<SettingsDialogWidget*>(QApplication::activeModalWidget());
      QVERIFY(dialog != nullptr);
      dialog->txtWorkDir().setText(QString::fromStdString(folder));
      dialog->cmdOK().click();
    });
  }

 private slots:
  void initTestCase() { QVERIFY(folder_.isValid()); }

  void aFolderChosenInTheSettingsIsTakenAtOnce() {
    const std::string before = Folder("Before");
    const std::string after = Folder("After");
    QVERIFY(MakeWorkFolders(before).ok());
    QVERIFY(MakeWorkFolders(after).ok());
    // Only After gets a profile, so a count that rises from 0 to 1 shows the profiles were
    // reloaded from the new folder.
    QFile profile(QString::fromStdString(after + "/Profiles/Exam.bsp"));
    QVERIFY(profile.open(QIODevice::WriteOnly));
    profile.write(
        "<Markwise Profile=\"Exam.bsp\" Image=\"none.tif\" DPI_X=\"300\" DPI_Y=\"300\" "
        "Active=\"1\"><OMRs Count=\"0\"></OMRs></Markwise>");
    profile.close();

    MarkwiseWindow window;
    AppSettings settings;
    settings.WorkDir = before;
    fakes::FakeSettingsStore store;
    store.values["WorkDir"] = before;
    const SystemClock clock;
    MainWindow app(window.screen(), settings, clock);
    const AppOperations operations = ConnectAppOperations(window, app, settings, store);
    QVERIFY(LoadMainWindow(app, true, operations.buildProfileStrip));
    QCOMPARE(app.profiles.profiles.size(), std::size_t{0});
    window.show();

    ChooseInDialog(after);
    window.SettingsMenuEntry().trigger();

    QCOMPARE(settings.WorkDir, after);
    QCOMPARE(store.values["WorkDir"], after);
    QCOMPARE(app.folders.ProcessIn, WorkFoldersOf(after).ProcessIn);
    QCOMPARE(app.profiles.profiles.size(), std::size_t{1});
    // The title shows the folder with the platform's native separators.
    QCOMPARE(window.windowTitle(), QDir::toNativeSeparators(QString::fromStdString(after)));
    QCOMPARE(window.ImgThumbnail1().ThumbCount(), 1);
  }

 private:
  QTemporaryDir folder_;
};

MARKWISE_GUI_TEST(WorkFolderMenuTest);

}  // namespace
}  // namespace markwise

#include "work_folder_menu_test.moc"
