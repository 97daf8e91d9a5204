/*
 * Drives the keyed list, combo box, tool bar and status bar widgets two ways: through the calls
 * the app makes, and through simulated mouse and keyboard input. Each slot builds its own widget,
 * so no state passes from one test to the next. The helpers fill a list with three keyed rows and
 * show it on screen, so that row rectangles are real. Positions given to the widgets and read back
 * from them count from 1, with 0 or an empty string meaning not found. Hooks that count or record
 * their calls check two rules: changes the app makes stay quiet, while simulated input reaches the
 * hooks.
 */
#include <QApplication>
#include <QLineEdit>
#include <QStyle>
#include <QTest>

#include "gui/combo_box_widget.h"
#include "gui/gui_test_registry.h"
#include "gui/keyed_list_widget.h"
#include "gui/status_bar_widget.h"
#include "gui/tool_bar_widget.h"

namespace markwise {
namespace {

// The keyed lists, the combo box, the tool bar and the status bar as the app
// drives them, and the operator's actions on them as their hooks see them.
class ListControlsTest : public QObject {
  Q_OBJECT

 private:
  // Inserts by 1-based position: OMR3 goes in at 2, then OMR2 at 2 pushes OMR3 down. The resulting
  // order OMR1, OMR2, OMR3 is what the tests below rely on.
  static void Fill(KeyedListWidget& list) {
    QVERIFY(list.AddItem(1, "OMR1", "Q1A"));
    QVERIFY(list.AddItem(2, "OMR3", "Q1C"));
    QVERIFY(list.AddItem(2, "OMR2", "Q1B"));
  }

  // The list must be shown and exposed before visualItemRect gives rectangles that mouse input can
  // hit.
  static void ShowList(KeyedListWidget& list) {
    list.resize(300, 200);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
  }

  // Gives the centre of the key's row in viewport coordinates, which are the coordinates QTest
  // mouse calls on the viewport expect.
  static QPoint CentreOf(KeyedListWidget& list, std::string_view key) {
    return list.visualItemRect(list.ItemOf(key)).center();
  }

 private slots:
  void itemsAreFoundByKeyAndPosition() {
    KeyedListWidget list("lvwSettings", false);
    list.AddColumn("OMR Name", 1600);
    Fill(list);
    QCOMPARE(list.ItemCount(), 3);
    QCOMPARE(list.ItemKey(2), std::string("OMR2"));
    QCOMPARE(list.ItemText(3), std::string("Q1C"));
    // FindItem gives the 1-based position, and 0 for a key that is not in the list.
    QCOMPARE(list.FindItem("OMR3"), 3);
    QCOMPARE(list.FindItem("OMR9"), 0);
    // A key already present is refused whatever position is asked for, and the count stays at 3.
    QVERIFY(!list.AddItem(1, "OMR2", "again"));
    QCOMPARE(list.ItemCount(), 3);
    list.RemoveItem("OMR2");
    // Removing OMR2 moves OMR3 up from position 3 to 2.
    QCOMPARE(list.FindItem("OMR3"), 2);
    // Removing an unknown key changes nothing, and a position past the end reads as empty text.
    list.RemoveItem("OMR9");
    QCOMPARE(list.ItemText(9), std::string());
    // Clear drops the rows but keeps the column.
    list.Clear();
    QCOMPARE(list.ItemCount(), 0);
    QCOMPARE(list.ColumnCount(), 1);
  }

  void columnsAreSetInTwips() {
    KeyedListWidget list("lvwSettings", false);
    list.resize(137, 100);
    // Width reports 15 units per pixel, so 137 pixels give 2055.
    QCOMPARE(list.Width(), 2055);
    list.AddColumn("OMR Name", 1600);
    Fill(list);
    // The column's 1600 units become 1600 / 15 = 106.67 pixels, which rounds to 107.
    QCOMPARE(list.columnWidth(0), 107);
    // The widget's own calls number columns from 1, while Qt's columnWidth counts from 0. Here
    // 1200 / 15 gives exactly 80.
    list.SetColumnWidth(1, 1200);
    QCOMPARE(list.columnWidth(0), 80);
    list.AddColumn("Val", 400);
    QCOMPARE(list.ColumnCount(), 2);
    // 400 / 15 = 26.67, which rounds to 27.
    QCOMPARE(list.columnWidth(1), 27);
    // Column 2 is the first sub item; column 3 does not exist, so it reads as empty.
    list.SetSubItemText("OMR2", 2, "1");
    QCOMPARE(list.SubItemText("OMR2", 2), std::string("1"));
    QCOMPARE(list.SubItemText("OMR2", 3), std::string());
    // Removing column 1 takes away the label column, so the header becomes Val and ItemText now
    // reads what was the sub item.
    list.RemoveColumn(1);
    QCOMPARE(list.ColumnCount(), 1);
    QCOMPARE(list.headerItem()->text(0), QString("Val"));
    QCOMPARE(list.ItemText(2), std::string("1"));
  }

