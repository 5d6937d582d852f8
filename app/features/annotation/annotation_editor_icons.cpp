#include "app/features/annotation/annotation_editor_icons.h"

#include <QPainterPath>

namespace app::AnnotationEditorIcons {
namespace {

// Icons drawn on a 24 x 24 grid with a 1.8 stroke, scaled into their box.
AppIcon drawn(std::function<void(QPainter&)> draw) {
  return AppIcon::fromPainter([draw](QPainter& p, const QRectF& box, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    p.scale(box.width() / 24, box.height() / 24);
    p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    draw(p);
    p.restore();
  });
}

void arrowHead(QPainter& p, QPointF tip, QPointF a, QPointF b) {
  p.drawLine(tip, a);
  p.drawLine(tip, b);
}

}  // namespace

AppIcon tool(std::optional<MarkType> type) {
  if (!type) {
    return drawn([](QPainter& p) {
      QPainterPath path;
      path.moveTo(6, 4);
      path.lineTo(18, 13);
      path.lineTo(12.5, 14);
      path.lineTo(15.5, 20);
      path.lineTo(13, 21);
      path.lineTo(10, 15);
      path.lineTo(6, 18);
      path.closeSubpath();
      p.drawPath(path);
    });
  }
  switch (*type) {
    case MarkType::rect: return drawn([](QPainter& p) { p.drawRoundedRect(QRectF(4, 6, 16, 12), 1.5, 1.5); });
    case MarkType::ellipse: return drawn([](QPainter& p) { p.drawEllipse(QRectF(4, 6, 16, 12)); });
    case MarkType::arrow:
      return drawn([](QPainter& p) {
        p.drawLine(QPointF(5, 19), QPointF(19, 5));
        arrowHead(p, {19, 5}, {11, 5}, {19, 13});
      });
    case MarkType::polyline:
      return drawn([](QPainter& p) { p.drawPolyline(QPolygonF({{4, 18}, {9, 8}, {15, 15}, {20, 5}})); });
    case MarkType::pen:
      return drawn([](QPainter& p) {
        QPainterPath path;
        path.moveTo(4, 17);
        path.cubicTo(8, 5, 12, 22, 20, 7);
        p.drawPath(path);
      });
    case MarkType::text:
      return drawn([](QPainter& p) {
        p.drawLine(QPointF(5, 5), QPointF(19, 5));
        p.drawLine(QPointF(12, 5), QPointF(12, 20));
      });
    case MarkType::sticky:
      return drawn([](QPainter& p) {
        p.drawPolygon(QPolygonF({{5, 4}, {19, 4}, {19, 14}, {13, 20}, {5, 20}}));
        p.drawPolyline(QPolygonF({{19, 14}, {13, 14}, {13, 20}}));
      });
    case MarkType::mask:
      return drawn([](QPainter& p) {
        p.drawRect(QRectF(4, 4, 16, 16));
        p.setBrush(p.pen().color());
        for (int i = 0; i < 4; ++i) p.drawRect(QRectF(4 + (i % 2) * 8, 4 + (i / 2) * 8, 4, 4));
        for (int i = 0; i < 4; ++i) p.drawRect(QRectF(8 + (i % 2) * 8, 8 + (i / 2) * 8, 4, 4));
      });
    case MarkType::blur:
      return drawn([](QPainter& p) {
        QPainterPath drop;
        drop.moveTo(12, 3);
        drop.cubicTo(18, 10, 19, 13, 19, 15);
        drop.cubicTo(19, 19, 16, 21, 12, 21);
        drop.cubicTo(8, 21, 5, 19, 5, 15);
        drop.cubicTo(5, 13, 6, 10, 12, 3);
        p.drawPath(drop);
      });
  }
  return {};
}

AppIcon numbers() {
  return drawn([](QPainter& p) {
    p.drawEllipse(QRectF(3, 3, 18, 18));
    p.drawPolyline(QPolygonF({{10, 9}, {13, 7}, {13, 17}}));
  });
}

AppIcon undo() {
  return drawn([](QPainter& p) {
    QPainterPath path;
    path.moveTo(5, 10);
    path.lineTo(15, 10);
    path.cubicTo(22, 10, 22, 19, 15, 19);
    path.lineTo(9, 19);
    p.drawPath(path);
    arrowHead(p, {5, 10}, {9, 6}, {9, 14});
  });
}

AppIcon redo() {
  return drawn([](QPainter& p) {
    QPainterPath path;
    path.moveTo(19, 10);
    path.lineTo(9, 10);
    path.cubicTo(2, 10, 2, 19, 9, 19);
    path.lineTo(15, 19);
    p.drawPath(path);
    arrowHead(p, {19, 10}, {15, 6}, {15, 14});
  });
}

AppIcon cropFree() {
  return drawn([](QPainter& p) {
    for (auto [x, y, dx, dy] : {std::tuple{4, 4, 1, 1}, {20, 4, -1, 1}, {4, 20, 1, -1}, {20, 20, -1, -1}}) {
      p.drawLine(QPointF(x, y), QPointF(x + 5 * dx, y));
      p.drawLine(QPointF(x, y), QPointF(x, y + 5 * dy));
    }
  });
}

AppIcon save() {
  return drawn([](QPainter& p) {
    p.drawPolygon(QPolygonF({{4, 4}, {17, 4}, {20, 7}, {20, 20}, {4, 20}}));
    p.drawRect(QRectF(8, 4, 8, 5));
    p.drawRect(QRectF(7, 13, 10, 7));
  });
}

AppIcon sweep() {
  return drawn([](QPainter& p) {
    p.drawLine(QPointF(15, 3), QPointF(11, 11));
    p.drawPolygon(QPolygonF({{6, 11}, {17, 11}, {19, 21}, {4, 21}}));
    p.drawLine(QPointF(9, 16), QPointF(8.5, 21));
    p.drawLine(QPointF(14, 16), QPointF(14.5, 21));
  });
}

AppIcon eyedropper() {
  return drawn([](QPainter& p) {
    p.drawLine(QPointF(5, 19), QPointF(14, 10));
    p.drawLine(QPointF(12, 8), QPointF(16, 12));
    p.drawEllipse(QRectF(14, 4, 6, 6));
  });
}

}  // namespace app::AnnotationEditorIcons
