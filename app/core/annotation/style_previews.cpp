#include "app/core/annotation/style_previews.h"

#include "app/core/annotation/arrow_geometry.h"
#include "app/core/annotation/blur_effects.h"
#include "app/core/annotation/mark_style.h"
#include "app/core/annotation/mosaic_effects.h"
#include "app/core/annotation/painter_primitives.h"
#include "app/core/annotation/sticky_decoration.h"
#include "app/core/annotation/sticky_template_image_cache.h"

#include <QLinearGradient>

#include <algorithm>
#include <cmath>

namespace app {

const EffectPreviewSource& EffectPreviewSource::instance() {
  static const EffectPreviewSource source = [] {
    EffectPreviewSource s;
    s.bitmap = QImage(96, 72, QImage::Format_RGB888);
    for (int y = 0; y < 72; ++y) {
      uchar* row = s.bitmap.scanLine(y);
      for (int x = 0; x < 96; ++x) {
        const bool bar = x >= 12 && x <= 83 && y >= 20 && y <= 51 && (y / 8) % 2 == 0;
        row[3 * x] = bar ? 35 : uchar(x + 120);
        row[3 * x + 1] = bar ? 54 : uchar(x / 2 + 155);
        row[3 * x + 2] = bar ? 74 : uchar(x / 3 + 190);
      }
    }
    s.image = s.bitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return s;
  }();
  return source;
}

void paintStrokePreview(QPainter& p, QSizeF size, double width, QRgb color, bool dashed) {
  const QPen pen(QColor::fromRgba(color), width, Qt::SolidLine, Qt::RoundCap);
  const QPointF a(1, size.height() / 2), b(size.width() - 1, size.height() / 2);
  if (dashed) {
    drawDashedLine(p, a, b, pen);
    return;
  }
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(pen);
  p.drawLine(a, b);
  p.restore();
}

void paintLinePreview(QPainter& p, QSizeF size, QRgb color, bool dashed) { paintStrokePreview(p, size, 2, color, dashed); }

void paintArrowPreview(QPainter& p, QSizeF size, ArrowHeadStyle head, ArrowDirection direction, QRgb color) {
  const QPointF start(4, size.height() / 2), end(size.width() - 4, size.height() / 2);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QPen pen(QColor::fromRgba(color), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.drawLine(start, end);
  auto drawHead = [&](QPointF tip, QPointF tail) {
    const ArrowHeadShape shape = ArrowGeometry::head(tail, head, tip, 7);
    if (head == ArrowHeadStyle::filled || head == ArrowHeadStyle::diamond) {
      p.fillPath(ArrowGeometry::toPath(shape), QColor::fromRgba(color));
    } else {
      for (qsizetype i = 1; i < shape.points.size(); ++i) p.drawLine(shape.points[i - 1], shape.points[i]);
    }
  };
  if (direction == ArrowDirection::start || direction == ArrowDirection::both) drawHead(start, start + QPointF(8, 0));
  if (direction == ArrowDirection::end || direction == ArrowDirection::both) drawHead(end, end - QPointF(8, 0));
  p.restore();
}

void paintOpacityPreview(QPainter& p, QSizeF size, QRgb color, double opacity) {
  const double side = std::min(size.width(), size.height());
  const QRectF square((size.width() - side) / 2, (size.height() - side) / 2, side, side);
  QPainterPath disc;
  disc.addEllipse(square);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient ground(square.topLeft(), square.topRight());
  // Two stops at one place: hard edge between the light quarter and the rest.
  ground.setStops({{0.0, QColor::fromRgba(0xFFE5E9EF)}, {0.25, QColor::fromRgba(0xFFE5E9EF)},
                   {0.25 + 1e-6, QColor::fromRgba(0xFFB8C1CE)}, {1.0, QColor::fromRgba(0xFFB8C1CE)}});
  p.fillPath(disc, ground);
  p.setClipPath(disc);
  for (double y = square.top(); y < square.bottom(); y += 6) {
    for (double x = square.left(); x < square.right(); x += 6) {
      if ((int(std::floor(x / 6)) + int(std::floor(y / 6))) % 2 == 0) p.fillRect(QRectF(x, y, 6, 6), QColor::fromRgba(0xFFB8C1CE));
    }
  }
  p.fillPath(disc, withOpacity(color, opacity));
  p.setClipping(false);
  p.setPen(QPen(QColor::fromRgba(0x66FFFFFF), 0));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(square.center(), side / 2 - 0.5, side / 2 - 0.5);
  p.restore();
}

void paintMosaicPreview(QPainter& p, QSizeF size, MosaicPattern pattern) {
  const auto& source = EffectPreviewSource::instance();
  const QRectF area(QPointF(0, 0), size);
  p.drawImage(area, source.image);
  MarkStyle style = MarkStyle::withColor(0xFF000000).copyWith({.mosaicPattern = pattern, .mosaicSize = 4});
  paintSourceMosaic(p, area, source.bitmap, style, size);
}

void paintBlurPreview(QPainter& p, QSizeF size, BlurPattern pattern) {
  const auto& source = EffectPreviewSource::instance();
  const QRectF area(QPointF(0, 0), size);
  p.drawImage(area, source.image);
  MarkStyle style = MarkStyle::withColor(0xFF000000).copyWith({.blurPattern = pattern, .blurRadius = 2});
  paintSourceBlur(p, area, source.image, style, size);
}

void paintRadiusPreview(QPainter& p, QSizeF size, double radius) {
  const double r = std::isfinite(radius) ? std::clamp(radius, 0.0, 8.0) : 0.0;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor::fromRgba(0xFFD0D5E2), 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(1, 1, size.width() - 2, size.height() - 2), r, r);
  p.restore();
}

void paintStickyTemplateSwatch(QPainter& p, QSizeF size, StickyTemplate t) {
  const QRectF area(QPointF(0, 0), size);
  const double radius = 0.14 * std::min(size.width(), size.height());
  QPainterPath shape;
  shape.addRoundedRect(area, radius, radius);
  static constexpr QRgb colors[][2] = {
      {0xFFF4D98A, 0xFFE9B95C}, {0xFFB9D989, 0xFF78B77D}, {0xFFFFC4A7, 0xFFD97F72}, {0xFFF3C5A4, 0xFFEAA17E}};
  QLinearGradient fill(area.topLeft(), area.topRight());
  fill.setColorAt(0, QColor::fromRgba(colors[int(t)][0]));
  fill.setColorAt(1, QColor::fromRgba(colors[int(t)][1]));
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(shape, fill);
  p.setClipPath(shape);
  paintStickyDecoration(p, area, t, 0.95);
  p.setClipping(false);
  p.setPen(QPen(QColor::fromRgba(0x55FFFFFF), 1));
  p.drawPath(shape);
  p.restore();
}

void paintStickyTemplatePreview(QPainter& p, QSizeF size, const StickyTemplatePreviewInputs& in,
                                StickyTemplateImageCache* images) {
  const QRectF area(QPointF(0, 0), size);
  const double shorter = std::min(size.width(), size.height());
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  if (in.uploadPlaceholder) {
    const double radius = 0.14 * shorter;
    p.setPen(QPen(QColor::fromRgba(0xFFB7AA96), 1.2));
    p.setBrush(QColor::fromRgba(0xFFE7E0D2));
    p.drawRoundedRect(area, radius, radius);
    // The note icon: a small card with a folded corner.
    const double icon = 0.42 * shorter;
    const QRectF card(area.center().x() - icon / 2, area.center().y() - icon / 2, icon, icon);
    QPainterPath note;
    note.moveTo(card.topLeft());
    note.lineTo(card.right() - icon * 0.3, card.top());
    note.lineTo(card.right(), card.top() + icon * 0.3);
    note.lineTo(card.bottomRight());
    note.lineTo(card.bottomLeft());
    note.closeSubpath();
    p.fillPath(note, QColor::fromRgba(0xFF8D806F));
  } else if (!in.assetPath && !in.imagePath) {
    paintStickyTemplateSwatch(p, size, in.stickyTemplate);
  } else {
    const double r = 0.22 * shorter;
    const QImage picture = images ? images->imageFor(in.assetPath, in.imagePath) : QImage();
    const QRectF inner = area.adjusted(1, 1, -1, -1);
    QPainterPath clip;
    clip.addRoundedRect(inner, std::max(r - 1, 0.0), std::max(r - 1, 0.0));
    p.save();
    p.setClipPath(clip);
    if (picture.isNull()) {
      p.fillRect(inner, QColor::fromRgba(0xFF293448));
      paintStickyDecoration(p, inner, StickyTemplate::plain, 1.0);
    } else {
      // Cover the box: keep the aspect ratio, cut the overflow.
      const QSizeF scaled = QSizeF(picture.size()).scaled(inner.size(), Qt::KeepAspectRatioByExpanding);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(QRectF(inner.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled), picture);
    }
    p.restore();
    p.setPen(QPen(QColor::fromRgba(0x665F6B7A), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), r, r);
  }
  p.restore();
}

}  // namespace app
