#include "app/features/settings/color_dot.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "app/shared/widgets/view_environment.h"
#include "app/features/settings/muted_tile.h"

namespace app {
namespace {

double channel(int value) {
  const double c = value / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(QRgb color) {
  return 0.2126 * channel(qRed(color)) + 0.7152 * channel(qGreen(color)) + 0.0722 * channel(qBlue(color));
}

void tapIfInside(QWidget* w, QMouseEvent* event, const std::function<void()>& onTap) {
  if (onTap && event->button() == Qt::LeftButton && w->rect().contains(event->position().toPoint())) {
    auto tap = onTap;
    tap();
  }
}

}  // namespace

ColorDot::ColorDot(QRgb color, bool selected, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), color_(color), selected_(selected), onTap_(std::move(onTap)) {
  setFixedSize(sizeHint());
  setCursor(Qt::PointingHandCursor);
  setToolTip(hexText(color));
}

QString ColorDot::hexText(QRgb color) {
  return QStringLiteral("#%1").arg(color & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

QColor ColorDot::borderColor(QRgb color, bool selected, QRgb divider) {
  const double l = luminance(color);
  if (l > 0.85) return QColor::fromRgba(0xFF9CA3AF);
  if (selected) return Qt::white;
  if (l < 0.08) return QColor::fromRgba(divider);
  return Qt::transparent;
}

void ColorDot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF dot(4, 4, 24, 24);
  if (selected_) {
    for (int i = 4; i >= 1; --i) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(0, 0, 0, 16));
      painter.drawEllipse(dot.adjusted(-i / 2.0, -i / 2.0 + 1, i / 2.0, i / 2.0 + 1));
    }
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgba(color_));
  painter.drawEllipse(dot);
  const double width = selected_ ? 3 : 1;
  const QColor border = borderColor(color_, selected_, colorsOf(this).divider.normal);
  if (border.alpha() == 0) return;
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(border, width));
  painter.drawEllipse(dot.adjusted(width / 2, width / 2, -width / 2, -width / 2));
}

void ColorDot::mouseReleaseEvent(QMouseEvent* event) { tapIfInside(this, event, onTap_); }

ColorIconButton::ColorIconButton(QString label, AppIcon icon, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), onTap_(std::move(onTap)) {
  setFixedSize(sizeHint());
  setCursor(Qt::PointingHandCursor);
  setToolTip(label);
  setAccessibleName(label);
}

void ColorIconButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppColorsScheme& colors = colorsOf(this);
  paintMutedTile(painter, rect(), colors);
  icon_.paint(painter, QRectF(9, 9, 14, 14), QColor::fromRgba(colors.text.secondary));
}

void ColorIconButton::mouseReleaseEvent(QMouseEvent* event) { tapIfInside(this, event, onTap_); }

}  // namespace app
