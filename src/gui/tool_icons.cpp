/*
 * Supplies tool button icons by key, preferring the desktop theme and otherwise drawing them.
 * ToolIcon looks up the theme name for the key and uses that icon only when it can render a
 * 24-pixel pixmap; otherwise DrawnToolIcon paints the key's picture at 16, 24, 32 and 48 pixels.
 * Each picture is drawn in 24-unit grid coordinates on a transparent pixmap scaled by size / 24,
 * with antialiasing, so one drawing serves every size. Paint chooses the drawing by key and draws
 * a gray question mark for any key it does not know.
 */
#include "gui/tool_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace markwise {
namespace {

// Everything below is drawn on a 24 x 24 grid and scaled to the pixmap.
constexpr double kGrid = 24;

const QColor kInk(60, 60, 60);
const QColor kGreen(40, 150, 60);
const QColor kRed(200, 40, 40);
const QColor kBlue(40, 90, 180);

// Round caps and joins give every line rounded ends and corners.
QPen Stroke(const QColor& colour, double width) {
  return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void Page(QPainter& p, const QRectF& r) {
  // The dog-ear is a third of the page width: for the 13-wide page of DrawNew it cuts 13 / 3,
  // about 4.33 units, off the top right corner.
  const double fold = r.width() / 3;
  QPainterPath path;
  path.moveTo(r.left(), r.top());
  path.lineTo(r.right() - fold, r.top());
  path.lineTo(r.right(), r.top() + fold);
  path.lineTo(r.right(), r.bottom());
  path.lineTo(r.left(), r.bottom());
  path.closeSubpath();
  p.setPen(Stroke(kInk, 1.2));
  p.setBrush(Qt::white);
  p.drawPath(path);
  // These two lines draw the fold's inner edges, so the cut corner reads as a folded flap.
  p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
  p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
}

// half is the arm length from the centre c, so the plus spans 2 * half in each direction.
void Plus(QPainter& p, QPointF c, double half, const QColor& colour) {
  p.setPen(Stroke(colour, 2.6));
  p.drawLine(QPointF(c.x() - half, c.y()), QPointF(c.x() + half, c.y()));
  p.drawLine(QPointF(c.x(), c.y() - half), QPointF(c.x(), c.y() + half));
}

void Cross(QPainter& p, const QRectF& r, const QColor& colour, double width) {
  p.setPen(Stroke(colour, width));
  p.drawLine(r.topLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomLeft());
}

void Tick(QPainter& p, const QRectF& r, const QColor& colour, double width) {
  p.setPen(Stroke(colour, width));
  // The tick starts 55 % of the way down the left edge, dips to the bottom at 38 % of the width,
  // and rises to the top right corner.
  const std::array<QPointF, 3> points = {QPointF(r.left(), r.top() + r.height() * 0.55),
                                         QPointF(r.left() + r.width() * 0.38, r.bottom()),
                                         QPointF(r.right(), r.top())};
  p.drawPolyline(points.data(), static_cast<int>(points.size()));
}

void Magnifier(QPainter& p) {
  p.setPen(Stroke(kInk, 2.4));
  // The handle is drawn first so that the filled lens covers its inner end.
  p.drawLine(QPointF(14.5, 14.5), QPointF(21, 21));
  p.setPen(Stroke(kInk, 1.6));
  p.setBrush(QColor(235, 245, 255));
  p.drawEllipse(QPointF(10, 10), 7, 7);
}

void Folder(QPainter& p) {
  QPainterPath path;
  path.moveTo(2, 7);
  path.lineTo(8, 7);
  path.lineTo(10, 9);
  path.lineTo(20, 9);
  path.lineTo(20, 20);
  path.lineTo(2, 20);
  path.closeSubpath();
  p.setPen(Stroke(QColor(150, 110, 20), 1.2));
  p.setBrush(QColor(240, 200, 90));
  p.drawPath(path);
}

void Arrow(QPainter& p, QPointF from, QPointF to) {
  p.drawLine(from, to);
  // d is the unit direction of the shaft; the max with 1e-9 avoids dividing by zero when from
  // equals to.
  const QPointF d = (to - from) / std::max(1e-9, std::hypot((to - from).x(), (to - from).y()));
  const QPointF n(-d.y(), d.x());
  // The head's base lies 3.5 units back from the tip and 2.5 units either side along the normal n,
  // and it is filled in the pen colour.
  const std::array<QPointF, 3> head = {to, to - d * 3.5 + n * 2.5, to - d * 3.5 - n * 2.5};
  p.setBrush(p.pen().color());
  p.drawPolygon(head.data(), static_cast<int>(head.size()));
}

void DrawNew(QPainter& p) {
  Page(p, QRectF(4, 2, 13, 18));
  Plus(p, QPointF(17, 17), 4.5, kGreen);
}

void DrawSave(QPainter& p) {
  p.setPen(Stroke(QColor(20, 50, 110), 1.2));
  p.setBrush(kBlue);
  p.drawRoundedRect(QRectF(3, 3, 18, 18), 2, 2);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(7, 3, 10, 7));
  p.setBrush(QColor(200, 200, 200));
  p.drawRect(QRectF(7, 14, 10, 7));
}

void DrawDelete(QPainter& p) {
  Cross(p, QRectF(5, 5, 14, 14), kRed, 3.2);
}

void DrawZoom(QPainter& p, std::string_view key) {
  Magnifier(p);
  if (key == "ZoomIn") {
    Plus(p, QPointF(10, 10), 3.5, kInk);
  } else if (key == "ZoomOut") {
    p.setPen(Stroke(kInk, 2.6));
    p.drawLine(QPointF(6.5, 10), QPointF(13.5, 10));
  } else {
    // ZoomToOrig, the remaining key, gets a vertical stroke with a short hook at its top instead
    // of a plus or a minus.
    p.setPen(Stroke(kInk, 1.8));
    p.drawLine(QPointF(10, 6.5), QPointF(10, 13.5));
    p.drawLine(QPointF(8.5, 8), QPointF(10, 6.5));
  }
}

void DrawFitPage(QPainter& p) {
  Page(p, QRectF(7, 5, 10, 14));
  p.setPen(Stroke(kBlue, 1.4));
  // Four arrows point from just outside the page's corners out toward the grid's corners.
  for (const auto& [from, to] :
       {std::pair{QPointF(5, 5), QPointF(2, 2)}, std::pair{QPointF(19, 5), QPointF(22, 2)},
        std::pair{QPointF(5, 19), QPointF(2, 22)}, std::pair{QPointF(19, 19), QPointF(22, 22)}}) {
    Arrow(p, from, to);
  }
}

void DrawFitWidth(QPainter& p) {
  Page(p, QRectF(6, 3, 12, 18));
  p.setPen(Stroke(kBlue, 1.6));
  // Both arrows start at the centre and point to the left and right edges.
  Arrow(p, QPointF(12, 12), QPointF(2, 12));
  Arrow(p, QPointF(12, 12), QPointF(22, 12));
}

void DrawProcess(QPainter& p) {
  const std::array<QPointF, 3> play = {QPointF(7, 4), QPointF(20, 12), QPointF(7, 20)};
  p.setPen(Stroke(QColor(20, 100, 30), 1.2));
  p.setBrush(kGreen);
  p.drawPolygon(play.data(), static_cast<int>(play.size()));
}

void DrawStop(QPainter& p) {
  p.setPen(Stroke(QColor(130, 20, 20), 1.2));
  p.setBrush(kRed);
  p.drawRoundedRect(QRectF(5, 5, 14, 14), 1.5, 1.5);
}

void DrawReview(QPainter& p) {
  Page(p, QRectF(3, 2, 18, 20));
  for (int row = 0; row < 3; ++row) {
    // Three rows 4.5 units apart, at y 7.5, 12 and 16.5, each drawn as a small box followed by a
    // line.
    const double y = 7.5 + row * 4.5;
    p.setPen(Stroke(kInk, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5.5, y - 1.5, 3, 3));
    p.drawLine(QPointF(10.5, y), QPointF(18, y));
  }
  // The tick sits over the first row's box only.
  Tick(p, QRectF(5, 5, 4.5, 4), kGreen, 1.6);
}

void DrawOkay(QPainter& p) {
  Tick(p, QRectF(4, 5, 16, 14), kGreen, 3.2);
}

void DrawAccept(QPainter& p) {
  Folder(p);
  Tick(p, QRectF(9, 2, 13, 11), kGreen, 2.8);
}

void DrawReject(QPainter& p) {
  Folder(p);
  Cross(p, QRectF(12, 2, 9, 9), kRed, 2.8);
}

void DrawSelect(QPainter& p) {
  // Seven points outline an arrow pointer with its tip at (6, 3).
  const std::array<QPointF, 7> pointer = {QPointF(6, 3),   QPointF(6, 19),    QPointF(10, 15),
                                          QPointF(13, 21), QPointF(15.5, 20), QPointF(12.5, 14),
                                          QPointF(18, 14)};
  p.setPen(Stroke(Qt::black, 1.2));
  p.setBrush(Qt::white);
  p.drawPolygon(pointer.data(), static_cast<int>(pointer.size()));
}

void DrawAddCircle(QPainter& p) {
  p.setPen(Stroke(kBlue, 2));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(10, 11), 7, 7);
  Plus(p, QPointF(18, 18), 3.5, kGreen);
}

