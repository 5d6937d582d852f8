#pragma once

#include "app/core/annotation/blurred_source_cache.h"
#include "app/core/annotation/mark_style.h"

#include <QBrush>
#include <QImage>
#include <QPainter>

namespace app {

double blurSigmaFactor(EffectIntensity intensity);
double blurSigma(const MarkStyle& style);
// How far a soft blur fades at each edge: min(clamp(radius, 1, 12), 0.15 · shorter side).
double blurEdgeFeather(const QRectF& rect, double blurRadius);

// The picture itself blurred inside the rectangle; false (nothing drawn) without a usable
// source or when the drawing area lies wholly outside the canvas. With a cache a shrunk blur is
// cut from the whole picture blurred once; without, only the area around it is blurred. The two
// differ only in how the shrunk pixels line up, well under the blur's own width.
bool paintSourceBlur(QPainter& painter, const QRectF& rect, const QImage& sourceImage, const MarkStyle& style,
                     QSizeF canvasSize, BlurredSourceCache* cache = nullptr);
// Whether a blur drawn with a cache gives every pixel inside its rectangle a value that depends
// only on the pixel's place, not on the rectangle: the hard and glass patterns over a blur that is
// cut from the whole picture's shrunk copy. A mark like that which grows or shrinks needs only
// the part that changed painted again.
bool blurPixelsIndependentOfRect(const QImage& sourceImage, const MarkStyle& style, QSizeF canvasSize);
void paintBlurPattern(QPainter& painter, const QRectF& rect, BlurPattern pattern, double alpha, double blurRadius);
// Fades the current layer out towards the rectangle's four edges (destination-in).
void paintBlurEdgeMask(QPainter& painter, const QRectF& rect, double blurRadius);
// The destination-in brush of a pattern: a horizontal fade for soft, plain white otherwise.
QBrush blurEdgeMaskPaint(BlurPattern pattern, const QRectF& rect, double blurRadius);
QBrush blurPreviewPaint(QRgb color, BlurPattern pattern, const QRectF& rect, double blurRadius);

}  // namespace app
