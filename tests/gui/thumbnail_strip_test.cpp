/*
 * Checks ThumbnailStripWidget against a three-page strip file that is saved once and shared by all
 * tests. It covers caption patterns, one portrait thumbnail per page in a single column, click and
 * hover callbacks, selection by page number, and no thumbnails for an empty or missing file. Each
 * test builds its own widget through Show, which exposes the widget before the file and caption
 * pattern are set.
 */
#include <QTemporaryDir>
#include <QTest>

#include "gui/gui_test_registry.h"
#include "gui/page_files.h"
#include "gui/thumbnail_strip_widget.h"

namespace markwise {
namespace {

class ThumbnailStripTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir folder_;
  std::string strip_;

  void Show(ThumbnailStripWidget& strip) {
    strip.resize(137, 600);
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    strip.StripFile(strip_);
    strip.ThumbCaption("Profile # of *");
  }

 private slots:
  void initTestCase() {
    QVERIFY(folder_.isValid());
    strip_ = guitest::SaveStrip(folder_.path(), "Markwise_Profiles.tif", 3);
  }

  void captionsFollowThePattern_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("caption");
    // Each # becomes the page number and each * the page count, every time they occur, as the
    // twice row shows with 4/12/4.
    QTest::newRow("strip") << "Profile # of *" << 2 << 3 << "Profile 2 of 3";
    QTest::newRow("no marks") << "Profile" << 1 << 1 << "Profile";
    QTest::newRow("twice") << "#/*/#" << 4 << 12 << "4/12/4";
  }

  void captionsFollowThePattern() {
    QFETCH(QString, pattern);
    QFETCH(int, number);
    QFETCH(int, count);
    QTEST(ThumbCaptionText(pattern, number, count), "caption");
  }

  void onePortraitThumbnailPerPage() {
    ThumbnailStripWidget strip;
    Show(strip);
    QCOMPARE(strip.ThumbCount(), 3);
    QCOMPARE(strip.CaptionOf(1), QString("Profile 1 of 3"));
    QCOMPARE(strip.CaptionOf(3), QString("Profile 3 of 3"));
    // 90 by 128 is taller than wide, and the second thumbnail sits under the first at the same
    // left edge, so the pages form one column.
    QCOMPARE(strip.iconSize(), QSize(90, 128));
    QVERIFY(strip.ThumbRect(2).top() > strip.ThumbRect(1).top());
    QCOMPARE(strip.ThumbRect(2).left(), strip.ThumbRect(1).left());
  }

  void clicksAndHoverReportTheNumber() {
    ThumbnailStripWidget strip;
    Show(strip);
    QList<int> clicks;
    QList<int> hovers;
    strip.onClick = [&clicks](int number) { clicks << number; };
    strip.onHover = [&hovers](int number) { hovers << number; };
    QTest::mouseMove(strip.viewport(), strip.ThumbRect(2).center());
    QTest::mouseClick(strip.viewport(), Qt::LeftButton, {}, strip.ThumbRect(2).center());
    // A point near the bottom-left of the viewport is expected to lie over no thumbnail, which
    // hover reports as 0.
    QTest::mouseMove(strip.viewport(), QPoint(5, strip.viewport()->height() - 5));
    QCOMPARE(clicks, QList<int>({2}));
    QCOMPARE(hovers, QList<int>({2, 0}));
  }

  void selectionIsSetAndClearedByNumber() {
    ThumbnailStripWidget strip;
    Show(strip);
    strip.ThumbSelected(3);
    QCOMPARE(strip.SelectedNumbers(), std::vector<int>{3});
    strip.ClearThumbSelection();
    QVERIFY(strip.SelectedNumbers().empty());
    // Page 7 does not exist in a three-page strip, so selecting it leaves the selection empty.
    strip.ThumbSelected(7);
    QVERIFY(strip.SelectedNumbers().empty());
  }

  void noFileMeansNoThumbnails() {
    ThumbnailStripWidget strip;
    Show(strip);
    strip.StripFile("");
    QCOMPARE(strip.ThumbCount(), 0);
    strip.StripFile((folder_.path() + "/missing.tif").toStdString());
    QCOMPARE(strip.ThumbCount(), 0);
  }
};

MARKWISE_GUI_TEST(ThumbnailStripTest);

}  // namespace
}  // namespace markwise

#include "thumbnail_strip_test.moc"
