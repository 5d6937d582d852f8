#pragma once

#include "app/core/annotation/mark_style.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace app {

double mosaicTileFactor(EffectIntensity intensity);
double effectPatternAlpha(EffectIntensity intensity);
double mosaicTileSize(const MarkStyle& style);

// The tile colours of the latest whole-pixel mosaic of a canvas: a mark drawn or resized from the
// same corner keeps its whole tiles, so only the tiles along the moving edges are averaged again.
class MosaicTileCache {
 public:
  struct Grid {
    qint64 sourceKey = 0;
    QPointF origin;
    double tile = 0;
    double sx = 0, sy = 0;
    QRectF rect;
    QImage colors;  // one pixel per tile

    bool sameTiling(const Grid& other) const;
  };
  Grid grid;
};

// Mosaic from the picture's own pixels; false (nothing drawn) without a usable source. A
// bitmap without pixels counts as no source.
bool paintSourceMosaic(QPainter& painter, const QRectF& rect, const QImage& sourceBitmap, const MarkStyle& style,
                       QSizeF canvasSize, MosaicTileCache* tiles = nullptr);
// The placeholder mosaic for a mask without a source.
void paintMosaicPattern(QPainter& painter, const QRectF& rect, MosaicPattern pattern, double mosaicSize, double alpha);

// Alpha-weighted mean colour of the bitmap pixels under a canvas rectangle, optionally only
// those whose centres lie inside `shape`. Transparent pixels lower the alpha, not the colour.
QRgb averageColor(const QImage& bitmap, const QRectF& rect, double sx, double sy, const QPainterPath* shape = nullptr);

}  // namespace app
