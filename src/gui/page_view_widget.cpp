/*
 * Shows one page image at a chosen zoom and lets the operator draw, select, move and resize
 * circular marks, each tagged with a group string. Marks are kept in page coordinates. They are
 * mapped to view coordinates through the view scale and the scroll bar values, while Origin
 * centres a page smaller than the viewport. A mouse press starts a gesture in drag_ (Draw, Band,
 * Move or Resize), which lasts until release or CancelGesture. Outcomes go to the app through the
 * onMark, onMarkMoved, onMarkClicked and onMarksChosen hooks. ShowImage drops all marks and
 * selection state, so marks for a new page must be drawn again.
 */
#include "gui/page_view_widget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "engine/analysis/numeric.h"
#include "gui/page_image.h"

namespace markwise {
namespace {

constexpr int kHighlightMargin = 4;  // the frame around a place's marks, view pixels
constexpr int kHandleSize = 6;       // the selection's corner squares, view pixels
constexpr int kHandleReach = 4;      // how near a corner a press grabs it
// In view pixels: a press and release closer than this is a click, not a drag, and it is also the
// smallest side a clicked circle gets.
constexpr int kDragThreshold = 2;

// Every page-to-view conversion goes through this one rounding, so marks, handles and the page
// edge land on the same pixels.
int Rounded(double value) {
  return static_cast<int>(RoundHalfEven(value));
}

// Any button other than right or middle, extra buttons included, is reported as the left button.
int ButtonCode(Qt::MouseButton button) {
  switch (button) {
    case Qt::RightButton:
      return kRightButton;
    case Qt::MiddleButton:
      return kMiddleButton;
    default:
      return kLeftButton;
  }
}

QRect HandleRect(QPoint corner) {
  return {corner.x() - kHandleSize / 2, corner.y() - kHandleSize / 2, kHandleSize, kHandleSize};
}

// QRect::right() is left+width-1, so the +1 shifts place the handles on the rectangle's outer
// edge; for x=10 and width=20, the right handles sit at 30.
std::array<QPoint, 4> Corners(const QRect& r) {
  return {r.topLeft(), r.topRight() + QPoint(1, 0), r.bottomLeft() + QPoint(0, 1),
          r.bottomRight() + QPoint(1, 1)};
}

}  // namespace

PageViewWidget::PageViewWidget(QWidget* parent) : QAbstractScrollArea(parent) {
  setObjectName("ImgEdit1");
  // Mouse tracking delivers moves without a button held, which UpdateCursor uses;
  // WA_OpaquePaintEvent applies because paintEvent fills every exposed pixel itself.
  viewport()->setMouseTracking(true);
  viewport()->setAutoFillBackground(false);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  UpdateScrollRanges();
}

void PageViewWidget::ShowFile(std::string_view path) {
  // file_ keeps the path shown; ShowPage clears it, since an in-memory page has no file.
  file_ = path;
  ShowImage(LoadPageImage(file_));
}

void PageViewWidget::ShowPage(const BilevelImage& page) {
  file_.clear();
  ShowImage(ImageFromBilevel(page));
}

// Both cached pixmaps are dropped and scaledZoom_ is reset to 0, so DisplayPixmap rebuilds them
// from the new page.
void PageViewWidget::ShowImage(QImage image) {
  page_ = std::move(image);
  pagePixmap_ = {};
  scaledPixmap_ = {};
  scaledZoom_ = 0;
  // Marks, groups and the whole selection belong to the page shown, so the caller must draw the
  // new page's marks again.
  marks_.clear();
  groups_.clear();
  currentGroup_.clear();
  selectedGroup_.clear();
  chosen_.clear();
  highlighted_.clear();
  drag_ = {};
  UpdateScrollRanges();
  ScrollTo(0, 0);
  // A new page in a fitted view is fitted as the one before it was.
  if (fit_ && !page_.isNull()) ApplyFit(*fit_);
  viewport()->update();
}

void PageViewWidget::Render() {
  UpdateScrollRanges();
  // repaint draws at once, unlike update, which waits for the event loop.
  viewport()->repaint();
}

void PageViewWidget::ClearView() {
  // An empty path makes LoadPageImage return a null image, so only the background is painted.
  ShowFile("");
}

QSize PageViewWidget::ShownSize() const {
  return {Rounded(page_.width() * Scale()), Rounded(page_.height() * Scale())};
}

int PageViewWidget::ShownWidth() const {
  return ShownSize().width();
}

void PageViewWidget::SetZoom(double percent) {
  // A NaN or infinite percentage is ignored; any other explicit zoom ends fit mode.
  if (!std::isfinite(percent)) return;
  fit_.reset();
  ZoomAbout(percent, QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0));
}

