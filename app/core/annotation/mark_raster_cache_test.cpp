#include "app/core/annotation/annotation_painter.h"
#include "app/core/annotation/mark_raster_cache.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cmath>

namespace app {
namespace {

int argc = 1;
char name[] = "mark_raster_cache_test";
char* argv[] = {name, nullptr};
void ensureApplication() { static QGuiApplication instance(argc, argv); }

QImage picture(int w, int h, int seed) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb((x * 7 + seed) % 256, (y * 5) % 256, (x + y + seed) % 256));
  return image;
}

Mark pen(const QString& id, double x, double y, MarkLineStyle line) {
  Mark m{id, MarkType::pen, QRectF(x, y, 60, 40), defaultMarkStyle(MarkType::pen).copyWith({.lineStyle = line}),
         {}, {}, {}, {}};
  for (int s = 0; s < 80; ++s)
    m.strokePoints.append({QPointF(x + s * 0.75, y + 20 + 15 * std::sin(s / 6.0)), std::nullopt});
  return m;
}

Mark effect(const QString& id, MarkType type, QRectF rect, MarkStyleChanges changes) {
  return Mark{id, type, rect, defaultMarkStyle(type).copyWith(changes), {}, {}, {}, {}};
}

// Every raster-drawn kind and pattern, with cheap marks between them: ten rasters, and the
// solid mask is drawn twice (its second pass reuses the raster of the first).
QList<Mark> scene() {
  return {pen("p1", 10, 10, MarkLineStyle::solid),
          pen("p2", 90, 10, MarkLineStyle::dashed),
          effect("m1", MarkType::mask, QRectF(10.5, 70.25, 50, 40), {.mosaicPattern = MosaicPattern::pixel}),
          effect("m2", MarkType::mask, QRectF(70, 70, 50, 40), {.mosaicPattern = MosaicPattern::stripe}),
          effect("m3", MarkType::mask, QRectF(130, 70, 50, 40), {.mosaicPattern = MosaicPattern::grid}),
          effect("r1", MarkType::rect, QRectF(20, 20, 120, 90), {.color = 0xFF00AA00}),
          effect("m4", MarkType::mask, QRectF(190, 70, 40, 40), {.mosaicPattern = MosaicPattern::solid}),
          effect("b1", MarkType::blur, QRectF(10, 130, 50, 40), {.blurPattern = BlurPattern::hard}),
          effect("b2", MarkType::blur, QRectF(70, 130, 50, 40), {.blurPattern = BlurPattern::soft}),
          effect("b3", MarkType::blur, QRectF(130, 130, 50, 40), {.blurPattern = BlurPattern::glass}),
          effect("b4", MarkType::blur, QRectF(190.5, 130, 50, 40), {.blurPattern = BlurPattern::bokeh})};
}

struct Canvas {
  QImage source = picture(400, 300, 0);
  QTransform transform;
  MarkRasterCache* cache = nullptr;

  QImage paint(const QList<Mark>& marks, const QImage* otherSource = nullptr) const {
    const QImage& src = otherSource ? *otherSource : source;
    QImage frame = src.copy();
    QPainter painter(&frame);
    painter.setTransform(transform);
    AnnotationPainterInputs in;
    in.marks = marks;
    in.sourceBitmap = src;
    in.sourceImage = src;
    in.rasterCache = cache;
    AnnotationPainter(in).paint(painter, QSizeF(frame.size()) / transform.m11());
    return frame;
  }
};

TEST(MarkRasterCache, CachedPaintIsPixelIdenticalToAFreshOne) {
  ensureApplication();
  for (const QTransform& t : {QTransform(), QTransform::fromScale(1.5, 1.5) * QTransform::fromTranslate(0.5, 3)}) {
    MarkRasterCache cache;
    Canvas plain{.transform = t};
    Canvas cached{.transform = t, .cache = &cache};
    const QImage expected = plain.paint(scene());
    EXPECT_EQ(cached.paint(scene()), expected);
    EXPECT_EQ(cache.lastPaintStats().rendered, 10);
    EXPECT_EQ(cache.lastPaintStats().reused, 1);
    EXPECT_EQ(cached.paint(scene()), expected);  // a new list of equal marks: all reused
    EXPECT_EQ(cache.lastPaintStats().reused, 11);
    EXPECT_EQ(cache.lastPaintStats().rendered, 0);
  }
}

TEST(MarkRasterCache, OnlyWhatChangedIsDrawnAgain) {
  ensureApplication();
  MarkRasterCache cache;
  Canvas plain;
  Canvas cached{.cache = &cache};
  cached.paint(scene());

  QList<Mark> moved = scene();
  moved[2] = moved[2].copyWith({.rect = QRectF(12, 72, 50, 40)});
  EXPECT_EQ(cached.paint(moved), plain.paint(moved));
  EXPECT_EQ(cache.lastPaintStats().rendered, 1);
  EXPECT_EQ(cache.lastPaintStats().reused, 10);

  QList<Mark> restyled = moved;
  restyled[0] = restyled[0].copyWith({.style = restyled[0].style.copyWith({.color = 0xFF123456})});
  EXPECT_EQ(cached.paint(restyled), plain.paint(restyled));
  EXPECT_EQ(cache.lastPaintStats().rendered, 1);

  // A new picture under the canvas: mosaics and blurs read it again, strokes do not. The solid
  // mask, opaque and changed, is drawn straight in both its passes.
  const QImage other = picture(400, 300, 99);
  EXPECT_EQ(cached.paint(restyled, &other), plain.paint(restyled, &other));
  EXPECT_EQ(cache.lastPaintStats().rendered, 7);
  EXPECT_EQ(cache.lastPaintStats().drawnStraight, 2);
  EXPECT_EQ(cache.lastPaintStats().reused, 2);

  // Removed marks leave the cache.
  cached.paint(restyled.mid(0, 2), &other);
  EXPECT_EQ(cache.entryCount(), 2);
}

