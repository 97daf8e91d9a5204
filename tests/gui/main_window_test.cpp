/*
 * Builds the main window and checks its named controls, its starting state, its menus, its pane
 * layout and saved layout, its tool bar commands, how it closes, and how control events reach the
 * window's events hooks. ShowAt and ToggleMode act on the window the way the app does. Screen
 * gives the app the same controls through its interfaces. Tool bar tests attach ToolBars to both
 * bars and call CreateToolbarButtons before looking up any button by key. The last tests use
 * ConnectAppOperations to join a MainWindow app to the window, so a widget click passes through
 * the app into its state.
 */
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>

#include "app/fakes/fake_settings_store.h"
#include "app/main_window.h"
#include "app/tool_bars.h"
#include "gui/app_operations.h"
#include "gui/gui_test_registry.h"
#include "gui/markwise_window.h"
#include "gui/window_layout.h"

#include <QSplitter>

namespace markwise {
namespace {

class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  // Processing events after exposure lets the splitter and layouts settle, so widths read
  // afterwards match the new size.
  static void ShowAt(MarkwiseWindow& window, QSize size) {
    window.resize(size);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
  }

  // Review mode as the app switches it: each of the four controls flips.
  static void ToggleMode(MarkwiseWindow& window) {
    Screen& screen = window.screen();
    screen.lvwReview.SetVisible(!screen.lvwReview.Visible());
    screen.ImgThumbnail1.SetVisible(!screen.ImgThumbnail1.Visible());
    screen.chkActive.SetVisible(!screen.chkActive.Visible());
    screen.cboProfiles.SetVisible(!screen.cboProfiles.Visible());
    QCoreApplication::processEvents();
  }

  // Collects the header captions in column order, so whole header rows can be compared at once.
  static QStringList Headers(const QTreeWidget& list) {
    QStringList headers;
    for (int column = 0; column < list.columnCount(); ++column) {
      headers << list.headerItem()->text(column);
    }
    return headers;
  }

 private slots:
  void controlsCarryTheirNamesAndCaptions() {
    MarkwiseWindow window;
    QCOMPARE(window.objectName(), QString("frmMarkwise"));
    QCOMPARE(window.windowTitle(), QString("Markwise"));
    window.ShowWorkFolder(QDir::homePath().toStdString() + "/Markwise");
    // The home folder at the start of the path is shown as a tilde.
    QCOMPARE(window.windowTitle(), QString("~/Markwise"));
    for (const char* name :
         {"MainToolbar", "StatusBar1", "ProgressBar1", "chkActive", "cboProfiles", "ImgThumbnail1",
          "lvwReview", "ImgEdit1", "fraConfig", "CfgToolBar", "lvwSettings"}) {
      // QVERIFY2 reports the name of any control that was not found.
      QVERIFY2(window.findChild<QWidget*>(name) != nullptr, name);
    }
    QCOMPARE(window.chkActive().text(), QString("Profile Active"));
    QCOMPARE(window.cboProfiles().toolTip(),
             QString("Current classification - Click to Reclassify"));
    QCOMPARE(Headers(window.lvwReview()), QStringList({"Image Name", "Cnf", "Flags"}));
    QCOMPARE(Headers(window.lvwSettings()), QStringList({"OMR Name"}));
    QVERIFY(window.CfgToolBar().parentWidget() == &window.fraConfig());
    QVERIFY(window.lvwSettings().parentWidget() == &window.fraConfig());
  }

  void startsInProfileModeWithNothingUsable() {
    MarkwiseWindow window;
    Screen& screen = window.screen();
    QVERIFY(!screen.chkActive.Enabled());
    QVERIFY(screen.chkActive.Visible());
    QVERIFY(!screen.cboProfiles.Visible());
    QVERIFY(!screen.cboProfiles.Enabled());
    QVERIFY(!screen.lvwReview.Visible());
    QVERIFY(screen.ImgThumbnail1.Visible());
    // The combo's width is read in the same units SetWidth takes.
    QCOMPARE(screen.cboProfiles.Width(), 2040);
  }

  void menusOpenThroughTheirHooks() {
    MarkwiseWindow window;
    const QList<QAction*> menus = window.menuBar()->actions();
    // There are six top-level menus, and Options and Help are the last two.
    QCOMPARE(menus.size(), 6);
    QCOMPARE(menus[4]->text(), QString("&Options"));
    QCOMPARE(menus[5]->text(), QString("&Help"));
    QCOMPARE(window.SettingsMenuEntry().text(), QString("&Settings"));
    QCOMPARE(window.AboutMenuEntry().text(), QString("&About"));
    int settings = 0;
    int about = 0;
    // Triggering each menu entry calls its hook exactly once.
    window.events.settingsMenu = [&settings] { ++settings; };
    window.events.aboutMenu = [&about] { ++about; };
    window.SettingsMenuEntry().trigger();
    window.AboutMenuEntry().trigger();
    QCOMPARE(settings, 1);
    QCOMPARE(about, 1);
  }

