#include "app/shared/widgets/app_icon.h"

#include "app/shared/widgets/glyph_paths.h"

#include <QImage>
#include <QPainterPath>
#include <QSvgRenderer>

#include <cmath>
#include <numbers>

namespace app {
namespace {

using Path = QPainterPath;

Path arrowHead(QPointF tip, double angle, double length = 3.2) {
  // Two short strokes from the tip, 40 degrees either side of the way back along the shaft.
  const double back = angle + std::numbers::pi;
  const double spread = 0.7;
  return glyphPolyline({tip + QPointF(std::cos(back - spread), std::sin(back - spread)) * length, tip,
                   tip + QPointF(std::cos(back + spread), std::sin(back + spread)) * length});
}

Path gear() {
  Path path;
  const int teeth = 8;
  const double outer = 9.2, inner = 6.9;
  for (int i = 0; i < teeth * 4; ++i) {
    const double a = (i / static_cast<double>(teeth * 4)) * 2 * std::numbers::pi - std::numbers::pi / 2;
    const double r = (i % 4 == 0 || i % 4 == 1) ? outer : inner;
    const QPointF p(12 + r * std::cos(a), 12 + r * std::sin(a));
    if (i == 0) path.moveTo(p);
    else path.lineTo(p);
  }
  path.closeSubpath();
  path.addEllipse(QPointF(12, 12), 3, 3);
  return path;
}

Path eye() {
  Path path;
  path.moveTo(2.5, 12);
  path.cubicTo(4.8, 7.6, 8.2, 5.5, 12, 5.5);
  path.cubicTo(15.8, 5.5, 19.2, 7.6, 21.5, 12);
  path.cubicTo(19.2, 16.4, 15.8, 18.5, 12, 18.5);
  path.cubicTo(8.2, 18.5, 4.8, 16.4, 2.5, 12);
  path.closeSubpath();
  path.addEllipse(QPointF(12, 12), 3, 3);
  return path;
}

struct GlyphShape {
  Path stroke;
  Path fill;  // dots
};

GlyphShape shapeOf(AppGlyph glyph) {
  GlyphShape s;
  auto dot = [&](double x, double y, double r = 1.3) { s.fill.addEllipse(QPointF(x, y), r, r); };
  switch (glyph) {
    case AppGlyph::chevronLeft: s.stroke = glyphPolyline({{14.5, 6}, {8.5, 12}, {14.5, 18}}); break;
    case AppGlyph::chevronRight: s.stroke = glyphPolyline({{9.5, 6}, {15.5, 12}, {9.5, 18}}); break;
    case AppGlyph::expandMore: s.stroke = glyphPolyline({{6, 9.5}, {12, 15.5}, {18, 9.5}}); break;
    case AppGlyph::expandLess: s.stroke = glyphPolyline({{6, 14.5}, {12, 8.5}, {18, 14.5}}); break;
    case AppGlyph::close:
      s.stroke = glyphPolyline({{6.5, 6.5}, {17.5, 17.5}});
      s.stroke.addPath(glyphPolyline({{17.5, 6.5}, {6.5, 17.5}}));
      break;
    case AppGlyph::check: s.stroke = glyphPolyline({{5, 12.5}, {9.8, 17.2}, {19, 7.2}}); break;
    case AppGlyph::add:
      s.stroke = glyphPolyline({{12, 5}, {12, 19}});
      s.stroke.addPath(glyphPolyline({{5, 12}, {19, 12}}));
      break;
    case AppGlyph::remove:
    case AppGlyph::minimize: s.stroke = glyphPolyline({{6, 12}, {18, 12}}); break;
    case AppGlyph::maximize: s.stroke = glyphRoundedRect(6, 6, 12, 12, 2); break;
    case AppGlyph::unmaximize: {
      s.stroke = glyphRoundedRect(5.5, 8.5, 10, 10, 1.8);
      Path back;
      back.moveTo(8.5, 5.5);
      back.lineTo(16.5, 5.5);
      back.quadTo(18.5, 5.5, 18.5, 7.5);
      back.lineTo(18.5, 15.5);
      s.stroke.addPath(back);
      break;
    }
    case AppGlyph::settings: s.stroke = gear(); break;
    case AppGlyph::visibility: s.stroke = eye(); break;
    case AppGlyph::visibilityOff:
      s.stroke = eye();
      s.stroke.addPath(glyphPolyline({{4, 4}, {20, 20}}));
      break;
    case AppGlyph::refresh: {
      Path arc;
      arc.arcMoveTo(QRectF(4.5, 4.5, 15, 15), 60);
      arc.arcTo(QRectF(4.5, 4.5, 15, 15), 60, 290);
      s.stroke = arc;
      s.stroke.addPath(glyphPolyline({{15.2, 3.6}, {16.2, 5.9}, {13.8, 7.2}}));
      break;
    }
    case AppGlyph::copy: {
      s.stroke = glyphRoundedRect(8.5, 8.5, 11, 11, 2);
      Path back;
      back.moveTo(4.5, 15.5);
      back.lineTo(4.5, 6.5);
      back.quadTo(4.5, 4.5, 6.5, 4.5);
      back.lineTo(15.5, 4.5);
      s.stroke.addPath(back);
      break;
    }
    case AppGlyph::deleteOutline: {
      s.stroke = glyphPolyline({{4.5, 7}, {19.5, 7}});
      s.stroke.addPath(glyphPolyline({{9.5, 4}, {14.5, 4}}));
      Path body;
      body.moveTo(6.5, 7);
      body.lineTo(7.4, 18.2);
      body.quadTo(7.6, 20, 9.4, 20);
      body.lineTo(14.6, 20);
      body.quadTo(16.4, 20, 16.6, 18.2);
      body.lineTo(17.5, 7);
      s.stroke.addPath(body);
      s.stroke.addPath(glyphPolyline({{10.3, 10.5}, {10.3, 16.5}}));
      s.stroke.addPath(glyphPolyline({{13.7, 10.5}, {13.7, 16.5}}));
      break;
    }
    case AppGlyph::pushPin:
      s.stroke = glyphPolyline({{8.5, 4}, {15.5, 4}});
      s.stroke.addPath(glyphPolyline({{10, 4}, {10, 9.5}, {6.5, 13.5}, {17.5, 13.5}, {14, 9.5}, {14, 4}}));
      s.stroke.addPath(glyphPolyline({{12, 13.5}, {12, 20}}));
      break;
    case AppGlyph::dragIndicator:
      for (double y : {6.0, 12.0, 18.0}) {
        dot(9, y, 1.7);
        dot(15, y, 1.7);
      }
      break;
    case AppGlyph::moveWindow:
      s.stroke = glyphPolyline({{12, 3.5}, {12, 20.5}});
      s.stroke.addPath(glyphPolyline({{3.5, 12}, {20.5, 12}}));
      s.stroke.addPath(arrowHead({12, 3.5}, -std::numbers::pi / 2));
      s.stroke.addPath(arrowHead({12, 20.5}, std::numbers::pi / 2));
      s.stroke.addPath(arrowHead({3.5, 12}, std::numbers::pi));
      s.stroke.addPath(arrowHead({20.5, 12}, 0));
      break;
    case AppGlyph::image:
      s.stroke = glyphRoundedRect(4, 4, 16, 16, 2.5);
      s.stroke.addPath(glyphPolyline({{4.5, 17}, {9.5, 12}, {13, 15.5}, {15.5, 13}, {19.5, 17}}));
      dot(15, 8.8, 1.6);
      break;
    case AppGlyph::history: {
      Path arc;
      arc.arcMoveTo(QRectF(3.5, 3.5, 17, 17), 200);
      arc.arcTo(QRectF(3.5, 3.5, 17, 17), 200, -320);
      s.stroke = arc;
      s.stroke.addPath(glyphPolyline({{12, 8}, {12, 12}, {14.8, 14}}));
      break;
    }
    case AppGlyph::info:
      s.stroke = glyphCircle(12, 12, 9);
      s.stroke.addPath(glyphPolyline({{12, 11}, {12, 16.5}}));
      dot(12, 7.8);
      break;
    case AppGlyph::warning: {
      Path tri;
      tri.moveTo(10.3, 4.6);
      tri.quadTo(12, 1.8, 13.7, 4.6);
      tri.lineTo(20.8, 17);
      tri.quadTo(22.3, 19.8, 19.2, 19.8);
      tri.lineTo(4.8, 19.8);
      tri.quadTo(1.7, 19.8, 3.2, 17);
      tri.closeSubpath();
      s.stroke = tri;
      s.stroke.addPath(glyphPolyline({{12, 9.5}, {12, 13.5}}));
      dot(12, 16.6);
      break;
    }
    case AppGlyph::error:
      s.stroke = glyphCircle(12, 12, 9);
      s.stroke.addPath(glyphPolyline({{12, 7.5}, {12, 12.5}}));
      dot(12, 16);
      break;
  }
  return s;
}

}  // namespace

void paintGlyph(QPainter& painter, AppGlyph glyph, const QRectF& box, const QColor& color) {
  const GlyphShape shape = shapeOf(glyph);
  const double side = std::min(box.width(), box.height());
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
  painter.scale(side / 24.0, side / 24.0);
  if (!shape.stroke.isEmpty()) {
    QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape.stroke);
  }
  if (!shape.fill.isEmpty()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(shape.fill);
  }
  painter.restore();
}

