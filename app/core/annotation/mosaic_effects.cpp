#include "app/core/annotation/mosaic_effects.h"

#include "app/core/annotation/painter_primitives.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <numbers>

namespace app {

namespace {

// Reads one pixel as straight (non-premultiplied) ARGB, whatever the bitmap's format.
QRgb straightPixel(const QImage& image, int x, int y) {
  switch (image.format()) {
    case QImage::Format_ARGB32:
      return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
    case QImage::Format_RGB32:
      return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x] | 0xFF000000u;
    case QImage::Format_ARGB32_Premultiplied:
      return qUnpremultiply(reinterpret_cast<const QRgb*>(image.constScanLine(y))[x]);
    case QImage::Format_RGBA8888: {
      const uchar* p = image.constScanLine(y) + 4 * x;
      return qRgba(p[0], p[1], p[2], p[3]);
    }
    case QImage::Format_RGB888: {
      const uchar* p = image.constScanLine(y) + 3 * x;
      return qRgb(p[0], p[1], p[2]);
    }
    default:
      return image.pixel(x, y);
  }
}

int stepFor(int span) { return span <= 32 ? 1 : std::max(2, int(std::ceil(span / 8.0))); }

template <class TileFn>
void forEachTile(const QRectF& rect, double t, TileFn fn) {
  int row = 0;
  for (double y = rect.top(); y < rect.bottom(); y += t, ++row) {
    const double h = std::min(t, rect.bottom() - y);
    int column = 0;
    for (double x = rect.left(); x < rect.right(); x += t, ++column) {
      fn(QRectF(x, y, std::min(t, rect.right() - x), h), row, column);
    }
  }
}

bool isWhole(double v) { return std::isfinite(v) && v == std::floor(v); }

// Whole-pixel tiles on a device moved by whole pixels: one pixel per tile in a small picture,
// stretched without smoothing, fills exactly the pixels the tiles' own fills would. Opaque tiles
// only: a translucent fill and a stretched translucent pixel round differently.
bool paintPixelTilesStretched(QPainter& p, const QRectF& rect, const QImage& bitmap, double sx, double sy, double t,
                              MosaicTileCache* cache) {
  const QTransform& m = p.transform();
  if (m.type() > QTransform::TxTranslate || !isWhole(m.dx()) || !isWhole(m.dy()) || !isWhole(rect.left()) ||
      !isWhole(rect.top()) || !isWhole(t))
    return false;
  const int columns = int(std::ceil(rect.width() / t)), rows = int(std::ceil(rect.height() / t));
  if (columns <= 0 || rows <= 0) return false;
  QImage tiles(columns, rows, QImage::Format_RGB32);
  MosaicTileCache::Grid grid{bitmap.cacheKey(), rect.topLeft(), t, sx, sy, rect, {}};
  // Tiles whole in the cached grid and in this one have the same pixels under them.
  int keptColumns = 0, keptRows = 0;
  if (cache && cache->grid.sameTiling(grid)) {
    keptColumns = int(std::floor(std::min(rect.width(), cache->grid.rect.width()) / t));
    keptRows = int(std::floor(std::min(rect.height(), cache->grid.rect.height()) / t));
  }
  bool opaque = true;
  forEachTile(rect, t, [&](const QRectF& tile, int row, int column) {
    if (row >= rows || column >= columns) return;
    const QRgb color = row < keptRows && column < keptColumns
                           ? reinterpret_cast<const QRgb*>(cache->grid.colors.constScanLine(row))[column]
                           : averageColor(bitmap, tile, sx, sy);
    opaque = opaque && qAlpha(color) == 255;
    reinterpret_cast<QRgb*>(tiles.scanLine(row))[column] = color;
  });
  if (!opaque) return false;
  if (cache) {
    grid.colors = tiles;
    cache->grid = std::move(grid);
  }
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.drawImage(QRectF(rect.left(), rect.top(), columns * t, rows * t), tiles);
  p.restore();
  return true;
}

void paintPixelTiles(QPainter& p, const QRectF& rect, const QImage& bitmap, double sx, double sy, double t,
                     MosaicTileCache* cache) {
  if (paintPixelTilesStretched(p, rect, bitmap, sx, sy, t, cache)) return;
  forEachTile(rect, t, [&](const QRectF& tile, int, int) {
    p.fillRect(tile, QColor::fromRgba(averageColor(bitmap, tile, sx, sy)));
  });
}

QRgb towardsWhite(QRgb c, double f) {
  auto mix = [f](int v) { return int(std::lround(v + (255 - v) * f)); };
  return qRgba(mix(qRed(c)), mix(qGreen(c)), mix(qBlue(c)), mix(qAlpha(c)));
}

void paintDitherTiles(QPainter& p, const QRectF& rect, const QImage& bitmap, double sx, double sy, double t) {
  forEachTile(rect, t, [&](const QRectF& tile, int row, int column) {
    QRgb color = averageColor(bitmap, tile, sx, sy);
    if ((row + column) % 2 == 1) color = towardsWhite(color, 0.04);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(tile, QColor::fromRgba(color));
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(0xFFFFFFFF, 0.06));
    const double radius = 0.12 * std::min(tile.width(), tile.height());
    p.drawEllipse(tile.center(), radius, radius);
  });
}