void DrawUnknown(QPainter& p) {
  p.setPen(Stroke(kInk, 1.5));
  p.setBrush(QColor(230, 230, 230));
  p.drawEllipse(QPointF(12, 12), 9, 9);
  // The question mark is centred on the whole grid in the painter's current font.
  p.drawText(QRectF(0, 0, kGrid, kGrid), Qt::AlignCenter, QStringLiteral("?"));
}

// Each return passes on a void call; any key not matched here falls through to DrawUnknown.
void Paint(QPainter& p, std::string_view key) {
  if (key == "New") return DrawNew(p);
  if (key == "Save") return DrawSave(p);
  if (key == "Delete") return DrawDelete(p);
  if (key == "ZoomToOrig" || key == "ZoomIn" || key == "ZoomOut") return DrawZoom(p, key);
  if (key == "FitPage") return DrawFitPage(p);
  if (key == "FitWidth") return DrawFitWidth(p);
  if (key == "Process") return DrawProcess(p);
  if (key == "Stop") return DrawStop(p);
  if (key == "Review") return DrawReview(p);
  if (key == "Okay") return DrawOkay(p);
  if (key == "AcceptForm") return DrawAccept(p);
  if (key == "RejectForm") return DrawReject(p);
  if (key == "Select") return DrawSelect(p);
  if (key == "AddCircle") return DrawAddCircle(p);
  DrawUnknown(p);
}

