#include "app/core/annotation/blur_effects.h"

#include "app/core/annotation/gaussian_blur.h"
#include "app/core/annotation/painter_primitives.h"

#include <QLinearGradient>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

QLinearGradient fade(const QRectF& rect, bool horizontal, double s, QColor inner) {
  QLinearGradient g = horizontal ? QLinearGradient(QPointF(rect.left(), rect.center().y()), QPointF(rect.right(), rect.center().y()))
                                 : QLinearGradient(QPointF(rect.center().x(), rect.top()), QPointF(rect.center().x(), rect.bottom()));
  QColor outer = inner;
  outer.setAlpha(0);
  g.setColorAt(0, outer);
  g.setColorAt(s, inner);
  g.setColorAt(1 - s, inner);
  g.setColorAt(1, outer);
  return g;
}

void paintGlassOverlay(QPainter& p, const QRectF& rect) { p.fillRect(rect, QColor::fromRgba(0x18E8EDF2)); }

void fillSpot(QPainter& p, QPointF centre, double radius, QColor inner) {
  if (!(radius > 0)) return;
  QRadialGradient g(centre, radius);
  QColor rim = inner;
  rim.setAlpha(0);
  g.setColorAt(0, inner);
  g.setColorAt(1, rim);
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawEllipse(centre, radius, radius);
}

void paintBokehOverlay(QPainter& target, const QRectF& rect, double b) {
  PainterLayer layer(target, rect);
  if (!layer.isValid()) return;
  QPainter& p = layer.painter();
  p.setRenderHint(QPainter::Antialiasing);
  p.setClipRect(rect);
  const double m = std::min(rect.width(), rect.height());
  struct Spot { double fx, fy, fr; };
  for (const Spot& s : {Spot{0.22, 0.28, 0.18}, {0.72, 0.24, 0.24}, {0.43, 0.70, 0.26}, {0.84, 0.74, 0.16}}) {
    fillSpot(p, QPointF(rect.left() + s.fx * rect.width(), rect.top() + s.fy * rect.height()), s.fr * m + 0.25 * b,
             QColor::fromRgba(0x70FFFFFF));
  }
  p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
  p.fillRect(rect, blurEdgeMaskPaint(BlurPattern::bokeh, rect, b));
  layer.close();
}

}  // namespace

double blurSigmaFactor(EffectIntensity i) {
  switch (i) {
    case EffectIntensity::low: return 0.6;
    case EffectIntensity::medium: return 1.0;
    case EffectIntensity::high: return 1.8;
  }
  return 1.0;
}

double blurSigma(const MarkStyle& style) {
  return std::clamp(finiteOr(style.blurRadius, 8.0) * blurSigmaFactor(style.blurIntensity), 0.5, 100.0);
}

double blurEdgeFeather(const QRectF& rect, double blurRadius) {
  const double shorter = std::min(std::abs(rect.width()), std::abs(rect.height()));
  return std::min(std::clamp(finiteOr(blurRadius, 8.0), 1.0, 12.0), 0.15 * shorter);
}

namespace {

// A wide Gaussian loses nothing visible at a lower resolution: a copy shrunk by this factor, so
// that sigma stays about 2 pixels, is blurred and drawn back stretched.
double blurShrink(double sigmaX, double sigmaY) { return std::max(1.0, std::floor(std::min(sigmaX, sigmaY) / 2.0)); }

}  // namespace

bool blurPixelsIndependentOfRect(const QImage& image, const MarkStyle& style, QSizeF canvas) {
  if (image.isNull() || !(canvas.width() > 0) || !(canvas.height() > 0)) return false;
  if (style.blurPattern != BlurPattern::hard && style.blurPattern != BlurPattern::glass) return false;
  const double sigma = blurSigma(style);
  return blurShrink(sigma * image.width() / canvas.width(), sigma * image.height() / canvas.height()) > 1.0;
}