  void theScreenIsTheWindowsOwnControls() {
    MarkwiseWindow window;
    Screen& screen = window.screen();
    // Each Screen member is the very widget, seen through an interface; a copy or a separate
    // object would fail the address comparison.
    QVERIFY(&screen.ImgEdit1 == static_cast<PageView*>(&window.ImgEdit1()));
    QVERIFY(&screen.lvwSettings == static_cast<KeyedList*>(&window.lvwSettings()));
    QVERIFY(&screen.lvwReview == static_cast<KeyedList*>(&window.lvwReview()));
    QVERIFY(&screen.MainToolbar == static_cast<ToolBar*>(&window.MainToolbar()));
    QVERIFY(&screen.CfgToolBar == static_cast<ToolBar*>(&window.CfgToolBar()));
    QVERIFY(&screen.StatusBar1 == static_cast<StatusBar*>(&window.StatusBar1()));
  }

  // The panes sit in a splitter: the side columns keep their widths as the
  // window grows, the page view takes the rest; the progress bar sits in the
  // status bar and shows only while it counts.
  void thePageViewTakesTheSpareWidthAndProgressShowsOnlyWhileItCounts() {
    MarkwiseWindow window;
    ShowAt(window, QSize(900, 600));
    const QWidget& strip = window.ImgThumbnail1();
    const QWidget& frame = window.fraConfig();
    const QWidget& view = window.ImgEdit1();
    const int stripWidth = strip.width();
    const int frameWidth = frame.width();
    const int viewWidth = view.width();
    QVERIFY(stripWidth >= 130);
    QVERIFY(frameWidth >= 130);

    // The window grows 200 pixels wider, all of which goes to the page view while the side columns
    // keep their widths.
    window.resize(1100, 700);
    QCoreApplication::processEvents();
    QCOMPARE(strip.width(), stripWidth);
    QCOMPARE(frame.width(), frameWidth);
    QCOMPARE(view.width(), viewWidth + 200);
    QVERIFY(window.ProgressBar1().parentWidget() == &window.StatusBar1());
    QVERIFY(!window.ProgressBar1().isVisible());
    // A value above zero under a set maximum shows the bar, and setting it back to 0 hides it.
    window.screen().ProgressBar1.SetMaximum(10);
    window.screen().ProgressBar1.SetValue(3);
    QVERIFY(window.ProgressBar1().isVisible());
    window.screen().ProgressBar1.SetValue(0);
    QVERIFY(!window.ProgressBar1().isVisible());
  }

  // The window's geometry and the splitter's positions go to the settings
  // file's [Window] section and come back from it.
  void theLayoutIsSavedAndRestored() {
    fakes::FakeSettingsStore store;
    {
      MarkwiseWindow window;
      ShowAt(window, QSize(1000, 700));
      window.Panes().setSizes({260, 500, 240});
      QCoreApplication::processEvents();
      SaveWindowLayout(window, store);
    }
    QVERIFY(!store.ReadSetting("Window", "Panes").empty());
    QVERIFY(!store.ReadSetting("Window", "Geometry").empty());
    MarkwiseWindow again;
    // The layout is restored before the window is shown, and ShowAt reuses the restored size.
    RestoreWindowLayout(again, store);
    ShowAt(again, again.size());
    // Only the two side panes are compared; the middle pane takes whatever width the restored
    // window leaves.
    QCOMPARE(again.Panes().sizes().front(), 260);
    QCOMPARE(again.Panes().sizes().back(), 240);
  }

  // Every command of the main tool bar is also in a menu, with its shortcut.
  void theToolBarCommandsAreInTheMenus() {
    MarkwiseWindow window;
    // CreateToolbarButtons must run before AttachCommandMenus, so there are actions to put into
    // the menus.
    ToolBars bars(window.screen().MainToolbar, window.screen().CfgToolBar);
    bars.CreateToolbarButtons();
    window.AttachCommandMenus();
    QStringList clicked;
    window.events.mainToolbarButton = [&clicked](const std::string& key) {
      clicked << QString::fromStdString(key);
    };
    for (const char* key : {"New", "Save", "Delete", "ZoomIn", "ZoomOut", "FitPage", "FitWidth",
                            "Process", "Stop", "Review", "Okay", "AcceptForm", "RejectForm"}) {
      QAction* action = window.MainToolbar().ActionOf(key);
      // An action placed both on the tool bar and in a menu has at least two associated objects.
      QVERIFY2(action != nullptr && action->associatedObjects().size() >= 2, key);
    }
    QCOMPARE(window.MainToolbar().ActionOf("New")->shortcut(), QKeySequence(QKeySequence::New));
    QCOMPARE(window.MainToolbar().ActionOf("Process")->shortcut(), QKeySequence(Qt::Key_F5));
    QCOMPARE(window.MainToolbar().ActionOf("Okay")->shortcut(),
             QKeySequence(Qt::CTRL | Qt::Key_Return));
    // Process is enabled first, so that trigger fires the action and its key reaches the hook.
    window.MainToolbar().SetButtonEnabled("Process", true);
    window.MainToolbar().ActionOf("Process")->trigger();
    QCOMPARE(clicked, QStringList({"Process"}));
  }