// The page point under viewPoint stays under it.
void PageViewWidget::ZoomAbout(double percent, QPointF viewPoint) {
  // The page point is taken before zoom_ changes. At scale 1, page x 100 under view x 50; at scale
  // 2, the scroll becomes 200-50=150, so it stays under view x 50. The scroll bars clamp this
  // value to their ranges.
  const QPointF fixed = PageFromView(viewPoint);
  zoom_ = std::clamp(percent, kMinZoom, kMaxZoom);
  UpdateScrollRanges();
  ScrollTo(Rounded(fixed.x() * Scale() - viewPoint.x()),
           Rounded(fixed.y() * Scale() - viewPoint.y()));
  viewport()->update();
}

void PageViewWidget::FitTo(FitMode mode) {
  fit_ = mode;
  if (page_.isNull()) return;
  ApplyFit(mode);
}

void PageViewWidget::ApplyFit(FitMode mode) {
  // maximumViewportSize is the area available when no scroll bars are shown.
  const QSize area = maximumViewportSize();
  const double byWidth = static_cast<double>(area.width()) / page_.width();
  const double byHeight = static_cast<double>(area.height()) / page_.height();
  // A whole-page fit takes the smaller ratio: an 800x600 area and a 1600x2400 page give 0.5 and
  // 0.25, so 25 percent.
  double scale = std::min(byWidth, byHeight);
  if (mode == FitMode::PageWidth) {
    scale = byWidth;
    // A page taller than the view brings the vertical scroll bar, which takes width.
    if (page_.height() * scale > area.height()) {
      const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
      // For an 800-pixel area, a 16-pixel bar and a 1600-pixel page, the scale is 784/1600 = 0.49;
      // max(1, …) keeps it positive.
      scale = static_cast<double>(std::max(1, area.width() - bar)) / page_.width();
    }
  }
  // The top page row before refitting, so a page-width fit keeps the same line at the top while a
  // whole-page fit scrolls to the top.
  const double top = PageFromView(QPointF(0, 0)).y();
  // The clamp means a fit past kMinZoom or kMaxZoom does not fill the area exactly.
  zoom_ = std::clamp(scale * 100, kMinZoom, kMaxZoom);
  UpdateScrollRanges();
  ScrollTo(0, mode == FitMode::PageWidth ? Rounded(top * Scale()) : 0);
  viewport()->update();
}

// Centres a page smaller than the viewport: an 800-pixel view and a 600-pixel shown page put the
// page at x 100. A larger page gets offset 0 and scrolls instead.
QPoint PageViewWidget::Origin() const {
  const QSize shown = ShownSize();
  const QSize view = viewport()->size();
  return {std::max(0, (view.width() - shown.width()) / 2),
          std::max(0, (view.height() - shown.height()) / 2)};
}

// View coordinates in this class are measured from the page's origin, not the viewport corner;
// PageFromView and ViewFromPage expect them, and paintEvent translates the painter to match.
QPoint PageViewWidget::At(const QMouseEvent* event) const {
  return event->position().toPoint() - Origin();
}

void PageViewWidget::EnsureGroupVisible(std::string_view group) {
  QRect marks;
  for (const Mark& mark : marks_) {
    // Union of every mark in the group, in view coordinates.
    if (mark.group == group) marks |= ViewFromPage(mark.page);
  }
  if (marks.isNull()) return;
  const QSize view = viewport()->size();
  // Up to 40 pixels of margin, shrunk when the marks nearly fill the width; the same margin is
  // used vertically.
  const int margin = std::max(0, std::min(view.width() - marks.width(), 40));
  int x = ScrollX();
  int y = ScrollY();
  // Each axis scrolls only when the marks cross that edge, putting their left or top edge a margin
  // inside the view.
  if (marks.left() < 0 || marks.right() > view.width()) x += marks.left() - margin;
  if (marks.top() < 0 || marks.bottom() > view.height()) y += marks.top() - margin;
  ScrollTo(x, y);
  viewport()->update();
}

