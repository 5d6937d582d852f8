#include "app/shared/widgets/app_icons.h"

#include <QPainterPath>

namespace app {

void ResidentRestoreIcon::paint(QPainter& painter, const QRectF& area, const QColor& color) {
  const double s = std::min(area.width(), area.height());
  auto at = [&](double x, double y) { return area.topLeft() + QPointF(x * s, y * s); };
  QPainterPath path;
  path.moveTo(at(0.56, 0.44));
  path.lineTo(at(0.84, 0.16));
  path.moveTo(at(0.84, 0.16));
  path.lineTo(at(0.70, 0.16));
  path.moveTo(at(0.84, 0.16));
  path.lineTo(at(0.84, 0.30));
  path.moveTo(at(0.44, 0.56));
  path.lineTo(at(0.16, 0.84));
  path.moveTo(at(0.16, 0.84));
  path.lineTo(at(0.16, 0.70));
  path.moveTo(at(0.16, 0.84));
  path.lineTo(at(0.30, 0.84));
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(color, 0.115 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(path);
  painter.restore();
}

void ReplyPopupEditIcon::paint(QPainter& painter, const QRectF& area, const QColor& color) {
  QPainterPath bubble;
  bubble.moveTo(6, 4);
  bubble.lineTo(18, 4);
  bubble.quadTo(21, 4, 21, 7);
  bubble.lineTo(21, 15);
  bubble.quadTo(21, 18, 18, 18);
  bubble.lineTo(9, 18);
  bubble.lineTo(3, 21);
  bubble.lineTo(3, 7);
  bubble.quadTo(3, 4, 6, 4);
  bubble.closeSubpath();
  bubble.moveTo(7.5, 11);
  bubble.lineTo(16.5, 11);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(area.topLeft());
  painter.scale(area.width() / 24.0, area.height() / 24.0);
  painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(bubble);
  painter.restore();
}

AppIcon AppIcons::residentRestore() { return AppIcon::fromPainter(&ResidentRestoreIcon::paint); }
AppIcon AppIcons::replyPopupEdit() { return AppIcon::fromPainter(&ReplyPopupEditIcon::paint); }

AppIconView* AppIcons::residentRestoreIcon(const QColor& color, QWidget* parent) {
  return new AppIconView(residentRestore(), QSize(16, 16), color, parent);
}

AppIconView* AppIcons::replyPopupEditIcon(const QColor& color, QWidget* parent) {
  return new AppIconView(replyPopupEdit(), QSize(16, 16), color, parent);
}

}  // namespace app
