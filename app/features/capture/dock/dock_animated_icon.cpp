#include "app/features/capture/dock/dock_animated_icon.h"

#include <QPainterPath>

#include "app/shared/widgets/glyph_paths.h"

namespace app {
namespace {

using Path = QPainterPath;

struct Glyph {
  Path stroke;
  Path fill;
};

// Each glyph on a 24 x 24 grid, stroked 2 wide with round ends; dots are filled.
Glyph glyphOf(DockItemIcon icon) {
  Glyph g;
  auto dot = [&](double x, double y, double r) { g.fill.addEllipse(QPointF(x, y), r, r); };
  switch (icon) {
    case DockItemIcon::roundedSquare: g.stroke = glyphRoundedRect(5, 5, 14, 14, 3); break;
    case DockItemIcon::circle: g.stroke.addEllipse(QPointF(12, 12), 7.5, 7.5); break;
    case DockItemIcon::arrowUpRight:
      g.stroke = glyphPolyline({{6, 18}, {18, 6}});
      g.stroke.addPath(glyphPolyline({{9.5, 6}, {18, 6}, {18, 14.5}}));
      break;
    case DockItemIcon::polyline:
      g.stroke = glyphPolyline({{4.5, 17}, {9.5, 8}, {14.5, 15}, {19.5, 6}});
      dot(4.5, 17, 1.6), dot(9.5, 8, 1.6), dot(14.5, 15, 1.6), dot(19.5, 6, 1.6);
      break;
    case DockItemIcon::pencil:
      g.stroke = glyphPolyline({{5, 19}, {5.8, 15}, {15.5, 5.3}, {18.7, 8.5}, {9, 18.2}, {5, 19}});
      g.stroke.addPath(glyphPolyline({{13.3, 7.5}, {16.5, 10.7}}));
      break;
    case DockItemIcon::titleLetter:
      g.stroke = glyphPolyline({{6, 7}, {6, 5.5}, {18, 5.5}, {18, 7}});
      g.stroke.addPath(glyphPolyline({{12, 5.5}, {12, 18.5}}));
      g.stroke.addPath(glyphPolyline({{9.5, 18.5}, {14.5, 18.5}}));
      break;
    case DockItemIcon::stickyNote:
      g.stroke = glyphPolyline({{14, 19}, {6.5, 19}, {5, 17.5}, {5, 6.5}, {6.5, 5}, {17.5, 5}, {19, 6.5}, {19, 14}, {14, 19}});
      g.stroke.addPath(glyphPolyline({{14, 19}, {14, 14}, {19, 14}}));
      break;
    case DockItemIcon::notePencil:
      g.stroke = glyphPolyline({{11, 5}, {6.5, 5}, {5, 6.5}, {5, 17.5}, {6.5, 19}, {17.5, 19}, {19, 17.5}, {19, 13}});
      g.stroke.addPath(glyphPolyline({{10, 14}, {10.6, 11.2}, {17.3, 4.5}, {19.5, 6.7}, {12.8, 13.4}, {10, 14}}));
      break;
    case DockItemIcon::grid:
      g.stroke = glyphRoundedRect(4.5, 4.5, 15, 15, 2);
      g.stroke.addPath(glyphPolyline({{9.5, 4.5}, {9.5, 19.5}}));
      g.stroke.addPath(glyphPolyline({{14.5, 4.5}, {14.5, 19.5}}));
      g.stroke.addPath(glyphPolyline({{4.5, 9.5}, {19.5, 9.5}}));
      g.stroke.addPath(glyphPolyline({{4.5, 14.5}, {19.5, 14.5}}));
      break;
    case DockItemIcon::blurDots:
      for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
          const bool inner = (row == 1 || row == 2) && (col == 1 || col == 2);
          dot(5.5 + col * 4.33, 5.5 + row * 4.33, inner ? 1.9 : 1.1);
        }
      break;
    case DockItemIcon::eyedropper:
      g.stroke = glyphPolyline({{5, 19}, {5.5, 16}, {13.5, 8}, {16, 10.5}, {8, 18.5}, {5, 19}});
      g.stroke.addPath(glyphPolyline({{12, 6.5}, {17.5, 12}}));
      g.stroke.addPath(glyphPolyline({{15, 9}, {17.3, 6.7}, {19, 5.8}}));
      dot(17.6, 6.4, 2.2);
      break;
    case DockItemIcon::documentScanner:
      g.stroke = glyphPolyline({{4.5, 8.5}, {4.5, 4.5}, {8.5, 4.5}});
      g.stroke.addPath(glyphPolyline({{15.5, 4.5}, {19.5, 4.5}, {19.5, 8.5}}));
      g.stroke.addPath(glyphPolyline({{19.5, 15.5}, {19.5, 19.5}, {15.5, 19.5}}));
      g.stroke.addPath(glyphPolyline({{8.5, 19.5}, {4.5, 19.5}, {4.5, 15.5}}));
      g.stroke.addPath(glyphPolyline({{8.5, 9.5}, {15.5, 9.5}}));
      g.stroke.addPath(glyphPolyline({{8.5, 12.5}, {15.5, 12.5}}));
      g.stroke.addPath(glyphPolyline({{8.5, 15.5}, {12.5, 15.5}}));
      break;
    case DockItemIcon::translate:
      g.stroke = glyphPolyline({{4, 6}, {12, 6}});
      g.stroke.addPath(glyphPolyline({{8, 4}, {8, 6}}));
      g.stroke.addPath(glyphPolyline({{10.5, 6}, {9, 10}, {5, 14}}));
      g.stroke.addPath(glyphPolyline({{6.5, 9}, {11.5, 13.5}}));
      g.stroke.addPath(glyphPolyline({{12.5, 20}, {16, 11}, {19.5, 20}}));
      g.stroke.addPath(glyphPolyline({{13.7, 17}, {18.3, 17}}));
      break;
    case DockItemIcon::aiChat: {
      Path bubble = glyphPolyline({{8, 18}, {5, 20}, {5, 7}, {7, 5}, {17, 5}, {19, 7}, {19, 16}, {17, 18}, {8, 18}});
      g.stroke = bubble;
      // A four-pointed spark inside.
      Path spark;
      spark.moveTo(12, 7.5);
      spark.quadTo(12.6, 10.9, 15.5, 11.5);
      spark.quadTo(12.6, 12.1, 12, 15.5);
      spark.quadTo(11.4, 12.1, 8.5, 11.5);
      spark.quadTo(11.4, 10.9, 12, 7.5);
      g.fill = spark;
      break;
    }
    case DockItemIcon::undo:
      g.stroke.moveTo(8, 14);
      g.stroke.lineTo(4.5, 10.5);
      g.stroke.lineTo(8, 7);
      g.stroke.moveTo(4.5, 10.5);
      g.stroke.lineTo(14, 10.5);
      g.stroke.cubicTo(17.3, 10.5, 19.5, 12.7, 19.5, 15);
      g.stroke.cubicTo(19.5, 17.3, 17.3, 19, 14, 19);
      g.stroke.lineTo(11, 19);
      break;
    case DockItemIcon::redo:
      g.stroke.moveTo(16, 14);
      g.stroke.lineTo(19.5, 10.5);
      g.stroke.lineTo(16, 7);
      g.stroke.moveTo(19.5, 10.5);
      g.stroke.lineTo(10, 10.5);
      g.stroke.cubicTo(6.7, 10.5, 4.5, 12.7, 4.5, 15);
      g.stroke.cubicTo(4.5, 17.3, 6.7, 19, 10, 19);
      g.stroke.lineTo(13, 19);
      break;
    case DockItemIcon::arrowForward:
      g.stroke = glyphPolyline({{4.5, 12}, {19, 12}});
      g.stroke.addPath(glyphPolyline({{13, 6}, {19, 12}, {13, 18}}));
      break;
    case DockItemIcon::floppyDisk:
      g.stroke = glyphPolyline({{5, 6.5}, {6.5, 5}, {16, 5}, {19, 8}, {19, 17.5}, {17.5, 19}, {6.5, 19}, {5, 17.5}, {5, 6.5}});
      g.stroke.addPath(glyphPolyline({{8.5, 5}, {8.5, 9}, {14.5, 9}, {14.5, 5}}));
      g.stroke.addPath(glyphRoundedRect(8, 13, 8, 6, 1));
      break;
    case DockItemIcon::verticalEllipsis: dot(12, 6, 1.8), dot(12, 12, 1.8), dot(12, 18, 1.8); break;
    case DockItemIcon::copy:
    case DockItemIcon::pushPin:
    case DockItemIcon::cross: break;  // the shared glyphs
  }
  return g;
}

void paintGlyph24(QPainter& painter, const Glyph& glyph, const QRectF& box, const QColor& color) {
  const double side = std::min(box.width(), box.height());
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
  painter.scale(side / 24.0, side / 24.0);
  if (!glyph.stroke.isEmpty()) {
    painter.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(glyph.stroke);
  }
  if (!glyph.fill.isEmpty()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(glyph.fill);
  }
  painter.restore();
}

}  // namespace

AppIcon DockAnimatedIcon::iconFor(DockItemIcon icon) {
  switch (icon) {
    case DockItemIcon::copy: return AppGlyph::copy;
    case DockItemIcon::pushPin: return AppGlyph::pushPin;
    case DockItemIcon::cross: return AppGlyph::close;
    default: break;
  }
  return AppIcon::fromPainter([glyph = glyphOf(icon)](QPainter& p, const QRectF& box, const QColor& color) {
    paintGlyph24(p, glyph, box, color);
  });
}

AppIcon DockAnimatedIcon::moreIcon() {
  Glyph g;
  for (double x : {6.0, 12.0, 18.0}) g.fill.addEllipse(QPointF(x, 12), 1.8, 1.8);
  return AppIcon::fromPainter([g](QPainter& p, const QRectF& box, const QColor& color) { paintGlyph24(p, g, box, color); });
}

void DockAnimatedIcon::paint(QPainter& painter, const AppIcon& icon, AppIconMotion motion, double value,
                             const QRectF& box, double size, DockIconProfile profile, const QColor& color) {
  AnimatedAppIcon::paint(painter, icon, motion, value, box.translated(0, profile.offsetY), size * profile.scale, color);
}

}  // namespace app
