/*
 * Drives PageViewWidget with a saved one-bit TIFF page and with simulated mouse, key and help
 * events. It checks how pages are shown, zoomed, scrolled and fitted, and how the mark tools draw,
 * select, choose, move, resize and delete marks. initTestCase writes the 1000 x 1000 page once
 * into a temporary folder that lasts for the whole class. Show loads that page into a 400 x 300
 * view and records every onMark and onMarkMoved event in a Shown. Marks are drawn after SelectTool
 * and StartGroup, and MarksOf gives their rectangles in view pixels, so those rectangles change
 * with zoom and scroll.
 */
#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <vector>

#include "engine/analysis/numeric.h"
#include "gui/gui_test_registry.h"
#include "gui/page_files.h"
#include "gui/page_view_widget.h"

namespace markwise {
namespace {

// The page pixels the app computes from a mark event, as it stores a circle.
struct PageCircle {
  // The centre column and row and the radius, all in page pixels after rounding.
  int column;
  int row;
  int radius;
};

PageCircle PageCircleOf(const MarkEvent& mark, const PageViewWidget& view) {
  // f turns view pixels into page pixels; at zoom 200 it is 0.5.
  const double f = 100.0 / view.Zoom();
  const double half = mark.width / 2.0;
  // The centre is scroll plus the mark's left edge plus half its width, scaled by f and rounded
  // half to even. For the 100 % row that gives 0 + 100 + 15 = 115.
  return {static_cast<int>(RoundHalfEven((view.ScrollX() + mark.left + half) * f)),
          static_cast<int>(RoundHalfEven((view.ScrollY() + mark.top + half) * f)),
          static_cast<int>(RoundHalfEven(half * f))};
}

void Drag(QWidget* surface, QPoint from, QPoint to) {
  QTest::mousePress(surface, Qt::LeftButton, {}, from);
  // Passing through the midpoint gives the view two motion events between press and release, so it
  // sees a drag rather than a click.
  QTest::mouseMove(surface, (from + to) / 2);
  QTest::mouseMove(surface, to);
  QTest::mouseRelease(surface, Qt::LeftButton, {}, to);
}

class PageViewTest : public QObject {
  Q_OBJECT

 private:
  // The folder lives as long as the test object, so the page written in initTestCase stays on disk
  // for every test.
  QTemporaryDir folder_;
  std::string page_;

  // A 1000 x 1000 page in a 400 x 300 view, with every event recorded.
  struct Shown {
    PageViewWidget view;
    std::vector<MarkEvent> marks;
    std::vector<MarkMovedEvent> moves;
  };
  // Shown is passed in by reference because the hooks capture its address; a Shown returned by
  // value would leave them pointing at a dead object.
  void Show(Shown& shown) {
    shown.view.resize(400, 300);
    shown.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown.view));
    shown.view.ShowFile(page_);
    shown.view.onMark = [&shown](const MarkEvent& mark) { shown.marks.push_back(mark); };
    shown.view.onMarkMoved = [&shown](const MarkMovedEvent& moved) {
      shown.moves.push_back(moved);
    };
  }

 private slots:
  void initTestCase() {
    QVERIFY(folder_.isValid());
    // The square has side 24 and starts at column 8, row 16, so it covers columns 8 to 31 and rows
    // 16 to 39.
    page_ =
        guitest::SavePage(folder_.path(), "page.tif", guitest::DrawnPage(1000, 1000, 8, 16, 24));
  }

  void showsAOneBitPageAsOneBitTopRowFirst() {
    PageViewWidget view;
    view.ShowFile(page_);
    QCOMPARE(view.ShownFile(), page_);
    QCOMPARE(view.Page().format(), QImage::Format_Mono);
    QCOMPARE(view.ImageHeight(), 1000);
    QCOMPARE(view.ShownWidth(), 1000);
    // (10,20) lies inside the square and (10,990) near the bottom is white. DrawnPage writes row r
    // to scan line height - 1 - r, so these two checks show the top row is shown first.
    QCOMPARE(QColor(view.Page().pixel(10, 20)), QColor(Qt::black));
    QCOMPARE(QColor(view.Page().pixel(10, 990)), QColor(Qt::white));
    // Column 40 lies right of the square's last column, 31.
    QCOMPARE(QColor(view.Page().pixel(40, 20)), QColor(Qt::white));
  }

