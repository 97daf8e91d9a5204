/*
 * Fills a vertical icon list with one thumbnail card per page image of a file, and captions each
 * card from a pattern or from given names. StripFile, ThumbCaption and ThumbNames each end in
 * Recaption, so the captions reflect all three settings in whatever order they arrive. Numbers
 * crossing the interface count from 1 and rows from 0; a number outside the list gives an empty
 * caption, an empty rectangle or no change. Mouse moves over the viewport report the thumbnail
 * under the mouse through onHover only when it changes.
 */
#include "gui/thumbnail_strip_widget.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <string>

#include "gui/own_tool_tip.h"
#include "gui/page_image.h"
#include "gui/qt_text.h"

namespace markwise {
namespace {

// A white card of the thumbnail size with the page scaled into it smoothly.
QPixmap ThumbnailOf(const QImage& page) {
  const QSize box(ThumbnailStripWidget::kThumbWidth, ThumbnailStripWidget::kThumbHeight);
  QPixmap card(box);
  card.fill(Qt::white);
  QPainter painter(&card);
  if (!page.isNull()) {
    const QImage scaled = page.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Centres the scaled page: a page scaled to 90 x 64 sits at (0, 32) in the 90 x 128 card.
    painter.drawImage((box.width() - scaled.width()) / 2, (box.height() - scaled.height()) / 2,
                      scaled);
  }
  painter.setPen(Qt::gray);
  // The rectangle is shrunk by one pixel so the gray border lies inside the pixmap.
  painter.drawRect(card.rect().adjusted(0, 0, -1, -1));
  return card;
}

}  // namespace

QString ThumbCaptionText(const QString& pattern, int number, int count) {
  QString caption = pattern;
  // Every '#' and every '*' is replaced; a pattern with neither gives the same caption to every
  // thumbnail.
  caption.replace('#', QString::number(number));
  caption.replace('*', QString::number(count));
  return caption;
}

ThumbnailStripWidget::ThumbnailStripWidget(QWidget* parent) : QListWidget(parent) {
  setObjectName("ImgThumbnail1");
  setViewMode(QListView::IconMode);
  setFlow(QListView::TopToBottom);
  setWrapping(false);
  setMovement(QListView::Static);
  setResizeMode(QListView::Adjust);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setIconSize(QSize(kThumbWidth, kThumbHeight));
  // Each cell leaves room under the picture for two caption lines plus padding.
  setGridSize(QSize(kThumbWidth + 24, kThumbHeight + 2 * fontMetrics().height() + 8));
  setSpacing(0);
  setUniformItemSizes(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setMouseTracking(true);
  connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    if (onClick) onClick(row(item) + 1);
  });
}

void ThumbnailStripWidget::StripFile(std::string_view path) {
  clear();
  // Resets the hover so that the first move over the new pages is reported, even when it lands on
  // the same number as before.
  hovered_ = 0;
  ForEachPageImage(std::string(path), [this](const QImage& page) {
    auto* item = new QListWidgetItem(QIcon(ThumbnailOf(page)), QString(), this);
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
  });
  Recaption();
}

void ThumbnailStripWidget::ThumbCaption(std::string_view pattern) {
  pattern_ = ToQString(pattern);
  Recaption();
}

void ThumbnailStripWidget::ThumbNames(const std::vector<std::string>& names) {
  names_.clear();
  for (const std::string& name : names) names_ << ToQString(name);
  Recaption();
}

void ThumbnailStripWidget::Recaption() {
  const int n = count();
  for (int i = 0; i < n; ++i) {
    const QString numbered = ThumbCaptionText(pattern_, i + 1, n);
    // A non-empty name replaces the numbered caption, which moves into the tool tip; thumbnails
    // past the end of the names, or with an empty name, fall back to the pattern.
    const bool named = i < names_.size() && !names_[i].isEmpty();
    item(i)->setText(named ? names_[i] : numbered);
    item(i)->setToolTip(named ? numbered : QString());
  }
}

QString ThumbnailStripWidget::CaptionOf(int number) const {
  const QListWidgetItem* thumb = item(number - 1);
  return thumb != nullptr ? thumb->text() : QString();
}

void ThumbnailStripWidget::ClearThumbSelection() {
  clearSelection();
}

void ThumbnailStripWidget::ThumbSelected(int number) {
  QListWidgetItem* thumb = item(number - 1);
  if (thumb == nullptr) return;
  thumb->setSelected(true);
  scrollToItem(thumb);
}

std::vector<int> ThumbnailStripWidget::SelectedNumbers() const {
  std::vector<int> numbers;
  for (int i = 0; i < count(); ++i) {
    if (item(i)->isSelected()) numbers.push_back(i + 1);
  }
  return numbers;
}

QRect ThumbnailStripWidget::ThumbRect(int number) const {
  const QListWidgetItem* thumb = item(number - 1);
  return thumb != nullptr ? visualItemRect(thumb) : QRect();
}

void ThumbnailStripWidget::SetToolTip(std::string_view text) {
  setToolTip(ToQString(text));
}

void ThumbnailStripWidget::Hovered(int number) {
  if (number == hovered_) return;
  hovered_ = number;
  if (onHover) onHover(number);
}

// The hover follows the mouse; the strip's own tool tip (set by the app for
// the thumbnail under the mouse) is shown over the whole strip.
bool ThumbnailStripWidget::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseMove: {
      const QListWidgetItem* thumb = itemAt(static_cast<QMouseEvent*>(event)->position().toPoint());
      Hovered(thumb != nullptr ? row(thumb) + 1 : 0);
      break;
    }
    case QEvent::Leave:
      Hovered(0);
      break;
    case QEvent::ToolTip: {
      // The strip's single tool tip is shown for the whole viewport, and returning true keeps the
      // base view from showing an item's own tool tip.
      ShowOwnToolTip(toolTip(), *static_cast<QHelpEvent*>(event), viewport());
      return true;
    }
    default:
      break;
  }
  return QListWidget::viewportEvent(event);
}

}  // namespace markwise