QPixmap DrawnPixmap(std::string_view key, int size) {
  QPixmap pixmap(size, size);
  // The transparent fill keeps everything outside the drawing see-through.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing, true);
  // Scaling by size / 24, for example by 2 at 48 pixels, maps grid units onto pixels.
  painter.scale(size / kGrid, size / kGrid);
  Paint(painter, key);
  return pixmap;
}

}  // namespace

QIcon DrawnToolIcon(std::string_view key) {
  QIcon icon;
  // With one pixmap per size, QIcon can pick the closest size for each button.
  for (int size : {16, 24, 32, 48}) icon.addPixmap(DrawnPixmap(key, size));
  return icon;
}

QString ThemeIconName(std::string_view key) {
  static constexpr std::array<std::pair<std::string_view, const char*>, 16> kNames = {{
      {"New", "document-new"},
      {"Save", "document-save"},
      {"Delete", "edit-delete"},
      {"ZoomToOrig", "zoom-original"},
      {"ZoomIn", "zoom-in"},
      {"ZoomOut", "zoom-out"},
      {"FitPage", "zoom-fit-best"},
      {"FitWidth", "zoom-fit-width"},
      {"Process", "media-playback-start"},
      {"Stop", "media-playback-stop"},
      {"Review", "view-list-details"},
      {"Okay", "dialog-ok"},
      {"AcceptForm", "dialog-ok-apply"},
      {"RejectForm", "dialog-cancel"},
      {"Select", "edit-select"},
      {"AddCircle", "draw-ellipse"},
  }};
  for (const auto& [known, name] : kNames) {
    if (known == key) return QString::fromLatin1(name);
  }
  // A key missing from the table gives an empty name, which ToolIcon skips in favour of the drawn
  // icon.
  return {};
}

QIcon ToolIcon(std::string_view key) {
  const QString name = ThemeIconName(key);
  if (!name.isEmpty() && QIcon::hasThemeIcon(name)) {
    QIcon themed = QIcon::fromTheme(name);
    // A theme may list an icon in a format this Qt cannot draw (SVG without
    // its plug-in): such an icon would leave the button blank.
    if (!themed.pixmap(24, 24).isNull()) return themed;
  }
  return DrawnToolIcon(key);
}

}  // namespace markwise