  // The display copy of a page keeps its look: inverted bits, swapped palette.
  void showsAnInvertedPageAsItLooks() {
    FiBitmap page = guitest::DrawnPage(64, 64, 8, 8, 8);
    // InvertBilevel flips the stored bits; the display must still show the square at 8 to 15 as
    // black and the rest as white.
    QVERIFY(InvertBilevel(page.get()));
    PageViewWidget view;
    view.ShowFile(guitest::SavePage(folder_.path(), "inverted.tif", page));
    QCOMPARE(QColor(view.Page().pixel(10, 10)), QColor(Qt::black));
    QCOMPARE(QColor(view.Page().pixel(30, 30)), QColor(Qt::white));
  }

  void aFileThatIsNoImageLeavesAnEmptyPage() {
    PageViewWidget view;
    view.ShowFile((folder_.path() + "/missing.tif").toStdString());
    QCOMPARE(view.ImageHeight(), 0);
    QCOMPARE(view.ShownWidth(), 0);
  }

  void drawnCircleGivesPagePixelsAtAnyZoomAndScroll_data() {
    QTest::addColumn<double>("zoom");
    QTest::addColumn<int>("scrollX");
    QTest::addColumn<int>("scrollY");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("radius");
    // At zoom 100 with no scroll, view and page pixels agree: the centre is 100 + 15 and 200 + 15,
    // and the radius is half of the 30-pixel drag.
    QTest::newRow("100 % at the corner") << 100.0 << 0 << 0 << 115 << 215 << 15;
    // (40 + 100 + 15) / 2 = 77.5 and (60 + 200 + 15) / 2 = 137.5 go to the even neighbours.
    QTest::newRow("200 % scrolled") << 200.0 << 40 << 60 << 78 << 138 << 8;
  }

  void drawnCircleGivesPagePixelsAtAnyZoomAndScroll() {
    QFETCH(double, zoom);
    QFETCH(int, scrollX);
    QFETCH(int, scrollY);
    Shown shown;
    Show(shown);
    PageViewWidget& view = shown.view;
    view.SetZoom(zoom);
    view.ScrollTo(scrollX, scrollY);
    // The scroll is read back so that a clamped scroll would fail here, before it could throw off
    // the page pixels.
    QCOMPARE(view.ScrollX(), scrollX);
    QCOMPARE(view.ScrollY(), scrollY);
    view.SelectTool(MarkTool::MarkedCircle);
    view.StartGroup("6");
    view.UseGroup("6");

    Drag(view.viewport(), QPoint(100, 200), QPoint(130, 230));

    QCOMPARE(shown.marks.size(), std::size_t{1});
    const MarkEvent& mark = shown.marks.front();
    QCOMPARE(mark.button, kLeftButton);
    QCOMPARE(mark.shift, false);
    // The mark is reported in view pixels from the drag's corners, whatever the zoom.
    QCOMPARE(QRect(mark.left, mark.top, mark.width, mark.height), QRect(100, 200, 30, 30));
    // MarkedCircle gives markType 3; the UnmarkedCircle tests below get 4.
    QCOMPARE(mark.markType, 3);
    QCOMPARE(mark.group, std::string("6"));
    // At 200 % the radius is 15 x 0.5 = 7.5, which half-to-even rounding takes to 8.
    const PageCircle circle = PageCircleOf(mark, view);
    QTEST(circle.column, "column");
    QTEST(circle.row, "row");
    QTEST(circle.radius, "radius");
    QCOMPARE(view.MarksOf("6"), std::vector<QRect>{QRect(100, 200, 30, 30)});
  }

  void aCircleDraggedUpAndLeftStartsAtItsTopLeft() {
    Shown shown;
    Show(shown);
    shown.view.SelectTool(MarkTool::UnmarkedCircle);
    shown.view.StartGroup("1");
    // The drag from (150,150) to (130,110) makes the square's side the larger move, 40. The square
    // ends at the press point, so its corner is 150 - 40 = 110 on both axes.
    Drag(shown.view.viewport(), QPoint(150, 150), QPoint(130, 110));
    QCOMPARE(shown.marks.size(), std::size_t{1});
    const MarkEvent& mark = shown.marks.front();
    QCOMPARE(QRect(mark.left, mark.top, mark.width, mark.height), QRect(110, 110, 40, 40));
    QCOMPARE(mark.markType, 4);
  }