int PageViewWidget::ScrollX() const {
  return horizontalScrollBar()->value();
}
int PageViewWidget::ScrollY() const {
  return verticalScrollBar()->value();
}

void PageViewWidget::ScrollTo(int x, int y) {
  horizontalScrollBar()->setValue(x);
  verticalScrollBar()->setValue(y);
}

void PageViewWidget::UpdateScrollRanges() {
  const QSize shown = ShownSize();
  const QSize view = viewport()->size();
  // A range of zero when the page fits; otherwise, scrolling brings the page's far edge to the
  // viewport's edge.
  horizontalScrollBar()->setRange(0, std::max(0, shown.width() - view.width()));
  verticalScrollBar()->setRange(0, std::max(0, shown.height() - view.height()));
  horizontalScrollBar()->setPageStep(std::max(1, view.width()));
  verticalScrollBar()->setPageStep(std::max(1, view.height()));
  // An arrow step is a twentieth of the view, and a page step is the whole view.
  horizontalScrollBar()->setSingleStep(std::max(1, view.width() / 20));
  verticalScrollBar()->setSingleStep(std::max(1, view.height() / 20));
}

QPointF PageViewWidget::PageFromView(QPointF view) const {
  return {(view.x() + ScrollX()) / Scale(), (view.y() + ScrollY()) / Scale()};
}

QRect PageViewWidget::ViewFromPage(const QRectF& page) const {
  // Position and size are rounded separately, so the same page rectangle always gets the same
  // pixel size.
  return {Rounded(page.x() * Scale()) - ScrollX(), Rounded(page.y() * Scale()) - ScrollY(),
          Rounded(page.width() * Scale()), Rounded(page.height() * Scale())};
}

void PageViewWidget::SelectTool(MarkTool tool) {
  tool_ = tool;
  // drawStyle_ keeps the last drawing tool as an int; choosing Select leaves it alone, so later
  // clicks and resizes keep that style.
  if (tool != MarkTool::Select) drawStyle_ = static_cast<int>(tool);
  drag_ = {};
  viewport()->setCursor(tool == MarkTool::Select ? Qt::ArrowCursor : Qt::CrossCursor);
}

void PageViewWidget::StartGroup(std::string_view group) {
  // The group is registered before any mark is drawn in it, so HasGroup answers true at once.
  groups_.emplace(group);
  currentGroup_ = group;
}

void PageViewWidget::UseGroup(std::string_view group) {
  groups_.emplace(group);
  currentGroup_ = group;
}

void PageViewWidget::SelectGroup(std::string_view group) {
  selectedGroup_ = group;
  // Choosing one group ends any multi-choice; the highlight frame survives only if it already
  // includes that group.
  chosen_.clear();
  // Another bubble chosen: the place framed before is left.
  if (std::find(highlighted_.begin(), highlighted_.end(), group) == highlighted_.end()) {
    highlighted_.clear();
  }
  viewport()->update();
}

void PageViewWidget::HighlightGroups(const std::vector<std::string>& groups) {
  highlighted_ = groups;
  viewport()->update();
}

void PageViewWidget::SelectGroups(const std::vector<std::string>& groups) {
  chosen_.clear();
  // A single group is a plain selection: chosen_ is filled only for two or more, as ReportChosen
  // also keeps it.
  if (groups.size() > 1) chosen_.insert(groups.begin(), groups.end());
  selectedGroup_ = groups.empty() ? std::string() : groups.front();
  viewport()->update();
}

std::vector<std::string> PageViewWidget::ChosenGroups() const {
  return {chosen_.begin(), chosen_.end()};
}

