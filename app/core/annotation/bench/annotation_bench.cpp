// One paint of a 3840 x 2160 canvas with 200 marks: fully without a raster cache, with a warm
// cache after the mark list was rebuilt (same marks, new list), with one stroke moved per frame,
// and when nothing changed (the caller keeps its last frame and shouldRepaint says no); and one
// frame of a blur or mosaic mark over the whole canvas while it is drawn, with the caches the
// overlay keeps against none.
#include "app/core/annotation/annotation_painter.h"
#include "app/core/annotation/freehand_stroke_geometry.h"
#include "app/core/annotation/blurred_source_cache.h"
#include "app/core/annotation/mark_raster_cache.h"
#include "app/core/annotation/mosaic_effects.h"


#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace app;

QList<Mark> benchMarks() {
  QList<Mark> marks;
  for (int i = 0; i < 200; ++i) {
    const double x = 40 + (i % 20) * 185, y = 40 + (i / 20) * 205;
    const QRectF rect(x, y, 160, 120);
    Mark m{QStringLiteral("mark-%1").arg(i), MarkType::rect, rect, defaultMarkStyle(MarkType::rect), {}, {}, {}, {}};
    if (i % 4 == 0) {
      m.type = MarkType::pen;
      m.style = defaultMarkStyle(MarkType::pen);
      for (int s = 0; s < 2000; ++s) {
        const double t = s / 2000.0;
        m.strokePoints.append({QPointF(x + 160 * t, y + 60 + 50 * std::sin(t * 25)), std::nullopt});
      }
    } else if (i % 10 == 1) {
      m.type = MarkType::mask;
      m.style = defaultMarkStyle(MarkType::mask);
    } else if (i % 10 == 3) {
      m.type = MarkType::blur;
      m.style = defaultMarkStyle(MarkType::blur);
    } else if (i % 10 == 5) {
      m.type = MarkType::arrow;
      m.style = defaultMarkStyle(MarkType::arrow);
    }
    marks.append(m);
  }
  return marks;
}

struct Scene {
  QImage base{3840, 2160, QImage::Format_ARGB32_Premultiplied};
  QImage bitmap;
  AnnotationPainterInputs inputs;
  Scene() {
    for (int y = 0; y < base.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(base.scanLine(y));
      for (int x = 0; x < base.width(); ++x) row[x] = qRgb(x % 256, y % 256, (x + y) % 256);
    }
    bitmap = base.convertToFormat(QImage::Format_ARGB32);
    inputs.marks = benchMarks();
    inputs.sourceBitmap = bitmap;
    inputs.sourceImage = base;
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

void BM_FullRepaint(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) {
    QImage frame = s.base;
    frame.detach();
    QPainter painter(&frame);
    AnnotationPainter(s.inputs).paint(painter, frame.size());
  }
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

// The canvas's own back buffer: the picture is drawn first, then the marks.
void paintFrame(QImage& frame, const AnnotationPainterInputs& inputs) {
  QPainter painter(&frame);
  painter.drawImage(0, 0, scene().base);
  AnnotationPainter(inputs).paint(painter, frame.size());
}

void BM_FullRepaintIntoFrame(benchmark::State& state) {
  Scene& s = scene();
  QImage frame(s.base.size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) paintFrame(frame, s.inputs);
}
BENCHMARK(BM_FullRepaintIntoFrame)->Unit(benchmark::kMillisecond);
// The full repaint of only the marks of one MarkType (the argument): where the time goes.
void BM_OneKind(benchmark::State& state) {
  Scene& s = scene();
  QImage frame(s.base.size(), QImage::Format_ARGB32_Premultiplied);
  AnnotationPainterInputs in = s.inputs;
  in.marks.clear();
  for (const Mark& m : s.inputs.marks) {
    if (int(m.type) == state.range(0)) in.marks.append(m);
  }
  for (auto _ : state) paintFrame(frame, in);
}
BENCHMARK(BM_OneKind)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);

// A frame of the scene painted once through a raster cache, which the next paints may reuse.
struct CachedFrame {
  explicit CachedFrame(const Scene& s) : frame(s.base.size(), QImage::Format_ARGB32_Premultiplied), inputs(s.inputs) {
    inputs.rasterCache = &cache;
    paintFrame(frame, inputs);
  }
  CachedFrame(const CachedFrame&) = delete;
  CachedFrame& operator=(const CachedFrame&) = delete;