  // The review list with its filter field above it.
  void theReviewListTakesExactlyTheStripsPlace() {
    MarkwiseWindow window;
    ShowAt(window, QSize(900, 600));
    const QRect stripAt900 = window.ImgThumbnail1().geometry();
    // The mode switch happens at one size and the resize after it, so the review pane must follow
    // a resize as well as the switch.
    ToggleMode(window);
    window.resize(1000, 700);
    QCoreApplication::processEvents();
    const QWidget& pane = *window.lvwReview().parentWidget();
    QVERIFY(pane.isVisible());
    QVERIFY(window.ReviewFilter().isVisible());
    // The filter sits at the top of the pane, and the list reaches the pane's last pixel row.
    QCOMPARE(window.ReviewFilter().geometry().top(), 0);
    QCOMPARE(window.lvwReview().geometry().bottom(), pane.height() - 1);
    const QRect reviewAt1000 = pane.geometry();
    window.resize(900, 600);
    QCoreApplication::processEvents();
    // Back at 900 x 600 the review pane fills exactly the strip's old rectangle, and the profile
    // combo lines up with it.
    QCOMPARE(pane.geometry(), stripAt900);
    QCOMPARE(window.cboProfiles().geometry().left(), stripAt900.left());
    QCOMPARE(window.cboProfiles().width(), stripAt900.width());

    ToggleMode(window);
    window.resize(1000, 700);
    QCoreApplication::processEvents();
    // After switching back, the strip takes the review pane's place at the larger size and the
    // pane is hidden.
    QCOMPARE(window.ImgThumbnail1().geometry(), reviewAt1000);
    QVERIFY(!pane.isVisible());
  }

  void escapeClosesFromAnyControlAfterAskingTheHook_data() {
    // Each row gives the object name of the control that gets focus before Escape, and whether
    // Shift is held.
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("shift");
    QTest::newRow("bubble list") << "lvwSettings" << false;
    QTest::newRow("page view") << "ImgEdit1" << false;
    QTest::newRow("thumbnails with Shift") << "ImgThumbnail1" << true;
    QTest::newRow("check box") << "chkActive" << false;
  }

  void escapeClosesFromAnyControlAfterAskingTheHook() {
    QFETCH(QString, control);
    QFETCH(bool, shift);
    MarkwiseWindow window;
    ShowAt(window, QSize(800, 560));
    int asked = 0;
    bool allow = false;
    window.events.queryClose = [&] {
      ++asked;
      return allow;
    };
    QWidget* focus = window.findChild<QWidget*>(control);
    QVERIFY(focus != nullptr);
    // Controls may start disabled, as chkActive does, and a disabled widget cannot take focus.
    focus->setEnabled(true);
    focus->setFocus();
    const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;

    QTest::keyClick(focus, Qt::Key_Escape, modifiers);
    // The hook refused, so it was asked once and the window stays open.
    QCOMPARE(asked, 1);
    QVERIFY(window.isVisible());

    allow = true;
    QTest::keyClick(focus, Qt::Key_Escape, modifiers);
    QCOMPARE(asked, 2);
    QVERIFY(!window.isVisible());
  }

  void closingWithoutAHookCloses() {
    MarkwiseWindow window;
    ShowAt(window, QSize(800, 560));
    int closing = 0;
    window.events.closing = [&closing] { ++closing; };
    // With no queryClose hook set, close succeeds and the closing hook runs once.
    QVERIFY(window.close());
    QCOMPARE(closing, 1);
  }

