#pragma once

#include "app/core/annotation/mark.h"

#include <QHash>
#include <QImage>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QTransform>

namespace app {

// Device-pixel rasters of the marks that cost the most to draw (freehand strokes, mosaics and
// blurs), kept between the paints of one canvas. A raster is reused only while everything its
// pixels depend on is unchanged: the mark's value, the painter's transform, render hints and
// device area, the canvas size and the identity of the picture the effect reads. The owner of
// a canvas keeps one and hands it to every painter it builds; painters work without one too,
// and draw the same pixels either way.
class MarkRasterCache {
 public:
  struct Key {
    Mark mark;
    QTransform transform;
    QRect deviceRect;
    int renderHints = 0;
    QSizeF canvasSize;
    qint64 sourceKey = 0;  // cacheKey of the picture a mosaic or blur reads, else 0

    bool operator==(const Key& other) const;
  };

  struct Stats {
    int reused = 0;
    int rendered = 0;
    int drawnStraight = 0;
  };

  // Rasters beyond the budget are drawn but not kept.
  explicit MarkRasterCache(qsizetype byteBudget = qsizetype(256) * 1024 * 1024) : budget_(byteBudget) {}

  // Starts one paint of the canvas; entries the paint does not use are dropped when it ends.
  void beginPaint();
  void endPaint();

  // The raster stored for this key, or nullptr. Its top-left key.deviceRect.size() holds the
  // pixels: a raster may lie in a larger buffer.
  const QImage* find(const Key& key);
  void store(Key key, QImage raster);
  // The mark changed since the last paint (it is being moved or resized), or this paint drew it
  // straight already (a mark drawn twice).
  bool drawsStraight(const Key& key) const;
  // The mark was drawn straight onto the canvas under this key: no pixels are kept for it, its
  // buffer stays for the raster drawn once it holds still.
  void noteDrawnStraight(Key key);
  // The buffer of this mark's raster, taken out of the cache to be painted again (a mark being
  // resized or moved reuses its buffer instead of a fresh one on every frame); null when there is
  // none or it is shared.
  QImage takeBuffer(const QString& markId);

  // What the latest paint reused and what it had to draw.
  Stats lastPaintStats() const { return stats_; }
  qsizetype entryCount() const { return entries_.size(); }
  qsizetype bytes() const { return bytes_; }
  void clear();

 private:
  struct Entry {
    Key key;
    QImage raster;  // null while the mark is drawn straight
    bool used = false;
    QImage spare;   // the buffer of a raster no longer valid, for the next one
  };

  qsizetype budget_;
  qsizetype bytes_ = 0;
  QHash<QString, Entry> entries_;  // by mark id
  Stats stats_;
};

}  // namespace app
