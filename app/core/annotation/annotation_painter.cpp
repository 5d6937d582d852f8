#include "app/core/annotation/annotation_painter.h"

#include "app/core/annotation/annotation_path_geometry.h"
#include "app/core/annotation/arrow_geometry.h"
#include "app/core/annotation/blur_effects.h"
#include "app/core/annotation/freehand_stroke_geometry.h"
#include "app/core/annotation/mark_raster_cache.h"
#include "app/core/annotation/mosaic_effects.h"
#include "app/core/annotation/painter_primitives.h"
#include "app/core/annotation/sequence_badge_painter.h"
#include "app/core/annotation/sticky_decoration.h"
#include "app/core/annotation/sticky_template_catalog.h"
#include "app/core/annotation/sticky_template_image_cache.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

QPen linePen(const MarkStyle& style) {
  return QPen(QColor::fromRgba(style.color), style.strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

bool isSolidMask(const Mark& m) { return m.type == MarkType::mask && m.style.mosaicPattern == MosaicPattern::solid; }

// Left/top/right/bottom as stored: a negative width is drawn as given.
QRectF normalizedRect(const QRectF& r) { return r.normalized(); }

void strokeOrDash(QPainter& p, const QPainterPath& path, const MarkStyle& style) {
  if (style.lineStyle == MarkLineStyle::dashed) {
    drawDashedPath(p, path, linePen(style));
    return;
  }
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(linePen(style));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
  p.restore();
}

// What a stroke, mosaic or blur can touch, in canvas units; none for the cheap kinds, which
// are drawn straight onto the canvas. Every raster-drawn kind goes through its own layer,
// cached or not, so a cached raster gives exactly the pixels of a fresh one.
std::optional<QRectF> rasterBounds(const Mark& m) {
  switch (m.type) {
    case MarkType::pen: {
      if (m.strokePoints.isEmpty() || !std::isfinite(m.style.strokeWidth)) return std::nullopt;
      const double margin = std::max(m.style.strokeWidth, 1.0) + 2.0;
      const QRectF core = FreehandStrokeGeometry::bounds(m.strokePoints, 0.0);
      if (!std::isfinite(core.left()) || !std::isfinite(core.right()) || !std::isfinite(core.top()) ||
          !std::isfinite(core.bottom()))
        return std::nullopt;
      return core.adjusted(-margin, -margin, margin, margin);
    }
    case MarkType::mask:
    case MarkType::blur: {
      const QRectF r = m.rect.normalized();
      if (!std::isfinite(r.left()) || !std::isfinite(r.right()) || !std::isfinite(r.top()) || !std::isfinite(r.bottom()))
        return std::nullopt;
      return r.adjusted(-1, -1, 1, 1);
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

void AnnotationPainter::paint(QPainter& painter, QSizeF size) {
  canvasSize_ = size;
  if (in_.rasterCache) in_.rasterCache->beginPaint();
  QList<const Mark*> work;
  work.reserve(in_.marks.size() + 1);
  for (const Mark& m : in_.marks) work.append(&m);
  if (in_.draftMark) work.append(&*in_.draftMark);
  const Mark* draft = in_.draftMark ? &*in_.draftMark : nullptr;

  for (const Mark* m : work) {
    paintMark(painter, *m, m != draft);
    if (in_.paintSequenceBadges) paintSequenceBadge(painter, *m);
    if (in_.selectedMarkId && m->id == *in_.selectedMarkId) {
      drawDashedRect(painter, m->rect.adjusted(-5, -5, 5, 5), QPen(QColor::fromRgba(0xFFFFFFFF), 1.0));
    }
  }
  // Solid masks cover everything drawn over them, the draft and selection frames included.
  for (const Mark* m : work) {
    if (!isSolidMask(*m)) continue;
    paintMark(painter, *m, m != draft);
    if (in_.paintSequenceBadges) paintSequenceBadge(painter, *m);
  }
  if (in_.rasterCache) in_.rasterCache->endPaint();
}

bool AnnotationPainter::shouldRepaint(const AnnotationPainter& old) const {
  const bool sameMarks = in_.marks.constData() == old.in_.marks.constData() && in_.marks.size() == old.in_.marks.size();
  return !(sameMarks && in_.draftMark == old.in_.draftMark && in_.selectedMarkId == old.in_.selectedMarkId &&
           in_.editingMarkId == old.in_.editingMarkId &&
           in_.sourceBitmap.cacheKey() == old.in_.sourceBitmap.cacheKey() &&
           in_.sourceImage.cacheKey() == old.in_.sourceImage.cacheKey());
}

void AnnotationPainter::drawLine(QPainter& p, QPointF a, QPointF b, const MarkStyle& style) {
  QPainterPath path(a);
  path.lineTo(b);
  strokeOrDash(p, path, style);
}

void AnnotationPainter::drawArrowHead(QPainter& p, QPointF reference, QPointF tip, const MarkStyle& style) {
  const ArrowHeadShape head = ArrowGeometry::head(reference, style.arrowHeadStyle, tip);
  if (style.arrowHeadStyle == ArrowHeadStyle::filled || style.arrowHeadStyle == ArrowHeadStyle::diamond) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(ArrowGeometry::toPath(head), QColor::fromRgba(style.color));
    p.restore();
    return;
  }
  for (qsizetype i = 1; i < head.points.size(); ++i) drawLine(p, head.points[i - 1], head.points[i], style);
}

void AnnotationPainter::drawArrowHeads(QPainter& p, const QList<QPointF>& pts, const MarkStyle& style) {
  const auto direction = style.arrowDirection;
  if (direction == ArrowDirection::start || direction == ArrowDirection::both) drawArrowHead(p, pts[1], pts[0], style);
  if (direction == ArrowDirection::end || direction == ArrowDirection::both)
    drawArrowHead(p, pts[pts.size() - 2], pts.last(), style);
}

bool AnnotationPainter::coversOpaquely(const Mark& mark) const {
  // The blur of an opaque picture is opaque inside the rectangle, and what a pattern adds over it
  // is blended onto it, or brings a layer of its own.
  if (mark.type == MarkType::blur) return !in_.sourceImage.isNull() && !in_.sourceImage.hasAlphaChannel();
  if (mark.type != MarkType::mask) return false;
  switch (mark.style.mosaicPattern) {
    case MosaicPattern::solid: return true;
    // Tiles of an opaque picture are opaque and side by side.
    case MosaicPattern::pixel: return !in_.sourceBitmap.isNull() && !in_.sourceBitmap.hasAlphaChannel();
    case MosaicPattern::stripe:
    case MosaicPattern::grid: return false;
  }
  return false;
}

void AnnotationPainter::paintMark(QPainter& p, const Mark& mark, bool complete) {
  // A draft is drawn once and never kept: opaque side-by-side fills give the same pixels straight
  // on the target, without a layer the size of the mark to clear, fill and blend on every move.
  const auto bounds = rasterBounds(mark);
  if (bounds && (complete || !coversOpaquely(mark))) paintRastered(p, mark, *bounds, complete);
  else paintMarkShape(p, mark, complete);
}

void AnnotationPainter::paintRastered(QPainter& p, const Mark& mark, const QRectF& bounds, bool complete) {
  const QRect device = PainterLayer::deviceRectFor(p, bounds);
  if (device.isEmpty()) return;
  // The draft changes with every pointer move: drawn, never kept.
  MarkRasterCache* cache = complete ? in_.rasterCache : nullptr;
  MarkRasterCache::Key key;
  if (cache) {
    const qint64 source = mark.type == MarkType::mask   ? in_.sourceBitmap.cacheKey()
                          : mark.type == MarkType::blur ? in_.sourceImage.cacheKey()
                                                        : 0;
    key = {mark, p.transform(), device, int(p.renderHints()), canvasSize_, source};
    if (const QImage* raster = cache->find(key)) {
      PainterLayer::composite(p, device.topLeft(), *raster, device.size());
      return;
    }
    // A placed mark being moved or resized changes on every frame, like a draft: over an opaque
    // picture it is drawn straight too, and rastered once it holds still.
    if (coversOpaquely(mark) && cache->drawsStraight(key)) {
      cache->noteDrawnStraight(std::move(key));
      paintMarkShape(p, mark, complete);
      return;
    }
  }
  PainterLayer layer(p, bounds, cache ? PainterLayer::Lifetime::kept : PainterLayer::Lifetime::frame,
                     cache ? cache->takeBuffer(mark.id) : QImage());
  if (!layer.isValid()) return;
  paintMarkShape(layer.painter(), mark, complete);
  layer.close();
  if (cache) cache->store(std::move(key), layer.takePixels());
}

void AnnotationPainter::paintMarkShape(QPainter& p, const Mark& mark, bool complete) {
  const MarkStyle& style = mark.style;
  const QRectF rect = normalizedRect(mark.rect);
  switch (mark.type) {
    case MarkType::rect:
    case MarkType::ellipse: {
      QPainterPath shape;
      if (mark.type == MarkType::rect) shape.addRect(rect);
      else shape.addEllipse(rect);
      p.save();
      p.setRenderHint(QPainter::Antialiasing);
      if (style.fillMode == MarkFillMode::filled) p.fillPath(shape, withOpacity(style.color, style.fillOpacity));
      p.restore();
      if (mark.type == MarkType::rect && style.lineStyle == MarkLineStyle::dashed)
        drawDashedRect(p, mark.rect, linePen(style));
      else
        strokeOrDash(p, shape, style);
      break;
    }
    case MarkType::arrow: {
      const QList<QPointF> pts = AnnotationPathGeometry::pointsFor(mark);
      if (pts.size() < 2) break;
      drawLine(p, pts.first(), pts.last(), style);
      drawArrowHeads(p, {pts.first(), pts.last()}, style);
      break;
    }
    case MarkType::polyline: {
      const QList<QPointF> pts = AnnotationPathGeometry::pointsFor(mark);
      if (pts.isEmpty()) break;
      if (pts.size() == 1) {
        QPainterPath ring;
        const double radius = std::max(2.0, style.strokeWidth);
        ring.addEllipse(pts.first(), radius, radius);
        MarkStyle solid = style;
        solid.lineStyle = MarkLineStyle::solid;
        strokeOrDash(p, ring, solid);
        break;
      }
      for (qsizetype i = 1; i < pts.size(); ++i) drawLine(p, pts[i - 1], pts[i], style);
      drawArrowHeads(p, pts, style);
      break;
    }
    case MarkType::pen:
      if (mark.strokePoints.isEmpty()) {
        QPainterPath curve(QPointF(rect.left(), rect.bottom()));
        curve.quadTo(QPointF(rect.left() + 0.5 * rect.width(), rect.top() - 0.4 * rect.height()),
                     QPointF(rect.right(), rect.top() + 0.2 * rect.height()));
        strokeOrDash(p, curve, style);
      } else {
        FreehandStrokeGeometry::paint(p, mark.strokePoints, style, drawDashedPath, complete);
      }
      break;
    case MarkType::text:
      paintText(p, mark);
      break;
    case MarkType::sticky:
      paintSticky(p, mark);
      break;
    case MarkType::mask:
      if (!paintSourceMosaic(p, rect, in_.sourceBitmap, style, canvasSize_, in_.mosaicTiles)) {
        const double alpha = style.mosaicPattern == MosaicPattern::solid ? 1.0 : effectPatternAlpha(style.mosaicIntensity);
        paintMosaicPattern(p, rect, style.mosaicPattern, style.mosaicSize, alpha);
      }
      break;
    case MarkType::blur:
      if (!paintSourceBlur(p, rect, in_.sourceImage, style, canvasSize_, in_.blurredSources))
        paintBlurPattern(p, rect, style.blurPattern, effectPatternAlpha(style.blurIntensity), style.blurRadius);
      break;
  }
}

void AnnotationPainter::paintText(QPainter& p, const Mark& mark) {
  const MarkStyle& style = mark.style;
  const QRectF rect = normalizedRect(mark.rect);
  if (style.textBackground != TextBackground::none) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(style.textBackground == TextBackground::light ? 0xFFEEF5FF : 0xFF1E293B));
    p.drawRoundedRect(rect.adjusted(-4, -4, 4, 4), 4, 4);
    p.restore();
  }
  if (in_.editingMarkId && mark.id == *in_.editingMarkId) return;
  const QString text = mark.text.value_or(QStringLiteral("标注"));
  if (text.isEmpty()) return;
  const QColor color = withOpacity(style.textColor.value_or(style.color), style.textOpacity);
  drawWrappedText(p, text, annotationFont(p, style.font, style.fontSize, 400), color, rect.topLeft(),
                  std::max(rect.width(), 80.0));
}

namespace {

QFont stickyFont(const QPainter& p, const MarkStyle& style) { return annotationFont(p, style.font, style.fontSize, 600); }
QPointF stickyTextOrigin(const QRectF& inner) { return inner.topLeft() + QPointF(12, 12); }
double stickyWrapWidth(const QRectF& inner) { return std::max(inner.width() - 24, 20.0); }

// Where the note's text lies, also while it is being edited; empty without text.
QRectF stickyTextBlock(const QPainter& p, const Mark& mark, const QRectF& inner) {
  const QString text = mark.text.value_or(QString());
  if (text.isEmpty() || text == stickyPlaceholderText()) return {};
  const QSizeF size = measureWrappedText(p, text, stickyFont(p, mark.style), stickyWrapWidth(inner), 1.25 * mark.style.fontSize);
  return QRectF(stickyTextOrigin(inner), size);
}

}  // namespace

void AnnotationPainter::paintSticky(QPainter& p, const Mark& mark) {
  const MarkStyle& style = mark.style;
  const QRectF rect = normalizedRect(mark.rect);
  const double half = std::min(rect.width(), rect.height()) / 2;
  const double border =
      style.stickyImageBorderEnabled && std::isfinite(style.strokeWidth) ? std::clamp(style.strokeWidth, 0.0, half) : 0.0;
  const double radius = std::isfinite(style.cornerRadius) ? std::clamp(style.cornerRadius, 0.0, half) : 0.0;
  const QRectF inner = rect.adjusted(border / 2, border / 2, -border / 2, -border / 2);
  const double innerRadius = std::max(radius - border / 2, 0.0);
  QPainterPath innerPath;
  innerPath.addRoundedRect(inner, innerRadius, innerRadius);

  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setClipPath(innerPath, Qt::IntersectClip);
  const double opacity =
      style.stickyBackgroundMode == StickyBackgroundMode::solid ? 0.14 * style.fillOpacity : style.fillOpacity;
  const QImage picture = in_.stickyImages ? in_.stickyImages->pictureFor(style) : in_.stickyPictures.pictureFor(style);
  // A picture note whose picture is missing or still loading keeps its body, so its text stays
  // readable on any background.
  if (style.stickyBackgroundMode != StickyBackgroundMode::image || picture.isNull())
    p.fillPath(innerPath, withOpacity(style.color, style.fillOpacity));
  if (!picture.isNull()) {
    p.save();
    p.setOpacity(std::clamp(std::isfinite(opacity) ? opacity : 0.0, 0.0, 1.0));
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(inner, picture);
    p.restore();
  } else {
    paintStickyDecoration(p, inner, style.stickyTemplate, opacity, stickyTextBlock(p, mark, inner));
  }
  if (style.stickyBackgroundMode == StickyBackgroundMode::tint) {
    fillWithColorBlend(p, innerPath, withOpacity(style.stickyTintColor.value_or(style.color), 0.28 * style.fillOpacity));
  }
  if (!(in_.editingMarkId && mark.id == *in_.editingMarkId)) {
    // The placeholder only invites typing: an untouched note shows, and keeps, no text.
    const QString text = mark.text.value_or(QString());
    if (!text.isEmpty() && text != stickyPlaceholderText()) {
      const double size = style.fontSize;
      const QRgb ink = effectiveStickyTextColor(style);
      std::optional<QColor> plate;
      if (!picture.isNull()) plate = stickyTextPlate(style);
      drawWrappedText(p, text, stickyFont(p, style), withOpacity(ink, style.textOpacity), stickyTextOrigin(inner),
                      stickyWrapWidth(inner), 1.25 * size, plate);
    }
  }
  p.restore();

  if (style.stickyImageBorderEnabled && border > 0) {
    QPainterPath outer;
    outer.addRoundedRect(rect, radius, radius);
    QPen pen(withOpacity(style.color, std::min(style.fillOpacity + 0.1, 1.0)), border, Qt::SolidLine, Qt::RoundCap,
             Qt::RoundJoin);
    if (style.lineStyle == MarkLineStyle::dashed) {
      drawDashedPath(p, outer, pen);
    } else {
      p.save();
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(pen);
      p.setBrush(Qt::NoBrush);
      p.drawPath(outer);
      p.restore();
    }
  }
}

}  // namespace app