QPainterPath hexagon(QPointF centre, double r, double startDegrees) {
  QPainterPath path;
  for (int i = 0; i < 6; ++i) {
    const double a = (startDegrees + 60.0 * i) * std::numbers::pi / 180.0;
    const QPointF corner = centre + QPointF(std::cos(a), std::sin(a)) * r;
    if (i == 0) path.moveTo(corner);
    else path.lineTo(corner);
  }
  path.closeSubpath();
  return path;
}

void paintHexagonTiles(QPainter& p, const QRectF& rect, const QImage& bitmap, double sx, double sy, double t,
                       QSizeF canvas) {
  paintPixelTiles(p, rect, bitmap, sx, sy, t, nullptr);
  const double r = t / std::sqrt(3.0);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  int row = 0;
  for (double y = rect.top() - r; y < rect.bottom() + r; y += 1.5 * r, ++row) {
    for (double x = rect.left() - t + (row % 2 ? t / 2 : 0.0); x < rect.right() + t; x += t) {
      const QPainterPath hex = hexagon(QPointF(x, y), r, 30.0);
      QRectF box = hex.boundingRect();
      box.setLeft(std::max(box.left(), 0.0));
      box.setTop(std::max(box.top(), 0.0));
      box.setRight(std::min(box.right(), canvas.width()));
      box.setBottom(std::min(box.bottom(), canvas.height()));
      p.setBrush(QColor::fromRgba(averageColor(bitmap, box, sx, sy, &hex)));
      p.drawPath(hex);
    }
  }
}

}  // namespace

double mosaicTileFactor(EffectIntensity i) {
  switch (i) {
    case EffectIntensity::low: return 0.75;
    case EffectIntensity::medium: return 1.0;
    case EffectIntensity::high: return 1.5;
  }
  return 1.0;
}

double effectPatternAlpha(EffectIntensity i) {
  switch (i) {
    case EffectIntensity::low: return 0.35;
    case EffectIntensity::medium: return 0.6;
    case EffectIntensity::high: return 0.9;
  }
  return 0.6;
}

double mosaicTileSize(const MarkStyle& style) {
  const double size = std::isfinite(style.mosaicSize) ? style.mosaicSize : 10.0;
  return std::clamp(size * mosaicTileFactor(style.mosaicIntensity), 4.0, 48.0);
}

QRgb averageColor(const QImage& bitmap, const QRectF& rect, double sx, double sy, const QPainterPath* shape) {
  const int w = bitmap.width(), h = bitmap.height();
  if (w <= 0 || h <= 0) return 0;
  auto clampD = [](double v, double lo, double hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : lo; };
  const int x0 = int(clampD(std::floor(rect.left() * sx), 0, w - 1));
  const int y0 = int(clampD(std::floor(rect.top() * sy), 0, h - 1));
  const int x1 = int(clampD(std::ceil(rect.right() * sx), x0 + 1, w));
  const int y1 = int(clampD(std::ceil(rect.bottom() * sy), y0 + 1, h));
  const int stepX = stepFor(x1 - x0), stepY = stepFor(y1 - y0);
  // Integer sums: exact, and several times faster than summing doubles per pixel.
  std::int64_t sumA = 0, sumR = 0, sumG = 0, sumB = 0;
  std::int64_t n = 0;
  const auto add = [&](QRgb c) {
    const int a = qAlpha(c);
    sumA += a;
    sumR += qRed(c) * a;
    sumG += qGreen(c) * a;
    sumB += qBlue(c) * a;
    ++n;
  };
  // Every pixel of a small tile in a 32-bit format: straight row reads, one format test per tile.
  const auto addRows = [&](auto straight) {
    for (int y = y0; y < y1; ++y) {
      const QRgb* row = reinterpret_cast<const QRgb*>(bitmap.constScanLine(y));
      for (int x = x0; x < x1; ++x) add(straight(row[x]));
    }
  };
  const bool wholeTile = !shape && stepX == 1 && stepY == 1;
  if (wholeTile && bitmap.format() == QImage::Format_RGB32) {
    addRows([](QRgb c) { return c | 0xFF000000u; });
  } else if (wholeTile && bitmap.format() == QImage::Format_ARGB32) {
    addRows([](QRgb c) { return c; });
  } else if (wholeTile && bitmap.format() == QImage::Format_ARGB32_Premultiplied) {
    addRows([](QRgb c) { return qUnpremultiply(c); });
  } else {
    for (int y = y0; y < y1; y += stepY) {
      for (int x = x0; x < x1; x += stepX) {
        for (int dy = 0; dy <= (stepY > 1 ? 1 : 0) && y + dy < y1; ++dy) {
          for (int dx = 0; dx <= (stepX > 1 ? 1 : 0) && x + dx < x1; ++dx) {
            const int px = x + dx, py = y + dy;
            if (shape && !shape->contains(QPointF((px + 0.5) / sx, (py + 0.5) / sy))) continue;
            add(straightPixel(bitmap, px, py));
          }
        }
      }
    }
  }
  if (n == 0 || sumA == 0) return 0;
  auto channel = [](double v) { return std::clamp(int(std::lround(v)), 0, 255); };
  const double a = double(sumA);
  return qRgba(channel(sumR / a), channel(sumG / a), channel(sumB / a), channel(a / double(n)));
}

