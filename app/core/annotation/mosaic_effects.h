#pragma once

#include "app/core/annotation/mark_style.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace app {

double mosaicTileFactor(EffectIntensity intensity);
double effectPatternAlpha(EffectIntensity intensity);
double mosaicTileSize(const MarkStyle& style);

// Mosaic from the picture's own pixels; false (nothing drawn) without a usable source. A
// bitmap without pixels counts as no source.
bool paintSourceMosaic(QPainter& painter, const QRectF& rect, const QImage& sourceBitmap, const MarkStyle& style,
                       QSizeF canvasSize);
// The placeholder mosaic for a mask without a source.
void paintMosaicPattern(QPainter& painter, const QRectF& rect, MosaicPattern pattern, double mosaicSize, double alpha);

// Alpha-weighted mean colour of the bitmap pixels under a canvas rectangle, optionally only
// those whose centres lie inside `shape`. Transparent pixels lower the alpha, not the colour.
QRgb averageColor(const QImage& bitmap, const QRectF& rect, double sx, double sy, const QPainterPath* shape = nullptr);

}  // namespace app