  void selectionByTheAppCallsNoHook() {
    KeyedListWidget list("lvwSettings", false);
    list.AddColumn("OMR Name", 1600);
    Fill(list);
    int clicks = 0;
    list.onItemClick = [&clicks](const std::string&) { ++clicks; };
    list.SelectItem("OMR3");
    list.EnsureVisible("OMR3");
    QCOMPARE(list.SelectedKey(), std::string("OMR3"));
    // An unknown key leaves the selection on OMR3.
    list.SelectItem("OMR9");
    QCOMPARE(list.SelectedKey(), std::string("OMR3"));
    // Neither the app's selection nor EnsureVisible counts as a click.
    QCOMPARE(clicks, 0);
  }

  void clicksAndDoubleClicksReportTheKey() {
    KeyedListWidget list("lvwSettings", false);
    list.AddColumn("OMR Name", 1600);
    Fill(list);
    ShowList(list);
    QStringList seen;
    list.onItemClick = [&seen](const std::string& key) { seen << QString::fromStdString(key); };
    list.onItemDoubleClick = [&seen](const std::string& key) {
      seen << QString::fromStdString("double " + key);
    };
    // Manual label editing, under which F2 opens no editor as a later test shows, keeps these
    // clicks to selecting and reporting.
    list.SetLabelEditing(LabelEditing::Manual);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, CentreOf(list, "OMR2"));
    QCOMPARE(seen, QStringList({"OMR2"}));
    QCOMPARE(list.SelectedKey(), std::string("OMR2"));
    seen.clear();
    // A double click arrives as a click followed by the double-click event.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, CentreOf(list, "OMR3"));
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, CentreOf(list, "OMR3"));
    // The check uses contains rather than equality, because the click before the double click may
    // be reported too.
    QVERIFY(seen.contains("double OMR3"));
  }