void PageViewWidget::DeleteGroup(std::string_view group) {
  // Every mark of the group goes, and the name is removed from every set; the gesture is dropped
  // because its mark index may no longer be valid.
  std::erase_if(marks_, [group](const Mark& mark) { return mark.group == group; });
  if (const auto found = groups_.find(group); found != groups_.end()) groups_.erase(found);
  if (currentGroup_ == group) currentGroup_.clear();
  if (selectedGroup_ == group) selectedGroup_.clear();
  if (const auto found = chosen_.find(group); found != chosen_.end()) chosen_.erase(found);
  drag_ = {};
  viewport()->update();
}

void PageViewWidget::DeleteSelectedMarks() {
  const std::string selected = selectedGroup_;
  // Only the selected group's marks are removed; the group stays in groups_, so HasGroup still
  // answers true for it.
  std::erase_if(marks_, [&selected](const Mark& mark) { return mark.group == selected; });
  selectedGroup_.clear();
  chosen_.clear();
  drag_ = {};
  viewport()->update();
}

void PageViewWidget::DrawMark(int left, int top, int width, int height) {
  const double scale = Scale();
  marks_.push_back(Mark{
      currentGroup_,
      QRectF((left + ScrollX()) / scale, (top + ScrollY()) / scale, width / scale, height / scale),
      drawStyle_});
  groups_.insert(currentGroup_);
  viewport()->update();
}

bool PageViewWidget::HasGroup(std::string_view group) const {
  return groups_.contains(group);
}

std::vector<QRect> PageViewWidget::MarksOf(std::string_view group) const {
  std::vector<QRect> rects;
  for (const Mark& mark : marks_) {
    if (mark.group == group) rects.push_back(ViewFromPage(mark.page));
  }
  return rects;
}

std::vector<int> PageViewWidget::StylesOf(std::string_view group) const {
  std::vector<int> styles;
  for (const Mark& mark : marks_) {
    if (mark.group == group) styles.push_back(mark.style);
  }
  return styles;
}

// Mouse gestures ------------------------------------------------------------

std::optional<std::size_t> PageViewWidget::MarkAt(QPoint view) const {
  // Searched from the last drawn, so the mark painted on top wins; the bounding box, grown by one
  // pixel, counts as a hit, not just the circle.
  for (std::size_t i = marks_.size(); i-- > 0;) {
    if (ViewFromPage(marks_[i].page).adjusted(-1, -1, 1, 1).contains(view)) return i;
  }
  return std::nullopt;
}

// A corner handle of a selected mark; anchor becomes the opposite corner.
std::optional<std::size_t> PageViewWidget::HandleAt(QPoint view, QPointF& anchor) const {
  // Handles exist only for a single selected group; none are offered while several groups are
  // chosen.
  if (selectedGroup_.empty() || !chosen_.empty()) return std::nullopt;
  for (std::size_t i = marks_.size(); i-- > 0;) {
    if (marks_[i].group != selectedGroup_) continue;
    const QRectF& page = marks_[i].page;
    const std::array<QPoint, 4> corners = Corners(ViewFromPage(page));
    // Listed in the same order as Corners, so each corner pairs with its diagonal opposite.
    const std::array<QPointF, 4> opposite = {page.bottomRight(), page.bottomLeft(), page.topRight(),
                                             page.topLeft()};
    for (std::size_t c = 0; c < corners.size(); ++c) {
      // Within a Manhattan distance of 8: a corner at (30,30) and a press at (34,33) give 7, so
      // the press grabs it.
      if ((corners[c] - view).manhattanLength() <= 2 * kHandleReach) {
        anchor = opposite[c];
        return i;
      }
    }
  }
  return std::nullopt;
}

void PageViewWidget::mousePressEvent(QMouseEvent* event) {
  // A second button pressed during a gesture is ignored until that gesture ends.
  if (page_.isNull() || drag_.gesture != Gesture::None) return;
  setFocus(Qt::MouseFocusReason);
  const QPoint at = At(event);
  drag_ = Drag{};
  drag_.start = at;
  drag_.button = ButtonCode(event->button());
  drag_.shift = (event->modifiers() & Qt::ShiftModifier) != 0;
  dragPoint_ = at;
  if (tool_ == MarkTool::Select) {
    PressToSelect(event);
  } else if (event->button() == Qt::LeftButton) {
    drag_.gesture = Gesture::Draw;
  }
  viewport()->update();
}