bool MosaicTileCache::Grid::sameTiling(const Grid& other) const {
  return sourceKey == other.sourceKey && origin == other.origin && tile == other.tile && sx == other.sx &&
         sy == other.sy && !colors.isNull();
}

bool paintSourceMosaic(QPainter& p, const QRectF& rect, const QImage& bitmap, const MarkStyle& style, QSizeF canvas,
                       MosaicTileCache* tiles) {
  if (bitmap.isNull() || bitmap.width() <= 0 || bitmap.height() <= 0) return false;
  if (!(canvas.width() > 0) || !(canvas.height() > 0)) return false;
  if (!(rect.left() < rect.right()) || !(rect.top() < rect.bottom())) return false;
  const double sx = bitmap.width() / canvas.width(), sy = bitmap.height() / canvas.height();
  const double t = mosaicTileSize(style);
  p.save();
  p.setClipRect(rect, Qt::IntersectClip);
  p.setRenderHint(QPainter::Antialiasing, false);
  switch (style.mosaicPattern) {
    case MosaicPattern::pixel: paintPixelTiles(p, rect, bitmap, sx, sy, t, tiles); break;
    case MosaicPattern::stripe: paintDitherTiles(p, rect, bitmap, sx, sy, t); break;
    case MosaicPattern::grid: paintHexagonTiles(p, rect, bitmap, sx, sy, t, canvas); break;
    case MosaicPattern::solid: p.fillRect(rect, QColor::fromRgba(0xFF202734)); break;
  }
  p.restore();
  return true;
}

void paintMosaicPattern(QPainter& p, const QRectF& rect, MosaicPattern pattern, double mosaicSize, double alpha) {
  const QColor ground = withOpacity(0xFF2D3B52, alpha), light = withOpacity(0xFF748096, alpha);
  const QColor middle = withOpacity(0xFF59677E, alpha), solid = withOpacity(0xFF46556C, alpha);
  const double size = std::isfinite(mosaicSize) ? mosaicSize : 10.0;
  p.save();
  p.setClipRect(rect, Qt::IntersectClip);
  p.setPen(Qt::NoPen);
  switch (pattern) {
    case MosaicPattern::solid:
      p.fillRect(rect, solid);
      break;
    case MosaicPattern::pixel: {
      p.fillRect(rect, ground);
      const double c = std::clamp(size, 4.0, 32.0);
      for (double y = rect.top(); y < rect.bottom(); y += c) {
        for (double x = rect.left(); x < rect.right(); x += c) {
          p.fillRect(QRectF(x, y, c / 2, c / 2), light);
          p.fillRect(QRectF(x + c / 2, y + c / 2, c / 2, c / 2), middle);
        }
      }
      break;
    }
    case MosaicPattern::stripe: {
      p.fillRect(rect, ground);
      const double c = std::clamp(size, 4.0, 32.0);
      p.setRenderHint(QPainter::Antialiasing, true);
      forEachTile(rect, c, [&](const QRectF& cell, int, int) {
        const bool odd = int(std::floor(cell.left() / c + cell.top() / c)) % 2 != 0;
        p.fillRect(cell, odd ? light : middle);
        p.setBrush(withOpacity(0xFFFFFFFF, 0.18 * alpha));
        const double radius = 0.12 * std::min(cell.width(), cell.height());
        p.drawEllipse(cell.center(), radius, radius);
      });
      break;
    }
    case MosaicPattern::grid: {
      p.fillRect(rect, ground);
      const double r = std::clamp(size * 0.62, 3.5, 10.0);
      const double step = std::sqrt(3.0) * r;
      p.setRenderHint(QPainter::Antialiasing, true);
      p.setBrush(light);
      int row = 0;
      for (double y = rect.top() - r; y < rect.bottom() + r; y += 1.5 * r, ++row) {
        for (double x = rect.left() - step + (row % 2 ? step / 2 : 0.0); x < rect.right() + step; x += step) {
          p.drawPath(hexagon(QPointF(x, y), r, 0.0));
        }
      }
      break;
    }
  }
  p.restore();
}

}  // namespace app
