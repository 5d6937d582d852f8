#include "app/features/color/palette_icons.h"

#include <QPainterPath>

namespace app {

namespace {

// Strokes a path given on the 24 x 24 grid into the box.
AppIcon stroked(QPainterPath path) {
  return AppIcon::fromPainter([path](QPainter& p, const QRectF& box, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    p.scale(box.width() / 24, box.height() / 24);
    p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.restore();
  });
}

}  // namespace

AppIcon PaletteIcons::dropper() {
  QPainterPath path;
  path.moveTo(14, 6);
  path.lineTo(18, 10);
  path.moveTo(16, 4);
  path.cubicTo(17.5, 2.5, 21.5, 6.5, 20, 8);
  path.lineTo(17, 11);
  path.lineTo(8, 20);
  path.lineTo(4, 20);
  path.lineTo(4, 16);
  path.lineTo(13, 7);
  path.closeSubpath();
  return stroked(path);
}

AppIcon PaletteIcons::save() {
  QPainterPath path;
  path.addRoundedRect(QRectF(4, 4, 16, 16), 2, 2);
  path.moveTo(8, 4);
  path.lineTo(8, 9);
  path.lineTo(15, 9);
  path.lineTo(15, 4);
  path.addRect(QRectF(8, 13, 8, 7));
  return stroked(path);
}

AppIcon PaletteIcons::sweep() {
  QPainterPath path;
  path.moveTo(15, 3);
  path.lineTo(11, 11);
  path.moveTo(6, 11);
  path.lineTo(16, 11);
  path.lineTo(19, 21);
  path.lineTo(5, 21);
  path.closeSubpath();
  path.moveTo(9, 16);
  path.lineTo(9, 21);
  path.moveTo(13, 16);
  path.lineTo(13, 21);
  return stroked(path);
}

}  // namespace app
