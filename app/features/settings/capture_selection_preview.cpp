#include "app/features/settings/capture_selection_preview.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "app/core/foundation/theme/theme_colors.h"
#include "app/shared/widgets/view_environment.h"
#include "app/features/settings/muted_tile.h"

namespace app {
namespace {

void fillRounded(QPainter& painter, const QRectF& r, double radius, QRgb color) {
  QPainterPath path;
  path.addRoundedRect(r, radius, radius);
  painter.fillPath(path, QColor::fromRgba(color));
}

}  // namespace

QList<QPair<double, double>> CaptureSelectionPreviewPainter::dashes(double length) {
  QList<QPair<double, double>> out;
  for (double start = 0; start < length; start += 12) out.append({start, std::min(start + 7, length)});
  return out;
}

void CaptureSelectionPreviewPainter::paint(QPainter& painter, const QSizeF& size) const {
  const double w = size.width(), h = size.height();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(QRectF(0, 0, w, h), QColor::fromRgba(0xFF1C2635));
  fillRounded(painter, QRectF(0.08 * w, 0.14 * h, 0.84 * w, 24), 5, 0xFF2A3A4F);
  painter.fillRect(QRectF(0.12 * w, 0.42 * h, 0.28 * w, 42), QColor::fromRgba(0xFF405675));
  painter.fillRect(QRectF(0.45 * w, 0.42 * h, 0.38 * w, 42), QColor::fromRgba(0xFF30445D));
  const QRectF s(0.24 * w, 0.28 * h, 0.52 * w, 0.5 * h);
  const QRgb c = style.resolvedColor(themeSelectionColor);
  QPen frame(QColor::fromRgba(withAlpha(c, 1 - style.transparency)), style.strokeWidth);
  frame.setCapStyle(Qt::FlatCap);
  painter.setPen(frame);
  painter.setBrush(Qt::NoBrush);
  if (style.lineStyle == CaptureSelectionLineStyle::solid) {
    painter.drawRect(s);
  } else {
    // Each side runs clockwise from its first corner.
    const QList<QPair<QPointF, QPointF>> sides{{s.topLeft(), s.topRight()},
                                              {s.topRight(), s.bottomRight()},
                                              {s.bottomRight(), s.bottomLeft()},
                                              {s.bottomLeft(), s.topLeft()}};
    for (const auto& [from, to] : sides) {
      const QLineF side(from, to);
      const double length = side.length();
      if (length <= 0) continue;
      for (const auto& [a, b] : dashes(length)) painter.drawLine(side.pointAt(a / length), side.pointAt(b / length));
    }
  }
  const QColor full = QColor::fromRgba(withAlpha(c, 1));
  for (const QPointF& corner : {s.topLeft(), s.topRight(), s.bottomRight(), s.bottomLeft()}) {
    QPainterPath handle;
    handle.addRoundedRect(QRectF(corner - QPointF(3.5, 3.5), QSizeF(7, 7)), 2, 2);
    painter.fillPath(handle, Qt::white);
    painter.setPen(QPen(full, 1));
    painter.drawPath(handle);
  }
  painter.setPen(QPen(full, 1.1));
  const QPointF m = s.center();
  painter.drawLine(m - QPointF(5, 0), m + QPointF(5, 0));
  painter.drawLine(m - QPointF(0, 5), m + QPointF(0, 5));
  painter.restore();
}

CaptureSelectionStylePreview::CaptureSelectionStylePreview(CaptureSelectionStyle style, QWidget* parent)
    : QWidget(parent), style_(std::move(style)) {
  setFixedHeight(140);
}

void CaptureSelectionStylePreview::setStyle(const CaptureSelectionStyle& style) {
  if (style == style_) return;
  style_ = style;
  ++repaints_;
  update();
}

void CaptureSelectionStylePreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppColorsScheme& colors = colorsOf(this);
  paintMutedTile(painter, rect(), colors, [this](QPainter& inside) {
    CaptureSelectionPreviewPainter{style_, chromeOf(this).selection}.paint(inside, size());
  });
}

}  // namespace app