  void aClickWithACircleToolDrawsNothingWithoutAClickRadius() {
    Shown shown;
    Show(shown);
    shown.view.SelectTool(MarkTool::MarkedCircle);
    // With no click radius set, a click that does not move draws nothing.
    QTest::mouseClick(shown.view.viewport(), Qt::LeftButton, {}, QPoint(50, 50));
    QVERIFY(shown.marks.empty());
    QCOMPARE(shown.view.MarkCount(), 0);
  }

  // A click draws a circle of the given radius about the point, at any zoom;
  // a drag still gives its own size.
  void aClickWithACircleToolDrawsACircleOfTheClickRadius() {
    Shown shown;
    Show(shown);
    shown.view.SetZoom(200);
    shown.view.ScrollTo(0, 0);
    // The radius is in page pixels: at 200 % the mark is 56 view pixels wide and centred on
    // (100,120). PageCircleOf gives (0 + 72 + 28) x 0.5 = 50, a row of 60, and a radius of 28 x
    // 0.5 = 14.
    shown.view.SetClickRadius(14);
    shown.view.SelectTool(MarkTool::MarkedCircle);
    shown.view.StartGroup("5");
    QTest::mouseClick(shown.view.viewport(), Qt::LeftButton, {}, QPoint(100, 120));
    QCOMPARE(shown.marks.size(), std::size_t{1});
    const PageCircle circle = PageCircleOf(shown.marks.front(), shown.view);
    QCOMPARE(circle.column, 50);
    QCOMPARE(circle.row, 60);
    QCOMPARE(circle.radius, 14);
    QCOMPARE(shown.view.MarksOf("5").size(), std::size_t{1});

    Drag(shown.view.viewport(), QPoint(200, 100), QPoint(240, 140));
    QCOMPARE(shown.marks.size(), std::size_t{2});
    // The 40-pixel drag gives a half of 20, times 0.5 = 10; the click radius does not apply to a
    // drag.
    QCOMPARE(PageCircleOf(shown.marks.back(), shown.view).radius, 10);
  }

