#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/page_view.h"
#include "gui/mark_events.h"

namespace markwise {

// The page view ImgEdit1: a page drawn at a zoom from 2 to 6500 per cent with
// circle marks over it. View pixel x shows page pixel (ScrollX + x) * 100 /
// Zoom; a page narrower or lower than the view is drawn centred, and view
// pixels count from the page's corner then. After a fit the page is fitted
// again whenever the view changes size, until a zoom is set. Marks
// are kept in page pixels and follow the zoom. With the select tool the
// operator selects a mark's group, drags a mark or resizes it by a corner
// handle; with a circle tool they drag out a new circle. Each finished gesture
// is reported through onMark (and onMarkMoved before it for a drag).
class PageViewWidget final : public QAbstractScrollArea, public PageView {
 public:
  static constexpr double kMinZoom = 2;
  static constexpr double kMaxZoom = 6500;

  explicit PageViewWidget(QWidget* parent = nullptr);

  void ShowFile(std::string_view path) override;
  void ShowPage(const BilevelImage& page) override;
  void Render() override;
  std::string ShownFile() const override { return file_; }
  void ClearView() override;

  int ImageHeight() const override { return page_.height(); }
  int ShownWidth() const override;

  double Zoom() const override { return zoom_; }
  void SetZoom(double percent) override;
  void FitTo(FitMode mode) override;

  int ScrollX() const override;
  int ScrollY() const override;

  void SelectTool(MarkTool tool) override;

  void StartGroup(std::string_view group) override;
  void UseGroup(std::string_view group) override;
  void SelectGroup(std::string_view group) override;
  void SelectGroups(const std::vector<std::string>& groups) override;
  void DeleteGroup(std::string_view group) override;
  void DeleteSelectedMarks() override;

  void DrawMark(int left, int top, int width, int height) override;
  void SetClickRadius(int pagePixels) override { clickRadius_ = pagePixels; }
  void EnsureGroupVisible(std::string_view group) override;
  void HighlightGroups(const std::vector<std::string>& groups) override;

  // Hooks for the app's mark handlers.
  std::function<void(const MarkEvent&)> onMark;
  std::function<void(const MarkMovedEvent&)> onMarkMoved;
  // A click on a mark that neither moved nor resized it, by its group.
  std::function<void(const std::string& group)> onMarkClicked;
  // The space bar on the view.
  std::function<void()> onSpace;
  // Marks chosen with Ctrl+click or a frame dragged from empty page (Ctrl
  // adds to the choice), by group in drawing order; empty: none.
  std::function<void(const std::vector<std::string>& groups)> onMarksChosen;
  // The tool tip of a mark the mouse rests on; empty shows none.
  std::function<std::string(const std::string& group)> toolTipOf;

  // Ends a drag in progress without reporting it; false when there was none.
  bool CancelGesture();
  // The page's top-left corner on the viewport: not (0, 0) when it is centred.
  QPoint Origin() const;
  std::optional<FitMode> Fit() const { return fit_; }

  // What the front end and its tests see besides the interface.
  void ScrollTo(int x, int y);  // view pixels, kept within the page
  QSize PageSize() const { return page_.size(); }
  const QImage& Page() const { return page_; }
  MarkTool Tool() const { return tool_; }
  std::string CurrentGroup() const { return currentGroup_; }
  std::string SelectedGroup() const { return selectedGroup_; }
  // The groups shown chosen together (none, or more than one).
  std::vector<std::string> ChosenGroups() const;
  const std::vector<std::string>& HighlightedGroups() const { return highlighted_; }
  bool HasGroup(std::string_view group) const;
  // The marks of a group in view pixels from the visible corner, and their styles.
  std::vector<QRect> MarksOf(std::string_view group) const;
  std::vector<int> StylesOf(std::string_view group) const;
  int MarkCount() const { return static_cast<int>(marks_.size()); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ShowImage(QImage image);
  struct Mark {
    std::string group;
    QRectF page;  // page pixels
    int style = 3;
  };
  enum class Gesture { None, Draw, Move, Resize, Band };
  struct Drag {
    Gesture gesture = Gesture::None;
    QPoint start;    // view pixels
    QPointF anchor;  // page pixels: the fixed corner of a resize
    std::size_t mark = 0;
    QRectF original;  // page pixels
    int button = kLeftButton;
    bool shift = false;
    bool changed = false;
    bool adding = false;  // a band with Ctrl: adds to the chosen marks
  };

  double Scale() const { return zoom_ / 100.0; }
  QSize ShownSize() const;
  QPointF PageFromView(QPointF view) const;
  QRect ViewFromPage(const QRectF& page) const;
  void UpdateScrollRanges();
  void ZoomAbout(double percent, QPointF viewPoint);
  const QPixmap& DisplayPixmap();

  QPoint At(const QMouseEvent* event) const;  // view pixels from the page's corner
  void ApplyFit(FitMode mode);
  std::optional<std::size_t> MarkAt(QPoint view) const;
  std::optional<std::size_t> HandleAt(QPoint view, QPointF& anchor) const;
  void PressToSelect(QMouseEvent* event);
  void MoveDrag(QPoint view);
  static QRect DrawnSquare(QPoint start, QPoint end);
  void FinishDrag(QPoint view);
  void ToggleChosen(const std::string& group);
  void FinishBand(QPoint view, bool adding);
  void ReportChosen();
  void Report(const Mark& mark, int button, bool shift) const;
  void UpdateCursor(QPoint view);

  void PaintPage(QPainter& painter, const QRect& exposed);
  void PaintMarks(QPainter& painter) const;
  void PaintHighlight(QPainter& painter) const;
  void PaintDrag(QPainter& painter) const;

  std::string file_;
  QImage page_;
  QPixmap pagePixmap_;     // the page at 100 %, converted once for fast drawing
  QPixmap scaledPixmap_;   // the page smoothly scaled to the zoom below 100 %
  double scaledZoom_ = 0;  // the zoom scaledPixmap_ was made for
  double zoom_ = 100;
  std::optional<FitMode> fit_;
  int clickRadius_ = 0;
  MarkTool tool_ = MarkTool::Select;
  int drawStyle_ = 3;
  std::vector<Mark> marks_;
  std::set<std::string, std::less<>> groups_;
  std::string currentGroup_;
  std::string selectedGroup_;
  std::set<std::string, std::less<>> chosen_;  // several marks chosen for grouping
  std::vector<std::string> highlighted_;       // framed together as one place
  Drag drag_;
  QPoint dragPoint_;
};

}  // namespace markwise