  void everyButtonHasAPictureAndClicksReachTheHooks() {
    MarkwiseWindow window;
    ShowAt(window, QSize(900, 600));
    ToolBars bars(window.screen().MainToolbar, window.screen().CfgToolBar);
    bars.CreateToolbarButtons();
    // Called after the buttons are created and before the clicks below, in the same order the app
    // uses.
    bars.ProfileOpened();
    QStringList clicked;
    window.events.mainToolbarButton = [&clicked](const std::string& key) {
      clicked << QString::fromStdString("main:" + key);
    };
    window.events.editToolButton = [&clicked](const std::string& key) {
      clicked << QString::fromStdString("edit:" + key);
    };
    for (ToolBarWidget* bar : {&window.MainToolbar(), &window.CfgToolBar()}) {
      for (int position = 1; position <= bar->ButtonCount(); ++position) {
        const std::string key = bar->ButtonKey(position);
        // Separators have empty keys and are skipped.
        if (key.empty()) continue;
        // A non-null 24-pixel pixmap means each keyed button has a picture.
        QVERIFY2(!bar->ActionOf(key)->icon().pixmap(24).isNull(), key.c_str());
      }
    }
    // Clicks the button widget the tool bar made for the action, as the operator would.
    auto click = [](ToolBarWidget& bar, const char* key) {
      QTest::mouseClick(bar.widgetForAction(bar.ActionOf(key)), Qt::LeftButton);
    };
    click(window.MainToolbar(), "New");
    click(window.MainToolbar(), "Review");
    click(window.CfgToolBar(), "AddCircle");
    click(window.MainToolbar(), "ZoomIn");
    QCOMPARE(clicked, QStringList({"main:New", "main:Review", "edit:AddCircle", "main:ZoomIn"}));
    // Review is a check button, so it stays pressed after the click; Okay is hidden in this state.
    QVERIFY(window.MainToolbar().ButtonPressed("Review"));
    QVERIFY(!window.MainToolbar().ButtonVisible("Okay"));
    // A hidden action either has no widget or its widget is not visible.
    QVERIFY(
        window.MainToolbar().widgetForAction(window.MainToolbar().ActionOf("Okay")) == nullptr ||
        !window.MainToolbar().widgetForAction(window.MainToolbar().ActionOf("Okay"))->isVisible());
  }

  void aDisabledEditBarTakesNoClicks() {
    MarkwiseWindow window;
    ShowAt(window, QSize(900, 600));
    ToolBars bars(window.screen().MainToolbar, window.screen().CfgToolBar);
    bars.CreateToolbarButtons();
    int clicks = 0;
    window.events.editToolButton = [&clicks](const std::string&) { ++clicks; };
    window.CfgToolBar().SetButtonEnabled("Select", true);
    // Enabling one button does not enable the bar.
    QVERIFY(!window.CfgToolBar().Enabled());
    QTest::mouseClick(window.CfgToolBar().widgetForAction(window.CfgToolBar().ActionOf("Select")),
                      Qt::LeftButton);
    // A click on a disabled bar never reaches the hook, and the button keeps its own enabled flag.
    QCOMPARE(clicks, 0);
    QVERIFY(window.CfgToolBar().ButtonEnabled("Select"));
  }

  // The program put together: a click on the box is an edit of the open
  // profile, and the app's own ticks are none.
  void clickingProfileActiveLeavesTheProfileUnsaved() {
    MarkwiseWindow window;
    AppSettings settings;
    settings.WorkDir = QDir::tempPath().toStdString();  // nothing is written there
    const SystemClock clock;
    MainWindow app(window.screen(), settings, clock);
    fakes::FakeSettingsStore store;
    // Joins the window's events to the app, the settings and the fake store.
    ConnectAppOperations(window, app, settings, store);
    // A root element in the current document gives the click a profile to edit.
    app.current.document.append_child("Markwise");
    app.state.ProfileActive = true;
    window.screen().chkActive.SetChecked(true);
    // The app leaves the box disabled, so it is enabled here for the simulated operator click.
    window.chkActive().setEnabled(true);
    QVERIFY(!app.state.ProfileDirty);

    // The operator's click unticks the box, and the app then clears ProfileActive and marks the
    // profile dirty.
    window.chkActive().click();
    QVERIFY(!window.chkActive().isChecked());
    QVERIFY(!app.state.ProfileActive);
    QVERIFY(app.state.ProfileDirty);

    // With the dirty flag cleared, the app's own SetChecked changes neither flag.
    app.state.ProfileDirty = false;
    window.screen().chkActive.SetChecked(true);
    QVERIFY(!app.state.ProfileDirty);
    QVERIFY(!app.state.ProfileActive);
  }

  void markEventsReachTheHooks() {
    MarkwiseWindow window;
    std::vector<MarkEvent> marks;
    window.events.markReported = [&marks](const MarkEvent& mark) { marks.push_back(mark); };
    // The page view's onMark is passed on to events.markReported with the group intact.
    window.ImgEdit1().onMark(MarkEvent{kLeftButton, false, 1, 2, 3, 3, 3, "7"});
    QCOMPARE(marks.size(), std::size_t{1});
    QCOMPARE(marks.front().group, std::string("7"));
  }
};

MARKWISE_GUI_TEST(MainWindowTest);

}  // namespace
}  // namespace markwise

#include "main_window_test.moc"