// Over an opaque picture a placed mark being resized is drawn without a layer, as its draft is,
// and rastered again once it holds still; the pixels are a fresh paint's throughout.
TEST(MarkRasterCache, AMarkResizedOverAnOpaquePictureIsDrawnStraightUntilItHoldsStill) {
  ensureApplication();
  MarkRasterCache cache;
  const QImage opaque = picture(400, 300, 5).convertToFormat(QImage::Format_RGB32);
  Canvas plain{.source = opaque};
  Canvas cached{.source = opaque, .cache = &cache};
  QList<Mark> marks = {pen("p1", 10, 10, MarkLineStyle::solid),
                       effect("m1", MarkType::mask, QRectF(10.5, 70.25, 50, 40), {.mosaicPattern = MosaicPattern::pixel}),
                       effect("b1", MarkType::blur, QRectF(10, 130, 50, 40), {.blurPattern = BlurPattern::hard})};
  cached.paint(marks);
  for (const double grow : {6.5, 13.0}) {
    marks[1] = marks[1].copyWith({.rect = QRectF(10.5, 70.25, 50 + grow, 40 + grow)});
    marks[2] = marks[2].copyWith({.rect = QRectF(10, 130, 50 + grow, 40 + grow)});
    ASSERT_EQ(cached.paint(marks), plain.paint(marks)) << grow;
    EXPECT_EQ(cache.lastPaintStats().drawnStraight, 2);
    EXPECT_EQ(cache.lastPaintStats().rendered, 0);
    EXPECT_EQ(cache.lastPaintStats().reused, 1);  // the stroke
  }
  EXPECT_EQ(cached.paint(marks), plain.paint(marks));
  EXPECT_EQ(cache.lastPaintStats().rendered, 2) << "held still, the mosaic and the blur are rastered again";
  EXPECT_EQ(cache.lastPaintStats().drawnStraight, 0);
  EXPECT_EQ(cached.paint(marks), plain.paint(marks));
  EXPECT_EQ(cache.lastPaintStats().reused, 3);
}

TEST(MarkRasterCache, ANewTransformOrDraftIsNeverServedFromTheCache) {
  ensureApplication();
  MarkRasterCache cache;
  Canvas cached{.cache = &cache};
  cached.paint(scene());
  cached.transform = QTransform::fromTranslate(0.25, 0);
  Canvas plain{.transform = cached.transform};
  EXPECT_EQ(cached.paint(scene()), plain.paint(scene()));
  EXPECT_EQ(cache.lastPaintStats().rendered, 9);
  EXPECT_EQ(cache.lastPaintStats().drawnStraight, 2);  // the solid mask, twice

  QImage frame(100, 100, QImage::Format_ARGB32_Premultiplied);
  frame.fill(Qt::white);
  QPainter painter(&frame);
  AnnotationPainterInputs in;
  in.draftMark = pen(QStringLiteral("draft"), 10, 10, MarkLineStyle::solid);
  in.rasterCache = &cache;
  AnnotationPainter(in).paint(painter, frame.size());
  EXPECT_EQ(cache.lastPaintStats().rendered, 0);
  EXPECT_EQ(cache.entryCount(), 0);
}

// A placed mark dragged by its handle or moved repaints on every frame: each frame must give the
// pixels of a fresh paint although it reuses the buffer of the frame before, larger or not.
TEST(MarkRasterCache, AMarkResizedFrameByFramePaintsAsAFreshOneInOneBuffer) {
  ensureApplication();
  for (const MarkType type : {MarkType::blur, MarkType::mask}) {
    MarkRasterCache cache;
    Canvas plain;
    Canvas cached{.cache = &cache};
    const QRectF frames[] = {QRectF(20, 20, 40, 30),    QRectF(20, 20, 120, 90), QRectF(20, 20, 200, 150),
                             QRectF(20.5, 20, 60, 45.5), QRectF(150, 100, 90, 80), QRectF(20, 20, 380, 280)};
    qsizetype grownBytes = 0;
    for (int i = 0; i < int(std::size(frames)); ++i) {
      const QList<Mark> marks{effect(QStringLiteral("e"), type, frames[i], {})};
      const QImage expected = plain.paint(marks);
      EXPECT_EQ(cached.paint(marks), expected) << "frame " << i;
      EXPECT_EQ(cached.paint(marks), expected) << "frame " << i << " from the cache";
      if (i == 1) grownBytes = cache.bytes();
      // After the first growth the buffer is as large as the canvas and serves every frame.
      if (i >= 1) EXPECT_EQ(cache.bytes(), grownBytes) << "frame " << i;
    }
    EXPECT_EQ(cache.entryCount(), 1);
  }
}

TEST(MarkRasterCache, RastersBeyondTheBudgetAreDrawnButNotKept) {
  ensureApplication();
  MarkRasterCache cache(1024);
  Canvas plain;
  Canvas cached{.cache = &cache};
  EXPECT_EQ(cached.paint(scene()), plain.paint(scene()));
  EXPECT_EQ(cache.entryCount(), 0);
  EXPECT_LE(cache.bytes(), 1024);
}

}  // namespace
}  // namespace app