bool paintSourceBlur(QPainter& target, const QRectF& rect, const QImage& image, const MarkStyle& style, QSizeF canvas,
                     BlurredSourceCache* cache) {
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) return false;
  if (!(canvas.width() > 0) || !(canvas.height() > 0)) return false;
  if (!(rect.left() < rect.right()) || !(rect.top() < rect.bottom())) return false;
  const double sigma = blurSigma(style);
  const QRectF area = rect.adjusted(-3 * sigma, -3 * sigma, 3 * sigma, 3 * sigma) & QRectF(QPointF(0, 0), canvas);
  if (area.isEmpty()) return false;

  const double scaleX = image.width() / canvas.width(), scaleY = image.height() / canvas.height();
  const QRect sourcePart =
      QRectF(area.left() * scaleX, area.top() * scaleY, area.width() * scaleX, area.height() * scaleY).toAlignedRect() &
      image.rect();
  if (sourcePart.isEmpty()) return false;
  const double sigmaX = sigma * scaleX, sigmaY = sigma * scaleY;
  const double shrink = blurShrink(sigmaX, sigmaY);
  const auto shrunkSize = [shrink](QSize size) {
    return QSize(std::max(1, int(std::lround(size.width() / shrink))), std::max(1, int(std::lround(size.height() / shrink))));
  };
  QImage blurred;
  QRectF blurredPart;
  QRectF drawnInto;
  // An unshrunk copy would be one more full picture in memory: those are blurred per area.
  if (cache && shrink > 1.0) {
    // The whole copy stretched over the whole canvas, cut by the clip: a pixel's value then
    // depends only on where it is, not on the rectangle, so a mark that grows needs only its new
    // part painted, and no stretched full-size copy is kept.
    const QSize size = shrunkSize(image.size());
    blurred = cache->blurred(image, size, sigmaX * size.width() / image.width(), sigmaY * size.height() / image.height());
    blurredPart = QRectF(blurred.rect());
    drawnInto = QRectF(QPointF(0, 0), canvas);
  } else {
    QImage part = image.copy(sourcePart);
    if (shrink > 1.0) part = part.scaled(shrunkSize(part.size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    blurred = gaussianBlurClamped(part, sigmaX * part.width() / sourcePart.width(),
                                  sigmaY * part.height() / sourcePart.height());
    blurredPart = QRectF(blurred.rect());
    drawnInto = QRectF(sourcePart.left() / scaleX, sourcePart.top() / scaleY, sourcePart.width() / scaleX,
                       sourcePart.height() / scaleY);
  }
  if (style.blurPattern == BlurPattern::soft) {
    // The faded edge needs a layer of its own; the other patterns are opaque inside the rectangle.
    PainterLayer layer(target, rect);
    if (layer.isValid()) {
      QPainter& p = layer.painter();
      p.setClipRect(rect);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(drawnInto, blurred, blurredPart);
      paintBlurEdgeMask(p, rect, style.blurRadius);
      layer.close();
    }
  } else {
    target.save();
    target.setClipRect(rect, Qt::IntersectClip);
    target.setRenderHint(QPainter::SmoothPixmapTransform);
    target.drawImage(drawnInto, blurred, blurredPart);
    target.restore();
  }
  if (style.blurPattern == BlurPattern::glass) paintGlassOverlay(target, rect);
  if (style.blurPattern == BlurPattern::bokeh) paintBokehOverlay(target, rect, finiteOr(style.blurRadius, 8.0));
  return true;
}

void paintBlurEdgeMask(QPainter& p, const QRectF& rect, double blurRadius) {
  const double f = blurEdgeFeather(rect, blurRadius);
  p.save();
  p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
  p.fillRect(rect, fade(rect, true, std::clamp(f / rect.width(), 0.0, 0.49), Qt::white));
  p.fillRect(rect, fade(rect, false, std::clamp(f / rect.height(), 0.0, 0.49), Qt::white));
  p.restore();
}

QBrush blurEdgeMaskPaint(BlurPattern pattern, const QRectF& rect, double blurRadius) {
  if (pattern != BlurPattern::soft || !(rect.width() > 0)) return QBrush(Qt::white);
  return QBrush(fade(rect, true, std::clamp(blurEdgeFeather(rect, blurRadius) / rect.width(), 0.0, 0.5), Qt::white));
}

QBrush blurPreviewPaint(QRgb color, BlurPattern pattern, const QRectF& rect, double blurRadius) {
  if (pattern != BlurPattern::soft || !(rect.width() > 0)) return QBrush(QColor::fromRgba(color));
  return QBrush(fade(rect, true, std::clamp(blurEdgeFeather(rect, blurRadius) / rect.width(), 0.0, 0.5),
                     QColor::fromRgba(color)));
}

void paintBlurPattern(QPainter& target, const QRectF& rect, BlurPattern pattern, double alpha, double blurRadius) {
  const double b = finiteOr(blurRadius, 8.0);
  const QColor base = withOpacity(0xFFC6D1DE, alpha);
  switch (pattern) {
    case BlurPattern::hard:
      target.fillRect(rect, base);
      break;
    case BlurPattern::soft:
      target.fillRect(rect, blurPreviewPaint(base.rgba(), BlurPattern::soft, rect, b));
      break;
    case BlurPattern::glass: {
      PainterLayer layer(target, rect);
      if (!layer.isValid()) return;
      QPainter& p = layer.painter();
      p.setRenderHint(QPainter::Antialiasing);
      const double q = std::clamp(b, 4.0, 20.0);
      QPainterPath clip;
      clip.addRoundedRect(rect, q, q);
      p.setClipPath(clip);
      p.fillRect(rect, withOpacity(0x3DE8F0F8, alpha));
      layer.close();
      break;
    }
    case BlurPattern::bokeh: {
      PainterLayer layer(target, rect);
      if (!layer.isValid()) return;
      QPainter& p = layer.painter();
      p.setRenderHint(QPainter::Antialiasing);
      p.setClipRect(rect);
      const double m = std::min(rect.width(), rect.height());
      for (const auto& [fx, fy] : {std::pair{0.22, 0.28}, {0.72, 0.24}, {0.43, 0.70}}) {
        fillSpot(p, QPointF(rect.left() + fx * rect.width(), rect.top() + fy * rect.height()), 0.22 * m,
                 withOpacity(0xFFFFFFFF, 0.45 * alpha));
      }
      layer.close();
      break;
    }
  }
}

}  // namespace app