void PageViewWidget::PressToSelect(QMouseEvent* event) {
  const QPoint at = At(event);
  const bool left = event->button() == Qt::LeftButton;
  // Ctrl+left toggles the group under the pointer in the multi-choice, or starts an adding band on
  // empty page.
  if (left && (event->modifiers() & Qt::ControlModifier) != 0) {
    if (const auto hit = MarkAt(at)) {
      ToggleChosen(marks_[*hit].group);
    } else {
      drag_.gesture = Gesture::Band;
      drag_.adding = true;
    }
    return;
  }
  QPointF anchor;
  // Handles are tested before the mark body, so a press on a corner resizes rather than moves;
  // handles on the outer edge can lie just outside MarkAt's box.
  if (const auto handle = HandleAt(at, anchor); handle && event->button() == Qt::LeftButton) {
    drag_.gesture = Gesture::Resize;
    drag_.anchor = anchor;
    drag_.mark = *handle;
    drag_.original = marks_[*handle].page;
    return;
  }
  const auto hit = MarkAt(at);
  if (!hit) {
    // A plain press on empty page drops the selection and the multi-choice.
    selectedGroup_.clear();
    chosen_.clear();
    // A frame dragged from empty page chooses the marks it takes in.
    if (left) drag_.gesture = Gesture::Band;
    return;
  }
  // Copied because Report calls out to the app, which may change marks_.
  const Mark mark = marks_[*hit];
  selectedGroup_ = mark.group;
  chosen_.clear();
  // Any button selects the mark and is reported, but only the left button starts a move.
  if (event->button() == Qt::LeftButton) {
    drag_.gesture = Gesture::Move;
    drag_.mark = *hit;
    drag_.original = mark.page;
  }
  Report(mark, drag_.button, drag_.shift);
  // The handler may have redrawn the marks; a drag needs the mark it started on.
  if (drag_.mark >= marks_.size() || marks_[drag_.mark].page != drag_.original) drag_ = {};
}

void PageViewWidget::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = At(event);
  if (drag_.gesture == Gesture::None) {
    UpdateCursor(at);
    return;
  }
  dragPoint_ = at;
  MoveDrag(at);
  viewport()->update();
}

void PageViewWidget::MoveDrag(QPoint view) {
  // Draw and Band need only dragPoint_, which the caller has already updated.
  if (drag_.gesture == Gesture::Draw || drag_.gesture == Gesture::Band) return;
  if (drag_.mark >= marks_.size()) return;
  // Movement of 2 pixels or less before the drag begins is ignored, so a shaky click moves
  // nothing; after that, every move counts.
  if (!drag_.changed && (view - drag_.start).manhattanLength() <= kDragThreshold) return;
  drag_.changed = true;
  Mark& mark = marks_[drag_.mark];
  if (drag_.gesture == Gesture::Move) {
    // The offset is applied to the rectangle from the press, so repeated moves do not accumulate
    // rounding.
    const QPointF delta = QPointF(view - drag_.start) / Scale();
    mark.page = drag_.original.translated(delta);
    return;
  }
  // A resize keeps the mark square, so it stays a circle.
  const QPointF to = PageFromView(view);
  const double dx = to.x() - drag_.anchor.x();
  const double dy = to.y() - drag_.anchor.y();
  // Side at least one view pixel: anchor (10,10) and pointer (25,18) give side 15 and corner
  // (25,25).
  const double side = std::max({std::abs(dx), std::abs(dy), 1 / Scale()});
  const QPointF corner(drag_.anchor.x() + (dx < 0 ? -side : side),
                       drag_.anchor.y() + (dy < 0 ? -side : side));
  mark.page = QRectF(drag_.anchor, corner).normalized();
}

// The square dragged out from start to end: its side is the larger of the two distances.
QRect PageViewWidget::DrawnSquare(QPoint start, QPoint end) {
  const int dx = end.x() - start.x();
  const int dy = end.y() - start.y();
  const int side = std::max(std::abs(dx), std::abs(dy));
  // Start (50,50) and end (40,70) give dx -10, dy 20, side 20, and the square (30,50,20,20).
  return {dx < 0 ? start.x() - side : start.x(), dy < 0 ? start.y() - side : start.y(), side, side};
}

void PageViewWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (drag_.gesture == Gesture::None) return;
  FinishDrag(At(event));
  viewport()->update();
}

// A double click is two clicks, each reported; Qt would press a third time.
void PageViewWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
}

void PageViewWidget::keyPressEvent(QKeyEvent* event) {
  // Space with no modifiers goes to onSpace when it is set; every other key, and Space without a
  // hook, gets the scroll area's default handling.
  if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && onSpace) {
    onSpace();
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

bool PageViewWidget::CancelGesture() {
  if (drag_.gesture == Gesture::None) return false;
  // A move or resize puts its mark back where it was; a band or a draw is simply dropped. The
  // result says whether a gesture was cancelled.
  if ((drag_.gesture == Gesture::Move || drag_.gesture == Gesture::Resize) &&
      drag_.mark < marks_.size()) {
    marks_[drag_.mark].page = drag_.original;
  }
  drag_ = {};
  viewport()->update();
  return true;
}

void PageViewWidget::ToggleChosen(const std::string& group) {
  // The first Ctrl-click on a single selection adds the selected group first: with A selected,
  // Ctrl-clicking B chooses {A, B}.
  if (chosen_.empty() && !selectedGroup_.empty()) chosen_.insert(selectedGroup_);
  if (const auto found = chosen_.find(group); found != chosen_.end()) {
    chosen_.erase(found);
  } else {
    chosen_.insert(group);
  }
  // The selected group follows the toggled one if it is now chosen, else the first remaining in
  // the set's order, else none.
  selectedGroup_ = chosen_.contains(group) ? group
                   : chosen_.empty()       ? std::string()
                                           : *chosen_.begin();
  ReportChosen();
}

void PageViewWidget::FinishBand(QPoint view, bool adding) {
  const QRect band = QRect(drag_.start, view).normalized();
  // Under the threshold in both directions: a plain press has already cleared the selection, and
  // nothing is reported.
  if (band.width() < kDragThreshold && band.height() < kDragThreshold) return;  // a click
  if (!adding) chosen_.clear();
  if (adding && chosen_.empty() && !selectedGroup_.empty()) chosen_.insert(selectedGroup_);
  std::string first;
  for (const Mark& mark : marks_) {
    // A mark is taken in when the centre of its box lies inside the band.
    if (!band.contains(ViewFromPage(mark.page).center())) continue;
    chosen_.insert(mark.group);
    if (first.empty()) first = mark.group;
  }
  // The first mark caught, in drawing order, becomes selected; if none was caught, the first
  // already chosen is selected.
  selectedGroup_ = !first.empty() ? first : chosen_.empty() ? std::string() : *chosen_.begin();
  ReportChosen();
}

// The app hears the chosen marks in drawing order; a single one is a plain selection.
void PageViewWidget::ReportChosen() {
  std::vector<std::string> groups;
  std::set<std::string, std::less<>> seen;
  for (const Mark& mark : marks_) {
    // A group can have several marks; seen keeps each one in the list only once.
    if (chosen_.contains(mark.group) && seen.insert(mark.group).second) {
      groups.push_back(mark.group);
    }
  }
  // One chosen group becomes a plain selection, but the list sent still holds that group.
  if (chosen_.size() < 2) chosen_.clear();
  viewport()->update();
  if (onMarksChosen) onMarksChosen(groups);
}

bool PageViewWidget::viewportEvent(QEvent* event) {
  // Only tool tips are handled here, and only when toolTipOf is set; returning true stops the base
  // class from showing a tip of its own.
  if (event->type() != QEvent::ToolTip || !toolTipOf) {
    return QAbstractScrollArea::viewportEvent(event);
  }
  const auto* help = static_cast<QHelpEvent*>(event);
  const auto hit = MarkAt(help->pos() - Origin());
  const std::string text = hit ? toolTipOf(marks_[*hit].group) : std::string();
  if (text.empty()) {
    QToolTip::hideText();
  } else {
    QToolTip::showText(help->globalPos(), QString::fromStdString(text), viewport());
  }
  return true;
}

void PageViewWidget::FinishDrag(QPoint view) {
  // Copied because drag_ is reset before the hooks run, and the hooks may start new state.
  const Drag done = drag_;
  if (done.gesture == Gesture::Band) {
    FinishBand(view, done.adding);
    drag_ = {};
    return;
  }
  drag_ = {};
  if (done.gesture == Gesture::Draw) {
    QRect square = DrawnSquare(done.start, view);
    // The square's side is the larger distance, so a side under 2 pixels counts as a click.
    if (square.width() < kDragThreshold) {
      // A click: a circle of the usual size about the point.
      if (clickRadius_ <= 0) return;
      // A clickRadius_ of 10 at scale 1.5 gives a side of 30, and never less than kDragThreshold.
      const int side = std::max(kDragThreshold, Rounded(2 * clickRadius_ * Scale()));
      square = QRect(done.start.x() - side / 2, done.start.y() - side / 2, side, side);
    }
    // The square is in view coordinates; DrawMark stores it in page coordinates under
    // currentGroup_.
    DrawMark(square.x(), square.y(), square.width(), square.height());
    if (onMark) {
      onMark(MarkEvent{done.button, done.shift, square.x(), square.y(), square.width(),
                       square.height(), drawStyle_, currentGroup_});
    }
    return;
  }
  // On a small selected mark a press may land on a corner handle: without a
  // drag that is a click on the mark too.
  if (!done.changed && done.button == kLeftButton && done.mark < marks_.size() && onMarkClicked) {
    onMarkClicked(marks_[done.mark].group);
    return;
  }
  // A drag that never moved, made with a button other than left, or holding a stale index ends
  // here without a report.
  if (!done.changed || done.mark >= marks_.size()) return;
  const Mark moved = marks_[done.mark];
  if (onMarkMoved) onMarkMoved(MarkMovedEvent{moved.style, moved.group});
  // The handler may have put the mark back; report where it is now.
  for (const Mark& mark : marks_) {
    if (mark.group == moved.group) {
      Report(mark, done.button, done.shift);
      return;
    }
  }
}

void PageViewWidget::Report(const Mark& mark, int button, bool shift) const {
  if (!onMark) return;
  // The rectangle is reported in view coordinates measured from the page origin.
  const QRect r = ViewFromPage(mark.page);
  onMark(MarkEvent{button, shift, r.x(), r.y(), r.width(), r.height(), mark.style, mark.group});
}

void PageViewWidget::UpdateCursor(QPoint view) {
  if (tool_ != MarkTool::Select) return;
  QPointF anchor;
  Qt::CursorShape shape = Qt::ArrowCursor;
  if (const auto handle = HandleAt(view, anchor)) {
    const QRectF& page = marks_[*handle].page;
    // The anchor at top-left or bottom-right means a top-left to bottom-right diagonal, shown with
    // SizeFDiagCursor.
    const bool falling = anchor == page.bottomRight() || anchor == page.topLeft();
    shape = falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
  } else if (MarkAt(view)) {
    shape = Qt::SizeAllCursor;
  }
  viewport()->setCursor(shape);
}

// Painting --------------------------------------------------------------------

const QPixmap& PageViewWidget::DisplayPixmap() {
  // Below 100 percent, one smoothly scaled copy is cached per zoom; from 100 up, the full-size
  // pixmap is cached once and PaintPage scales only what is exposed.
  if (zoom_ < 100) {
    if (scaledZoom_ != zoom_) {
      scaledPixmap_ = QPixmap::fromImage(
          page_.scaled(ShownSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
      scaledZoom_ = zoom_;
    }
    return scaledPixmap_;
  }
  if (pagePixmap_.isNull()) pagePixmap_ = QPixmap::fromImage(page_);
  return pagePixmap_;
}

void PageViewWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  painter.fillRect(event->rect(), palette().color(QPalette::Dark));
  const QPoint origin = Origin();
  painter.translate(origin);
  PaintPage(painter, event->rect().translated(-origin));
  PaintMarks(painter);
  PaintDrag(painter);
}

void PageViewWidget::PaintPage(QPainter& painter, const QRect& exposed) {
  if (page_.isNull()) return;
  const QSize shown = ShownSize();
  const QRect onView(-ScrollX(), -ScrollY(), shown.width(), shown.height());
  const QRect target = exposed & onView;
  if (target.isEmpty()) return;
  const QPixmap& pixmap = DisplayPixmap();
  if (zoom_ <= 100) {
    // At 100 percent or less, the pixmap matches the shown size, so the source is the target
    // shifted by the scroll.
    painter.drawPixmap(target, pixmap, target.translated(ScrollX(), ScrollY()));
    return;
  }
  // Zoomed in: only the exposed part of the page is scaled, pixel by pixel.
  const double scale = Scale();
  // At a scale of 2, a target at x 0 with scroll 300 reads the source from x 150, at half the
  // width.
  const QRectF source((target.x() + ScrollX()) / scale, (target.y() + ScrollY()) / scale,
                      target.width() / scale, target.height() / scale);
  painter.drawPixmap(QRectF(target), pixmap, source);
}

void PageViewWidget::PaintMarks(QPainter& painter) const {
  painter.setRenderHint(QPainter::Antialiasing, true);
  // Marks whose box, grown by a handle's size, misses this area are skipped.
  const QRect visible = viewport()->rect().translated(-Origin());
  const QPen markedPen(QColor(200, 0, 40), 2);
  const QBrush markedFill(QColor(230, 20, 60, 100));
  // Bright enough to show on the printed ring it usually lies on.
  const QPen unmarkedPen(QColor(0, 120, 255), 1.6);
  for (const Mark& mark : marks_) {
    const QRect r = ViewFromPage(mark.page);
    if (!r.adjusted(-kHandleSize, -kHandleSize, kHandleSize, kHandleSize).intersects(visible)) {
      continue;
    }
    // Unmarked circles are outlined only; every other style is filled red.
    if (mark.style == static_cast<int>(MarkTool::UnmarkedCircle)) {
      painter.setPen(unmarkedPen);
      painter.setBrush(Qt::NoBrush);
    } else {
      painter.setPen(markedPen);
      painter.setBrush(markedFill);
    }
    // The half-pixel inset keeps the antialiased outline inside the mark's box.
    painter.drawEllipse(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
  }
  painter.setRenderHint(QPainter::Antialiasing, false);
  PaintHighlight(painter);
  // Several chosen groups get dashed boxes without handles, matching HandleAt, which offers none
  // then.
  if (!chosen_.empty()) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
    for (const Mark& mark : marks_) {
      if (chosen_.contains(mark.group)) painter.drawRect(ViewFromPage(mark.page));
    }
    return;
  }
  if (selectedGroup_.empty()) return;
  for (const Mark& mark : marks_) {
    if (mark.group != selectedGroup_) continue;
    const QRect r = ViewFromPage(mark.page);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
    painter.drawRect(r);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    for (const QPoint& corner : Corners(r)) painter.drawRect(HandleRect(corner));
  }
}

// One frame around all the highlighted groups' marks, in a colour of its own.
void PageViewWidget::PaintHighlight(QPainter& painter) const {
  QRect frame;
  for (const Mark& mark : marks_) {
    if (std::find(highlighted_.begin(), highlighted_.end(), mark.group) != highlighted_.end()) {
      frame |= ViewFromPage(mark.page);
    }
  }
  // Null when none of the highlighted groups has a mark on this page.
  if (frame.isNull()) return;
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor(255, 140, 0), 3));
  painter.drawRect(
      frame.adjusted(-kHighlightMargin, -kHighlightMargin, kHighlightMargin, kHighlightMargin));
}

void PageViewWidget::PaintDrag(QPainter& painter) const {
  // A band shows as a dashed rectangle, and a draw as a dashed preview of the circle the release
  // will make.
  if (drag_.gesture == Gesture::Band) {
    painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(drag_.start, dragPoint_).normalized());
    return;
  }
  if (drag_.gesture != Gesture::Draw) return;
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(QColor(200, 0, 40), 1, Qt::DashLine));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(DrawnSquare(drag_.start, dragPoint_));
}

void PageViewWidget::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollRanges();
  // A fitted view is fitted again, so it follows the window as it is resized.
  if (fit_ && !page_.isNull()) ApplyFit(*fit_);
}

// Painting reads the scroll bar values directly, so nothing needs to move; a repaint is enough.
void PageViewWidget::scrollContentsBy(int, int) {
  viewport()->update();
}

}  // namespace markwise