  // A click that leaves a mark where it was is reported as a click, once, also
  // for a double click; a drag is a move, not a click.
  void aClickOnAMarkIsReportedAsAClick() {
    Shown shown;
    Show(shown);
    std::vector<std::string> clicks;
    shown.view.onMarkClicked = [&clicks](const std::string& group) { clicks.push_back(group); };
    shown.view.SelectTool(MarkTool::MarkedCircle);
    shown.view.StartGroup("7");
    // The mark spans 50 to 70 and 60 to 80, so (60,70) is its centre.
    shown.view.DrawMark(50, 60, 20, 20);
    shown.view.SelectTool(MarkTool::Select);
    QTest::mouseClick(shown.view.viewport(), Qt::LeftButton, {}, QPoint(60, 70));
    QCOMPARE(clicks, std::vector<std::string>{"7"});
    // A double click as the window system sends it: a click, then the second
    // press as a double-click event and its release.
    QWidget* surface = shown.view.viewport();
    // This click adds the second entry; the double-click event and its release must add none.
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(60, 70));
    QMouseEvent second(QEvent::MouseButtonDblClick, QPointF(60, 70),
                       surface->mapToGlobal(QPointF(60, 70)), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
    QApplication::sendEvent(surface, &second);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(60, 70));
    QCOMPARE(clicks.size(), std::size_t{2});
    Drag(shown.view.viewport(), QPoint(60, 70), QPoint(90, 100));
    // A drag from the mark is one move and no click.
    QCOMPARE(clicks.size(), std::size_t{2});
    QCOMPARE(shown.moves.size(), std::size_t{1});
  }

  void escapeGivesUpADragInProgress() {
    Shown shown;
    Show(shown);
    shown.view.SelectTool(MarkTool::MarkedCircle);
    shown.view.StartGroup("3");
    shown.view.DrawMark(50, 60, 20, 20);
    shown.view.SelectTool(MarkTool::Select);
    QTest::mousePress(shown.view.viewport(), Qt::LeftButton, {}, QPoint(60, 70));
    QTest::mouseMove(shown.view.viewport(), QPoint(90, 100));
    // The first CancelGesture ends the drag, so the second has nothing to cancel.
    QVERIFY(shown.view.CancelGesture());
    QVERIFY(!shown.view.CancelGesture());
    QTest::mouseRelease(shown.view.viewport(), Qt::LeftButton, {}, QPoint(90, 100));
    // The release after cancelling leaves the mark where it was and reports no move.
    QCOMPARE(shown.view.MarksOf("3"), std::vector<QRect>{QRect(50, 60, 20, 20)});
    QVERIFY(shown.moves.empty());
  }

  // After a fit the view fits again when it changes size and for a new page,
  // until a zoom is set.
  void aFittedViewStaysFittedUntilAZoomIsSet() {
    Shown shown;
    Show(shown);
    shown.view.FitTo(FitMode::PageWidth);
    QCoreApplication::processEvents();
    shown.view.resize(600, 400);
    QCoreApplication::processEvents();
    // After the resize the view has fitted again, within one pixel of rounding.
    QVERIFY(qAbs(shown.view.ShownWidth() - shown.view.viewport()->width()) <= 1);
    shown.view.ShowFile(page_);
    QVERIFY(qAbs(shown.view.ShownWidth() - shown.view.viewport()->width()) <= 1);
    QVERIFY(shown.view.Fit().has_value());

    // An explicit zoom ends the fit, so the resize that follows keeps 30.
    shown.view.SetZoom(30);
    QVERIFY(!shown.view.Fit().has_value());
    shown.view.resize(500, 400);
    QCoreApplication::processEvents();
    QCOMPARE(shown.view.Zoom(), 30.0);
  }

  // A page smaller than the view sits in its middle; marks and clicks count
  // from the page's corner all the same.
  void aSmallPageIsCentred() {
    Shown shown;
    Show(shown);
    shown.view.SetZoom(20);  // 200 x 200 in the view
    // Origin is half of the space left around the 200-pixel page, with integer halving.
    const QPoint origin = shown.view.Origin();
    QCOMPARE(origin.x(), (shown.view.viewport()->width() - 200) / 2);
    QCOMPARE(origin.y(), (shown.view.viewport()->height() - 200) / 2);
    shown.view.SelectTool(MarkTool::MarkedCircle);
    shown.view.StartGroup("2");
    shown.view.DrawMark(40, 40, 10, 10);
    shown.view.SelectTool(MarkTool::Select);
    // The point 45 past the origin hits the mark at 40 to 50, drawn from the page's corner. The
    // mark is reported with left 40, with no origin offset added.
    QTest::mouseClick(shown.view.viewport(), Qt::LeftButton, {}, origin + QPoint(45, 45));
    QCOMPARE(shown.view.SelectedGroup(), std::string("2"));
    QCOMPARE(shown.marks.size(), std::size_t{1});
    QCOMPARE(shown.marks.front().left, 40);
  }

  void aGroupOutOfSightIsScrolledIntoView() {
    Shown shown;
    Show(shown);
    shown.view.SelectTool(MarkTool::MarkedCircle);
    shown.view.StartGroup("9");
    shown.view.DrawMark(600, 700, 20, 20);  // at zoom 100 and scroll 0: below and right
    // The view scrolls until the group's rectangle lies inside the viewport.
    shown.view.EnsureGroupVisible("9");
    const QRect mark = shown.view.MarksOf("9").front();
    QVERIFY(shown.view.viewport()->rect().contains(mark));
  }

  void zoomStaysWithinItsRange_data() {
    QTest::addColumn<double>("asked");
    QTest::addColumn<double>("given");
    // Zoom is held between 2 and 6500: 1 rises to 2, 9000 drops to 6500, and values in between are
    // kept exactly.
    QTest::newRow("below") << 1.0 << 2.0;
    QTest::newRow("lowest") << 2.0 << 2.0;
    QTest::newRow("between") << 37.5 << 37.5;
    QTest::newRow("highest") << 6500.0 << 6500.0;
    QTest::newRow("above") << 9000.0 << 6500.0;
  }

  void zoomStaysWithinItsRange() {
    QFETCH(double, asked);
    PageViewWidget view;
    view.ShowFile(page_);
    view.SetZoom(asked);
    QTEST(view.Zoom(), "given");
  }

  void fitWholePageShowsAllOfIt() {
    Shown shown;
    Show(shown);
    shown.view.FitTo(FitMode::WholePage);
    const QSize area = shown.view.viewport()->size();
    // The page's height decides the zoom, so a viewport h pixels high gives zoom h / 10, and the
    // width then fits inside the area.
    QCOMPARE(shown.view.Zoom(), 100.0 * area.height() / 1000);
    QVERIFY(shown.view.ShownWidth() <= area.width());
    // Fitting the whole page scrolls back to the top-left.
    QCOMPARE(shown.view.ScrollX(), 0);
    QCOMPARE(shown.view.ScrollY(), 0);
  }

  void fitWidthFillsTheWidthBesideTheScrollBar() {
    Shown shown;
    Show(shown);
    shown.view.FitTo(FitMode::PageWidth);
    QCoreApplication::processEvents();
    // The viewport does not include the scroll bar, so the page fills the width beside it, with
    // one pixel of slack for rounding.
    QVERIFY(qAbs(shown.view.ShownWidth() - shown.view.viewport()->width()) <= 1);
  }

  void viewCommandsOnAnEmptyViewDoNothingHarmful() {
    Shown shown;
    Show(shown);
    // ClearView removes the page, so every command after it runs with no page.
    shown.view.ClearView();
    shown.view.FitTo(FitMode::WholePage);
    shown.view.FitTo(FitMode::PageWidth);
    shown.view.SetZoom(400);
    shown.view.ScrollTo(50, 50);
    shown.view.SelectGroup("3");
    shown.view.DeleteSelectedMarks();
    shown.view.DeleteGroup("3");
    shown.view.Render();
    Drag(shown.view.viewport(), QPoint(10, 10), QPoint(60, 60));
    // The zoom is still stored without a page, while the shown width and scroll stay 0 and the
    // drag reports no mark.
    QCOMPARE(shown.view.Zoom(), 400.0);
    QCOMPARE(shown.view.ShownWidth(), 0);
    QCOMPARE(shown.view.ScrollX(), 0);
    QVERIFY(shown.view.ShownFile().empty());
    QVERIFY(shown.marks.empty());
  }

  void marksKeepTheirPlaceOnThePageWhenZoomed() {
    Shown shown;
    Show(shown);
    shown.view.SelectTool(MarkTool::MarkedCircle);
    shown.view.StartGroup("2");
    shown.view.DrawMark(50, 60, 20, 20);
    shown.view.SetZoom(200);
    shown.view.ScrollTo(10, 20);
    // At 200 % and scroll (10,20), the mark at (50,60) of size 20 shows at 50 x 2 - 10 = 90 and 60
    // x 2 - 20 = 100, with size 40.
    QCOMPARE(shown.view.MarksOf("2"), std::vector<QRect>{QRect(90, 100, 40, 40)});
  }

  void clickingAMarkSelectsItsGroupAndReportsIt() {
    Shown shown;
    Show(shown);
    shown.view.SelectTool(MarkTool::UnmarkedCircle);
    shown.view.StartGroup("3");
    shown.view.DrawMark(50, 60, 20, 20);
    shown.view.StartGroup("4");
    shown.view.DrawMark(150, 60, 20, 20);
    shown.view.SelectTool(MarkTool::Select);
    // The Shift-click selects group 3's mark and reports it once with shift set, and reports no
    // move.
    QTest::mouseClick(shown.view.viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(60, 70));
    QCOMPARE(shown.view.SelectedGroup(), std::string("3"));
    QCOMPARE(shown.marks.size(), std::size_t{1});
    const MarkEvent& mark = shown.marks.front();
    QCOMPARE(QRect(mark.left, mark.top, mark.width, mark.height), QRect(50, 60, 20, 20));
    QCOMPARE(mark.group, std::string("3"));
    QCOMPARE(mark.markType, 4);
    QCOMPARE(mark.shift, true);
    QVERIFY(shown.moves.empty());

    // A click on empty page clears the selection.
    QTest::mouseClick(shown.view.viewport(), Qt::LeftButton, {}, QPoint(300, 250));
    QVERIFY(shown.view.SelectedGroup().empty());
  }

  void draggingAMarkReportsTheMoveThenItsNewPlace() {
    Shown shown;
    Show(shown);
    shown.view.SelectTool(MarkTool::MarkedCircle);
    shown.view.StartGroup("3");
    shown.view.DrawMark(50, 60, 20, 20);
    shown.view.SelectTool(MarkTool::Select);
    Drag(shown.view.viewport(), QPoint(60, 70), QPoint(90, 100));
    QCOMPARE(shown.moves.size(), std::size_t{1});
    QCOMPARE(shown.moves.front().group, std::string("3"));
    QCOMPARE(shown.moves.front().markType, 3);
    QCOMPARE(shown.marks.size(), std::size_t{2});  // selected at the press, placed at the release
    const MarkEvent& placed = shown.marks.back();
    // The new place is the old one moved by the drag's (30,30): 50 + 30 and 60 + 30.
    QCOMPARE(QRect(placed.left, placed.top, placed.width, placed.height), QRect(80, 90, 20, 20));
  }

  void aMarkPutBackByTheHandlerIsReportedWhereItIs() {
    Shown shown;
    Show(shown);
    PageViewWidget& view = shown.view;
    view.SelectTool(MarkTool::MarkedCircle);
    view.StartGroup("5");
    view.DrawMark(50, 60, 20, 20);
    view.SelectTool(MarkTool::Select);
    // The handler deletes the mark and draws it again at its old place during the move event; the
    // mark event that follows reports the redrawn place, not where the drag ended.
    view.onMarkMoved = [&view](const MarkMovedEvent& moved) {
      view.DeleteGroup(moved.group);
      view.SelectTool(MarkTool::MarkedCircle);
      view.StartGroup(moved.group);
      view.DrawMark(50, 60, 20, 20);
      view.SelectTool(MarkTool::Select);
    };
    Drag(view.viewport(), QPoint(60, 70), QPoint(120, 130));
    const MarkEvent& placed = shown.marks.back();
    QCOMPARE(QRect(placed.left, placed.top, placed.width, placed.height), QRect(50, 60, 20, 20));
  }

  void aCornerHandleResizesTheMarkAsASquare() {
    Shown shown;
    Show(shown);
    shown.view.SelectTool(MarkTool::MarkedCircle);
    shown.view.StartGroup("3");
    shown.view.DrawMark(50, 60, 20, 20);
    shown.view.SelectTool(MarkTool::Select);
    shown.view.SelectGroup("3");
    // With the group selected, the press at (70,80) lands on the mark's bottom-right corner.
    Drag(shown.view.viewport(), QPoint(70, 80), QPoint(85, 90));
    QCOMPARE(shown.moves.size(), std::size_t{1});
    const MarkEvent& placed = shown.marks.back();
    // A move of 15 across and 10 down grows the side by the larger amount, 20 + 15 = 35, and keeps
    // the top-left corner.
    QCOMPARE(QRect(placed.left, placed.top, placed.width, placed.height), QRect(50, 60, 35, 35));
  }

  void groupsAndSelectionsAreDeleted() {
    Shown shown;
    Show(shown);
    PageViewWidget& view = shown.view;
    view.SelectTool(MarkTool::MarkedCircle);
    for (const char* group : {"1", "2", "3"}) {
      view.StartGroup(group);
      // All three groups draw a mark at the same place; only the groups differ.
      view.DrawMark(10, 10, 5, 5);
    }
    view.SelectGroup("2");
    // Deleting the selected marks empties group 2 and clears the selection.
    view.DeleteSelectedMarks();
    QVERIFY(view.MarksOf("2").empty());
    QVERIFY(view.SelectedGroup().empty());
    view.DeleteGroup("3");
    QVERIFY(!view.HasGroup("3"));
    QCOMPARE(view.MarkCount(), 1);
    // Deleting group 3, the last one started, leaves no current group.
    QCOMPARE(view.CurrentGroup(), std::string());
  }

  // Filled marks tint the page; empty ones leave their inside as it was.
  // Bubbles are chosen together for a question: a frame dragged from empty
  // page takes the marks whose centres it holds, Ctrl+click adds or drops one.
  void aFrameAndCtrlClicksChooseSeveralMarks() {
    Shown shown;
    Show(shown);
    PageViewWidget& view = shown.view;
    view.SelectTool(MarkTool::UnmarkedCircle);
    for (int k = 1; k <= 3; ++k) {
      view.StartGroup(std::to_string(k));
      // The marks sit at x 50, 100 and 150, with centres 60, 110 and 160 on row 70.
      view.DrawMark(50 * k, 60, 20, 20);
    }
    view.SelectTool(MarkTool::Select);
    std::vector<std::vector<std::string>> chosen;
    view.onMarksChosen = [&chosen](const std::vector<std::string>& groups) {
      chosen.push_back(groups);
    };
    // The press at (40,40) is on empty page, so the drag draws a frame instead of moving a mark. A
    // frame reaching x 125 holds the centres at 60 and 110 but not 160.
    Drag(view.viewport(), QPoint(40, 40), QPoint(125, 100));
    QCOMPARE(chosen.back(), (std::vector<std::string>{"1", "2"}));
    QCOMPARE(view.ChosenGroups(), (std::vector<std::string>{"1", "2"}));
    QCOMPARE(view.MarksOf("1").front(), QRect(50, 60, 20, 20));  // nothing moved

    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(160, 70));
    QCOMPARE(chosen.back(), (std::vector<std::string>{"1", "2", "3"}));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(60, 70));
    QCOMPARE(chosen.back(), (std::vector<std::string>{"2", "3"}));
    // Choosing reports only through onMarksChosen and raises no mark event.
    QVERIFY(shown.marks.empty());

    // A plain click on mark 2 drops the chosen set and selects 2 alone.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(110, 70));
    QVERIFY(view.ChosenGroups().empty());
    QCOMPARE(view.SelectedGroup(), std::string("2"));
  }

  void aMarkUnderTheMouseShowsTheToolTipTheAppGives() {
    Shown shown;
    Show(shown);
    PageViewWidget& view = shown.view;
    view.StartGroup("7");
    view.DrawMark(50, 60, 20, 20);
    view.toolTipOf = [](const std::string& group) { return "Q3 B — fill 63.5 % " + group; };
    // The help event's position adds Origin, the page's offset within the viewport.
    QHelpEvent over(QEvent::ToolTip, QPoint(60, 70) + view.Origin(),
                    view.viewport()->mapToGlobal(QPoint(60, 70)));
    QApplication::sendEvent(view.viewport(), &over);
    QCOMPARE(QToolTip::text(), QString("Q3 B — fill 63.5 % 7"));
    QHelpEvent off(QEvent::ToolTip, QPoint(300, 250),
                   view.viewport()->mapToGlobal(QPoint(300, 250)));
    QApplication::sendEvent(view.viewport(), &off);
    // A help event over empty page hides the tip; QTRY_VERIFY retries until it is gone.
    QTRY_VERIFY(!QToolTip::isVisible());
  }

  void markedAndUnmarkedStylesLookDifferent() {
    Shown shown;
    Show(shown);
    PageViewWidget& view = shown.view;
    view.SelectTool(MarkTool::MarkedCircle);
    view.StartGroup("1");
    view.DrawMark(100, 100, 40, 40);
    view.SelectTool(MarkTool::UnmarkedCircle);
    view.StartGroup("2");
    view.DrawMark(200, 100, 40, 40);
    const QImage shot = view.viewport()->grab().toImage();
    // The unmarked mark's centre (220,120) stays as white as the page; the marked centre is
    // tinted, and (200,120) on the unmarked mark's left edge is its outline.
    QCOMPARE(QColor(shot.pixel(220, 120)), QColor(Qt::white));
    QVERIFY(QColor(shot.pixel(120, 120)) != QColor(Qt::white));
    QVERIFY(QColor(shot.pixel(200, 120)) != QColor(Qt::white));  // the outline
  }
};

MARKWISE_GUI_TEST(PageViewTest);

}  // namespace
}  // namespace markwise

#include "page_view_test.moc"