  QImage frame;
  MarkRasterCache cache;
  AnnotationPainterInputs inputs;
};

void BM_FullRepaintCached(benchmark::State& state) {
  Scene& s = scene();
  CachedFrame cached(s);
  auto& [frame, cache, inputs] = cached;
  for (auto _ : state) {
    inputs.marks = QList<Mark>(s.inputs.marks.begin(), s.inputs.marks.end());  // a new list, equal marks
    paintFrame(frame, inputs);
  }
  state.counters["reused"] = cache.lastPaintStats().reused;
  state.counters["cacheMB"] = double(cache.bytes()) / (1024 * 1024);
}
BENCHMARK(BM_FullRepaintCached)->Unit(benchmark::kMillisecond);

void BM_OneStrokeMoved(benchmark::State& state) {
  Scene& s = scene();
  CachedFrame cached(s);
  auto& [frame, cache, inputs] = cached;
  int step = 0;
  for (auto _ : state) {
    QList<Mark> marks = s.inputs.marks;
    const Mark& pen = marks[0];
    const QRectF from = FreehandStrokeGeometry::bounds(pen.strokePoints, 0.0);
    const QRectF to = from.translated(++step % 7, 0);
    marks[0] = pen.copyWith({.strokePoints = FreehandStrokeGeometry::transform(pen.strokePoints, from, to)});
    inputs.marks = marks;
    paintFrame(frame, inputs);
  }
  state.counters["rendered"] = cache.lastPaintStats().rendered;
}
BENCHMARK(BM_OneStrokeMoved)->Unit(benchmark::kMillisecond);

void BM_UnchangedFrame(benchmark::State& state) {
  Scene& s = scene();
  QImage cached = s.base;
  {
    QPainter painter(&cached);
    AnnotationPainter(s.inputs).paint(painter, cached.size());
  }
  const AnnotationPainter previous(s.inputs);
  QImage screen(3840, 2160, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    const AnnotationPainter next(s.inputs);
    if (next.shouldRepaint(previous)) state.SkipWithError("unchanged marks asked for a repaint");
    QPainter painter(&screen);
    painter.drawImage(0, 0, cached);
  }
}
BENCHMARK(BM_UnchangedFrame)->Unit(benchmark::kMillisecond);

// One pointer move of drawing a blur or mosaic mark that grows from three quarters of the canvas
// to all of it: the picture and the draft each frame, with the overlay's caches or without.
void BM_FullFramePixelMarkDraft(benchmark::State& state) {
  Scene& s = scene();
  const MarkType type = state.range(0) == 1 ? MarkType::mask : MarkType::blur;
  const bool cached = state.range(1) == 1;
  QImage frame(s.base.size(), QImage::Format_ARGB32_Premultiplied);
  BlurredSourceCache blurred;
  MosaicTileCache tiles;
  AnnotationPainterInputs in;
  // The overlay's marks read the desktop grab itself, which has no alpha channel.
  static const QImage desktop = s.bitmap.convertToFormat(QImage::Format_RGB32);
  in.sourceBitmap = desktop;
  in.sourceImage = s.base;
  if (cached) {
    in.blurredSources = &blurred;
    in.mosaicTiles = &tiles;
  }
  int step = 0;
  for (auto _ : state) {
    const double f = 0.75 + 0.25 * (step++ % 20) / 19.0;
    Mark m{QStringLiteral("draft"), type, QRectF(0, 0, s.base.width() * f, s.base.height() * f), defaultMarkStyle(type),
           {}, {}, {}, {}};
    in.draftMark = m;
    paintFrame(frame, in);
  }
}
BENCHMARK(BM_FullFramePixelMarkDraft)
    ->ArgNames({"mosaic", "cached"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
