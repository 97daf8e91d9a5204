/*
 * Builds the whole program over a temporary working folder, puts result pages into its ProcessOut
 * folder, switches to review mode and checks the review list the way a user would meet it. Program
 * wires up the window, settings, clock, MainWindow and a fake settings store. The first test works
 * the list only through real header clicks and typed filter text, then reads back which rows stay
 * visible. The second follows the F3 action as the form commands are shown and hidden.
 */
#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "app/fakes/fake_settings_store.h"
#include "app/main_window.h"
#include "app/review_mode.h"
#include "engine/formats/form_result.h"
#include "engine/pipeline/work_folder_setup.h"
#include "engine/storage/atomic_file.h"
#include "gui/app_operations.h"
#include "gui/gui_test_registry.h"
#include "gui/markwise_window.h"
#include "gui/page_files.h"

namespace markwise {
namespace {

// The review list of the program put together, over a working folder whose
// ProcessOut holds pages with results flagged or clean.
class ReviewListViewTest : public QObject {
  Q_OBJECT

 private:
  struct Program {
    // Members are built in declaration order, so window, settings and clock exist before app calls
    // Settings here, and store exists before the body connects the operations.
    explicit Program(const QString& workDir) : app(window.screen(), Settings(workDir), clock) {
      ConnectAppOperations(window, app, settings, store);
      app.toolBars.CreateToolbarButtons();
      window.AttachCommandMenus();
    }
    AppSettings& Settings(const QString& workDir) {
      settings.WorkDir = workDir.toStdString();
      // Answers every question from CreateWorkFolders with Ok, so creating the folders never waits
      // on a dialog.
      struct : Prompt {
        PromptAnswer Ask(std::string_view, std::string_view, PromptButtons) override {
          return PromptAnswer::Ok;
        }
      } quiet;
      CreateWorkFolders(settings.WorkDir, quiet);
      return settings;
    }

    MarkwiseWindow window;
    AppSettings settings;
    SystemClock clock;
    MainWindow app;
    fakes::FakeSettingsStore store;
  };

  // Writes base.tif as a drawn page and base.xml as its result with the given flags; an empty
  // flags string gives a clean page.
  static void PutForm(const MainWindow& app, const std::string& base, const std::string& flags) {
    guitest::SavePage(QString::fromStdString(app.folders.ProcessOut), (base + ".tif").c_str(),
                      guitest::DrawnPage(100, 100, 10, 10, 20));
    FormResult result;
    result.profile = "P";
    result.image = base + ".tif";
    result.confidence = 90;
    result.flags = flags;
    QVERIFY(WriteFileAtomically(app.folders.ProcessOut + base + ".xml", FormatFormResult(result)));
  }

  // Column 0 texts of the rows the filter leaves visible, in the list's current order.
  static QStringList Shown(const QTreeWidget& list) {
    QStringList texts;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
      if (!list.topLevelItem(i)->isHidden()) texts << list.topLevelItem(i)->text(0);
    }
    return texts;
  }

  static void ClickHeader(QTreeWidget& list, int section) {
    QHeaderView& header = *list.header();
    // The middle of the section in viewport coordinates, so the click lands on that section and
    // the header's own sort toggle runs.
    const QPoint at(header.sectionViewportPosition(section) + header.sectionSize(section) / 2,
                    header.height() / 2);
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, at);
  }

 private slots:
  void headerClicksSortAndTheFilterKeepsMatchingPages() {
    QTemporaryDir work;
    Program program(work.path());
    PutForm(program.app, "scan10", "");
    PutForm(program.app, "scan9", "");
    PutForm(program.app, "scan2", "multi");
    PutForm(program.app, "Scan1", "blank,unsure");
    MarkwiseWindow& window = program.window;
    window.resize(1200, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    SwitchReviewMode(program.app);
    QCoreApplication::processEvents();

    KeyedListWidget& list = window.lvwReview();
    QVERIFY(list.isVisible());
    QVERIFY(window.ReviewFilter().isVisible());
    QCOMPARE(window.ReviewFilter().placeholderText(), QString("Filter"));
    for (int section = 0; section < list.columnCount(); ++section) {
      QCOMPARE(list.header()->sectionResizeMode(section), QHeaderView::Interactive);
    }
    // The expected order treats case as equal and compares numbers by value: Scan1 comes first and
    // scan10 follows scan9.
    QCOMPARE(Shown(list), QStringList({"Scan1.xml", "scan2.xml", "scan9.xml", "scan10.xml"}));
    QCOMPARE(list.topLevelItem(0)->text(2), QString("blank,unsure"));
    QCOMPARE(list.header()->sortIndicatorSection(), 2);

    // The first click on the name column sorts ascending and keeps the same order; the second
    // click reverses it.
    ClickHeader(list, 0);
    QCOMPARE(Shown(list), QStringList({"Scan1.xml", "scan2.xml", "scan9.xml", "scan10.xml"}));
    QCOMPARE(list.header()->sortIndicatorSection(), 0);
    QCOMPARE(list.header()->sortIndicatorOrder(), Qt::AscendingOrder);
    ClickHeader(list, 0);
    QCOMPARE(Shown(list), QStringList({"scan10.xml", "scan9.xml", "scan2.xml", "Scan1.xml"}));
    QCOMPARE(list.header()->sortIndicatorOrder(), Qt::DescendingOrder);

    // The filter ignores case and matches the flags column as well as names, so UNSURE keeps only
    // Scan1.
    QTest::keyClicks(&window.ReviewFilter(), "UNSURE");
    QCOMPARE(Shown(list), QStringList({"Scan1.xml"}));
    window.ReviewFilter().clear();
    QTest::keyClicks(&window.ReviewFilter(), "scan1");
    // A match anywhere in the name counts, and filtering keeps the descending order from the last
    // header click.
    QCOMPARE(Shown(list), QStringList({"scan10.xml", "Scan1.xml"}));
    window.ReviewFilter().clear();
    QCOMPARE(Shown(list).size(), 4);

    // A second switch leaves review mode and hides the filter box again.
    SwitchReviewMode(program.app);
    QCoreApplication::processEvents();
    QVERIFY(!window.ReviewFilter().isVisible());
  }

  // F3 in the Review menu, usable exactly while a form is open.
  void nextExceptionFollowsTheFormCommands() {
    QTemporaryDir work;
    Program program(work.path());
    QAction* next = program.window.findChild<QAction*>("NextException");
    QVERIFY(next != nullptr);
    QCOMPARE(next->shortcut(), QKeySequence(Qt::Key_F3));
    QVERIFY(!next->isEnabled());
    // Showing the form commands with false does not enable the action; only true does, and hiding
    // them disables it again.
    program.app.toolBars.ShowFormCommands(false);
    QVERIFY(!next->isEnabled());
    program.app.toolBars.ShowFormCommands(true);
    QVERIFY(next->isEnabled());
    program.app.toolBars.HideFormCommands();
    QVERIFY(!next->isEnabled());
  }
};

MARKWISE_GUI_TEST(ReviewListViewTest);

}  // namespace
}  // namespace markwise

#include "review_list_view_test.moc"