  void automaticEditingRenamesInPlace() {
    KeyedListWidget list("lvwSettings", false);
    list.AddColumn("OMR Name", 1600);
    Fill(list);
    ShowList(list);
    std::string renamed;
    list.onItemEdited = [&renamed](const std::string& key, const std::string& text) {
      renamed = key + "=" + text;
    };
    list.SelectItem("OMR2");
    // The key click goes to the list widget, so the list needs focus with OMR2 selected.
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_F2);
    // The in-place editor is found as a QLineEdit child of the list.
    QLineEdit* editor = list.findChild<QLineEdit*>();
    QVERIFY(editor != nullptr);
    // Selecting all makes the typed text replace the label instead of being added to it.
    editor->selectAll();
    QTest::keyClicks(editor, "Q9Z");
    QTest::keyClick(editor, Qt::Key_Return);
    // QTRY_COMPARE retries, since the hook may run after the key event returns.
    QTRY_COMPARE(renamed, std::string("OMR2=Q9Z"));
    QCOMPARE(list.ItemText(2), std::string("Q9Z"));
  }

  void manualEditingOpensNoEditor() {
    KeyedListWidget list("lvwSettings", false);
    list.AddColumn("OMR Name", 1600);
    Fill(list);
    ShowList(list);
    list.SetLabelEditing(LabelEditing::Manual);
    list.SelectItem("OMR2");
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_F2);
    // Either no editor was created or it stays hidden.
    QVERIFY(list.findChild<QLineEdit*>() == nullptr || !list.findChild<QLineEdit*>()->isVisible());
    QCOMPARE(list.Editing(), LabelEditing::Manual);
  }

  // Ticks set by the app stay quiet; the operator's click on a box reaches the
  // hook with the box's new state, and does not count as selecting the item.
  void onlyTheOperatorsTicksReachTheHook() {
    // With true as the second argument the rows get tick boxes, which this test relies on.
    KeyedListWidget list("lvwReview", true);
    list.AddColumn("Image Name", 1400);
    list.AddColumn("Cnf", 600);
    QVERIFY(list.AddItem(1, "a", "a.xml"));
    QVERIFY(list.AddItem(2, "b", "b.xml"));
    ShowList(list);
    QStringList seen;
    list.onItemCheck = [&seen](const std::string& key, bool checked) {
      seen << QString::fromStdString(key + (checked ? " ticked" : " cleared"));
    };
    list.onItemClick = [&seen](const std::string& key) {
      seen << QString::fromStdString("click " + key);
    };
    list.SetItemChecked("a", true);
    QVERIFY(list.ItemChecked("a"));
    // The app's own tick sets the state but reaches no hook.
    QVERIFY(seen.isEmpty());

    const QRect row = list.visualItemRect(list.ItemOf("b"));
    // The indicator width comes from the current style, so the point lands on b's box whichever
    // style is in use: half a box to the right of a small margin from the row's left edge.
    const int box = list.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &list);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      QPoint(row.left() + 3 + box / 2, row.center().y()));
    // Only the tick reaches a hook; no click on b is recorded.
    QCOMPARE(seen, QStringList({"b ticked"}));
  }

  void mouseOverReportsTheItemUnderIt() {
    KeyedListWidget list("lvwReview", true);
    list.AddColumn("Image Name", 1400);
    QVERIFY(list.AddItem(1, "a", "a.xml"));
    QVERIFY(list.AddItem(2, "b", "b.xml"));
    ShowList(list);
    QStringList over;
    list.onMouseOver = [&over](const std::string& key) { over << QString::fromStdString(key); };
    QTest::mouseMove(list.viewport(), CentreOf(list, "b"));
    // A point near the bottom of the viewport lies below both rows and is reported as an empty
    // key.
    QTest::mouseMove(list.viewport(), QPoint(20, list.viewport()->height() - 4));
    QCOMPARE(over, QStringList({"b", ""}));
  }

  void comboBoxChoosesOnlyListedTexts() {
    ComboBoxWidget combo;
    int chosen = 0;
    combo.onChosen = [&chosen](const std::string&) { ++chosen; };
    combo.AddItem("Exam");
    combo.AddItem("Survey");
    QCOMPARE(combo.Count(), 2);
    QVERIFY(combo.SelectText("Survey"));
    QCOMPARE(combo.SelectedText(), std::string("Survey"));
    // Matching is case-sensitive: survey is not listed, so the call fails and the selection stays
    // on Survey.
    QVERIFY(!combo.SelectText("survey"));
    QCOMPARE(combo.SelectedText(), std::string("Survey"));
    // Selection by the app never fired onChosen.
    QCOMPARE(chosen, 0);
    // Width reads back in the same units it was set in.
    combo.SetWidth(4080);
    QCOMPARE(combo.Width(), 4080);
    combo.Clear();
    QCOMPARE(combo.SelectedText(), std::string());
  }

  void toolBarButtonsAreFoundByKey() {
    ToolBarWidget bar("MainToolbar");
    bar.AddButton("New", "Create New Profile", ButtonStyle::Normal);
    // A separator takes a position but has an empty key, as ButtonKey(2) shows.
    bar.AddButton("", "", ButtonStyle::Separator);
    bar.AddButton("Review", "Review Processed Forms", ButtonStyle::Check);
    QCOMPARE(bar.ButtonCount(), 3);
    QCOMPARE(bar.ButtonKey(2), std::string());
    QCOMPARE(bar.ButtonKey(3), std::string("Review"));
    QCOMPARE(bar.ActionOf("New")->toolTip(), QString("Create New Profile"));
    QVERIFY(bar.ButtonEnabled("New") && bar.ButtonVisible("New") && !bar.ButtonPressed("New"));
    bar.SetButtonPressed("Review", true);
    QVERIFY(bar.ButtonPressed("Review"));
    bar.SetButtonVisible("New", false);
    QVERIFY(!bar.ButtonVisible("New"));
    // Disabling the whole bar leaves each button's own enabled flag as it was.
    bar.SetEnabled(false);
    QVERIFY(!bar.Enabled());
    QVERIFY(bar.ButtonEnabled("Review"));
    // An unknown key reads as not enabled, and setting it is ignored without failing.
    QVERIFY(!bar.ButtonEnabled("Missing"));
    bar.SetButtonEnabled("Missing", true);
  }

  void statusBarPanelsAreKeyed() {
    StatusBarWidget bar;
    bar.SetPanelText("File", "Profiles:5, Active:2");
    bar.SetPanelText("Message", "Ready");
    // Text for a panel key the bar does not have is dropped, and none of the known panels shows
    // it.
    bar.SetPanelText("Elsewhere", "lost");
    QCOMPARE(bar.PanelText("File"), QString("Profiles:5, Active:2"));
    QCOMPARE(bar.PanelText("Message"), QString("Ready"));
    QCOMPARE(bar.PanelText("Progress"), QString());
    QCOMPARE(bar.PanelText("ElapsedTime"), QString());
  }
};

MARKWISE_GUI_TEST(ListControlsTest);

}  // namespace
}  // namespace markwise

#include "list_controls_test.moc"