AppIcon::AppIcon(AppGlyph glyph)
    : painter_(std::make_shared<const Painter>(
          [glyph](QPainter& p, const QRectF& box, const QColor& color) { paintGlyph(p, glyph, box, color); })) {}

AppIcon AppIcon::fromPainter(Painter painter) {
  AppIcon icon;
  if (painter) icon.painter_ = std::make_shared<const Painter>(std::move(painter));
  return icon;
}

AppIcon AppIcon::fromSvg(const QByteArray& svg) {
  auto renderer = std::make_shared<QSvgRenderer>(svg);
  if (!renderer->isValid()) return {};
  return fromPainter([renderer](QPainter& p, const QRectF& box, const QColor& color) {
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    QImage image((box.size() * dpr).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter ip(&image);
      renderer->render(&ip);
      ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
      ip.fillRect(image.rect(), color);
    }
    image.setDevicePixelRatio(dpr);
    p.drawImage(box.topLeft(), image);
  });
}

void AppIcon::paint(QPainter& painter, const QRectF& box, const QColor& color) const {
  if (painter_) (*painter_)(painter, box, color);
}

AppIconView::AppIconView(AppIcon icon, QSize size, QColor color, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), size_(size), color_(std::move(color)) {
  setFixedSize(size_);
  setAttribute(Qt::WA_TranslucentBackground);
}

void AppIconView::setIcon(AppIcon icon) {
  icon_ = std::move(icon);
  update();
}

void AppIconView::setColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  update();
}

void AppIconView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  icon_.paint(painter, QRectF(rect()), color_);
}

}  // namespace app
