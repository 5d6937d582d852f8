// The capture's hot paths on the display it runs on (run it under an Xvfb of the size to measure,
// with GLIBC_TUNABLES=glibc.malloc.mmap_threshold=<the host's> to allocate as the host does):
// the desktop grab with a fresh connection and segment per grab against the kept ones, warm, given
// back or faulted in again, the warm-up after a quiet period, and against the first grab of a
// prepared grabber, the desktop PNG written in the background, confirm of a 1920 x 1080 selection
// to the clipboard, the PNG of crops, the overlay's first full frame, and the frame time of a
// selection drag over the desktop with a full-frame blur and a mosaic mark on it, the frame time
// while a full-frame blur or mosaic mark is drawn or resized, a blur drawn with the pointer in a
// window (also closed loop, through XTest to the pixel on the server), and the dock glass's blur
// after a placement.
// faults_per_iter counts the page faults of one iteration.
#include <QApplication>
#include <QMouseEvent>
#include <QClipboard>
#include <QPainter>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QWindow>

#include <sys/resource.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/core/annotation/annotation_painter.h"
#include "app/core/annotation/blurred_source_cache.h"
#include "app/core/annotation/mark_raster_cache.h"
#include "app/core/annotation/mark_style.h"
#include "app/core/annotation/mosaic_effects.h"
#include "app/core/annotation/selection_painter.h"
#include "app/shared/widgets/annotation/annotation_text_editor.h"
#include "app/core/capture/image_file_job.h"
#include "app/core/capture/png_encoder.h"
#include "app/core/capture/screen_capture_service.h"
#include "app/features/capture/selection_layer.h"
#include "app/shared/widgets/glass_backdrop.h"
#include "app/shared/widgets/soft_shadow.h"
#include "platform/plugins/clipboard/clipboard.h"
#include "platform/system/desktop_grab.h"

namespace {

using namespace app;

long minorFaults() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Page faults per iteration from here on, reported when the bench ends.
class FaultCounter {
 public:
  explicit FaultCounter(benchmark::State& state) : state_(state), start_(minorFaults()) {}
  ~FaultCounter() {
    state_.counters["faults_per_iter"] = double(minorFaults() - start_) / std::max<benchmark::IterationCount>(1, state_.iterations());
  }

 private:
  benchmark::State& state_;
  long start_;
};

// A photo's worst case for the encoder: smooth shading with a little noise in every pixel.
QImage photoLike(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  quint32 seed = 7;
  for (int y = 0; y < size.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int noise = int(seed >> 28) - 8;
      row[x] = qRgb(std::clamp(120 + int(100 * std::sin(x / 97.0)) + noise, 0, 255),
                    std::clamp(110 + int(90 * std::cos(y / 61.0)) + noise, 0, 255),
                    std::clamp(90 + (x + y) % 80 + noise, 0, 255));
    }
  }
  return image;
}

QImage desktop() {
  static QImage image = [] {
    const common::Expected<QImage> shot = platform::system::DesktopGrabber().grab();
    QImage grabbed = shot ? *shot : QImage();
    // Busy content: the encoder's and the effects' worst case is a desktop full of detail.
    QPainter p(&grabbed);
    for (int y = 0; y < grabbed.height(); y += 24)
      for (int x = 0; x < grabbed.width(); x += 24) p.fillRect(x, y, 24, 24, QColor::fromHsv((x * 3 + y) % 360, 120, 200));
    p.setPen(Qt::black);
    for (int y = 12; y < grabbed.height(); y += 18) p.drawText(8, y, QStringLiteral("Tolvane 截图 benchmark 0123456789 abcdefghijklmnopqrstuvwxyz ").repeated(30));
    return grabbed;
  }();
  return image;
}

void BM_GrabFreshConnectionAndSegment(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::system::DesktopGrab::grab());
  }
}
BENCHMARK(BM_GrabFreshConnectionAndSegment)->Unit(benchmark::kMillisecond)->Iterations(10);

// Kept connection and segment; between grabs the memory stays warm (0), is given back as after a
// quiet period (1), or is given back and faulted in again off the timed path (2), as the start of
// a capture does while the windows in the way are hidden.
void BM_GrabKeptConnectionAndSegment(benchmark::State& state) {
  platform::system::DesktopGrabber grabber;
  (void)grabber.grab();  // the first grab creates what the others reuse
  FaultCounter faults(state);
  for (auto _ : state) {
    if (state.range(0) > 0) {
      state.PauseTiming();
      grabber.releasePages();
      if (state.range(0) == 2) (void)grabber.warm();
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(grabber.grab());
  }
}
BENCHMARK(BM_GrabKeptConnectionAndSegment)->ArgName("released_warmed")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(20);

// What the start of the first capture after a quiet period does while the windows in the way are
// hidden: fault in again what the quiet period gave back.
void BM_WarmAfterRelease(benchmark::State& state) {
  platform::system::DesktopGrabber grabber;
  (void)grabber.grab();
  FaultCounter faults(state);
  for (auto _ : state) {
    state.PauseTiming();
    grabber.releasePages();
    state.ResumeTiming();
    benchmark::DoNotOptimize(grabber.warm());
  }
}
BENCHMARK(BM_WarmAfterRelease)->Unit(benchmark::kMillisecond)->Iterations(20);

// The first grab of a capture after start: the grabber was prepared when the service was made.
void BM_FirstGrabOfPreparedGrabber(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    platform::system::DesktopGrabber grabber;
    (void)grabber.prepare();
    state.ResumeTiming();
    benchmark::DoNotOptimize(grabber.grab());
  }
}
BENCHMARK(BM_FirstGrabOfPreparedGrabber)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_DesktopPngInBackground(benchmark::State& state) {
  const QImage image = desktop();
  for (auto _ : state) benchmark::DoNotOptimize(ScreenCaptureService::encodeDesktopPixels(image));
}
BENCHMARK(BM_DesktopPngInBackground)->Unit(benchmark::kMillisecond)->Iterations(5);

// Enter on a 1920 x 1080 selection (of the desktop, or of a photo) up to the clipboard holding it:
// the cut and the image offered at once with its PNG encoded behind it ("offer", as the capture
// does), the cut, PNG and write given the pixels, or the same write that decodes the PNG again.
void BM_ConfirmSelection1920x1080ToClipboard(benchmark::State& state) {
  const int mode = int(state.range(0));  // 0 offer, 1 encode first, 2 encode and decode
  const QImage image = state.range(1) == 1 ? photoLike(QSize(1920, 1080)) : desktop();
  platform::Clipboard clipboard;
  qsizetype bytes = 0;
  for (auto _ : state) {
    const QImage crop = image.copy(0, 0, std::min(1920, image.width()), std::min(1080, image.height()));
    if (mode == 0) {
      QFuture<QByteArray> png = encodePngInBackground(crop);
      clipboard.offerPng(crop, png);
      state.PauseTiming();
      bytes = png.result().size();
      state.ResumeTiming();
      continue;
    }
    const QByteArray png = encodePngFast(crop);
    bytes = png.size();
    benchmark::DoNotOptimize(mode == 2 ? clipboard.setPng(png) : clipboard.setPng(png, crop));
  }
  state.counters["png_MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_ConfirmSelection1920x1080ToClipboard)
    ->ArgNames({"mode", "photo"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The PNG of a crop of the desktop or of a photo, as the clipboard's first reader and the files
// wait for it: 1920 x 1080, and 2880 x 1620 (three quarters of a 4K desktop each way).
void BM_CropPng(benchmark::State& state) {
  const QSize size = state.range(1) == 1 ? QSize(2880, 1620) : QSize(1920, 1080);
  const QImage image = state.range(0) == 1 ? photoLike(size) : desktop().copy(QRect(QPoint(0, 0), size));
  qsizetype bytes = 0;
  for (auto _ : state) bytes = encodePngFast(image).size();
  state.counters["png_MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_CropPng)->ArgNames({"photo", "large"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(10);

// The overlay's layers as the page draws them: the frozen desktop in the exposed part, then the
// selection layer (marks, dimming, frame, size label) as a child.
class BenchPage : public QWidget {
 public:
  explicit BenchPage(QImage image) : image_(std::move(image)) {
    layer = new SelectionLayer(this);
    layer->installEventFilter(this);
  }
  SelectionLayer* layer;
  int paints = 0;       // of the page
  int layerPaints = 0;  // of the selection layer over it

 protected:
  void resizeEvent(QResizeEvent*) override { layer->setGeometry(rect()); }
  void paintEvent(QPaintEvent* event) override {
    QPainter(this).drawImage(event->rect(), image_, event->rect());
    ++paints;
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == layer && event->type() == QEvent::Paint) ++layerPaints;
    return QWidget::eventFilter(watched, event);
  }

 private:
  QImage image_;
};

// Shown at the desktop's size and on the screen, so its frames reach the window system.
void showExposed(BenchPage& page) {
  // Frameless at the origin, as the overlay covers the desktop: every point of it is on the screen.
  page.setWindowFlag(Qt::FramelessWindowHint);
  page.setGeometry(QRect(QPoint(0, 0), desktop().size()));
  page.show();
  QElapsedTimer exposure;
  exposure.start();
  while (!(page.windowHandle() && page.windowHandle()->isExposed()) && exposure.elapsed() < 5000)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Until the layer has painted once more than `painted` times: the window system may hand out
// the update a moment later.
void untilLayerPainted(const BenchPage& page, int painted) {
  QElapsedTimer frame;
  frame.start();
  while (page.layerPaints == painted && frame.elapsed() < 200) QApplication::processEvents(QEventLoop::AllEvents, 1);
}

SelectionLayerInputs inputsOver(const QImage& image) {
  SelectionLayerInputs in;
  in.sourceImage = image;
  in.sourceBitmap = image;
  return in;
}

void BM_OverlayFirstFullFrame(benchmark::State& state) {
  const QImage image = desktop();
  QImage target(image.size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter p(&target);
    p.drawImage(0, 0, image);
    SelectionPainter(std::nullopt, CaptureSelectionStyle{}, false, 0xFF60A5FA).paint(p, QSizeF(image.size()));
  }
}
BENCHMARK(BM_OverlayFirstFullFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

Mark fullFrameMark(const char* id, MarkType type, QSizeF size) {
  Mark m;
  m.id = QString::fromLatin1(id);
  m.type = type;
  m.rect = QRectF(QPointF(0, 0), size);
  m.style = defaultMarkStyle(type);
  return m;
}

// One frame of a selection drag: the layer is handed the moved selection and repaints what it
// touched, over a desktop carrying a full-frame blur and a full-frame mosaic (cached rasters);
// the reference ("full") repaints the whole page per frame. Each frame is painted before the next
// (paints_per_frame says so).
void BM_SelectionDragFrameOverPixelMarks(benchmark::State& state) {
  const bool full = state.range(0) == 1;
  const QImage image = desktop();
  BenchPage page(image);
  showExposed(page);
  SelectionLayerInputs in = inputsOver(image);
  in.marks = {fullFrameMark("blur", MarkType::blur, QSizeF(image.size())),
              fullFrameMark("mosaic", MarkType::mask, QSizeF(image.size()) / 2)};
  in.selection = QRectF(200, 200, 900, 600);
  page.layer->setInputs(in);
  page.repaint();  // the first paint fills the raster cache
  const int before = page.layerPaints;
  int step = 1;  // every frame moves the selection
  FaultCounter faults(state);
  for (auto _ : state) {
    in.selection = QRectF(200 + (step % 400) * 3, 200 + (step % 200) * 2, 900, 600);
    ++step;
    const int painted = page.layerPaints;
    page.layer->setInputs(in);
    if (full) page.update();
    untilLayerPainted(page, painted);
  }
  const double perFrame = double(page.layerPaints - before) / std::max(1, step - 1);
  if (perFrame < 1) state.SkipWithError("frames were not painted: the window is not exposed");
  state.counters["paints_per_frame"] = perFrame;
  state.counters["rasters_reused_last_paint"] = page.layer->rasterCache().lastPaintStats().reused;
}
BENCHMARK(BM_SelectionDragFrameOverPixelMarks)->ArgName("full")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(60);

// One frame of drawing (the draft) or resizing (a placed mark) a blur or mosaic mark that grows to
// the full desktop, painted as the selection layer paints it, with its caches.
void BM_PixelMarkDrawOrResizeFrame(benchmark::State& state) {
  const QImage image = desktop();
  const MarkType type = state.range(0) == 0 ? MarkType::blur : MarkType::mask;
  const bool drawing = state.range(1) == 0;
  QImage target(image.size(), QImage::Format_ARGB32_Premultiplied);
  MarkRasterCache rasters;
  BlurredSourceCache blurred;
  MosaicTileCache tiles;
  AnnotationPainterInputs in;
  in.sourceBitmap = image;
  in.sourceImage = image;
  in.rasterCache = &rasters;
  in.blurredSources = &blurred;
  in.mosaicTiles = &tiles;
  int step = 0;
  const auto frame = [&] {
    // From three quarters of the desktop to all of it, one pointer move per frame.
    const double f = 0.75 + 0.25 * (step++ % 20) / 19.0;
    const Mark mark = fullFrameMark("pixels", type, QSizeF(image.width() * f, image.height() * f));
    if (drawing) in.draftMark = mark;
    else in.marks = {mark};
    QPainter p(&target);
    p.drawImage(0, 0, image);
    AnnotationPainter(in).paint(p, QSizeF(image.size()));
  };
  frame();  // the caches' first fill is the start of a drag, not each of its frames
  FaultCounter faults(state);
  for (auto _ : state) frame();
}
BENCHMARK(BM_PixelMarkDrawOrResizeFrame)
    ->ArgNames({"mosaic", "resize"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// A second connection to the display that moves the real pointer (XTest) and reads the server's
// pixels: a frame counts once it is on the screen, as a user sees it.
class ScreenWatcher {
 public:
  ScreenWatcher() : c_(xcb_connect(nullptr, nullptr)) { root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root; }
  ~ScreenWatcher() { xcb_disconnect(c_); }
  bool ok() const { return !xcb_connection_has_error(c_); }
  void fake(std::uint8_t type, std::uint8_t detail, int x, int y) {
    xcb_test_fake_input(c_, type, detail, XCB_CURRENT_TIME, root_, std::int16_t(x), std::int16_t(y), 0);
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  }
  std::uint32_t pixel(int x, int y) {
    auto* r = xcb_get_image_reply(c_, xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, x, y, 1, 1, ~0u), nullptr);
    std::uint32_t value = 0;
    if (r && xcb_get_image_data_length(r) >= 4) std::memcpy(&value, xcb_get_image_data(r), 4);
    std::free(r);
    return value & 0xffffffu;
  }

 private:
  xcb_connection_t* c_;
  xcb_window_t root_ = 0;
};

// A blur drawn with the pointer in the overlay's layer, in a window: from three quarters of the
// desktop to all of it and back, one pointer move per frame. "closed_loop" moves the real pointer
// through the X server and waits until a point the step changes shows on the screen; otherwise
// the move is handed to the layer and each frame painted before the next.
void BM_BlurDraftPointerDragFrame(benchmark::State& state) {
  const bool closedLoop = state.range(0) == 1;
  const QImage image = desktop();
  BenchPage page(image);
  showExposed(page);
  SelectionLayerInputs in = inputsOver(image);
  in.selection = QRectF(QPointF(0, 0), QSizeF(image.size()));
  in.activeTool = QStringLiteral("blur");
  in.currentStyle = defaultMarkStyle(MarkType::blur);
  page.layer->setInputs(in);
  page.repaint();
  const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, page.layer->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(page.layer, &event);
  };
  ScreenWatcher screen;
  const QPoint origin = page.layer->mapToGlobal(QPoint(0, 0));
  const auto point = [&](int k) {  // the pointer of step k (0..19) in the layer
    const double f = 0.75 + 0.25 * k / 19.0;
    return QPoint(int(image.width() * f) - 1, int(image.height() * f) - 1);
  };
  if (closedLoop) {
    screen.fake(XCB_MOTION_NOTIFY, 0, origin.x() + 1, origin.y() + 1);
    screen.fake(XCB_BUTTON_PRESS, 1, 0, 0);
  } else {
    send(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton);
  }
  // The first frame of the drag, untimed: every step below starts from the one before it.
  if (closedLoop) screen.fake(XCB_MOTION_NOTIFY, 0, origin.x() + point(1).x(), origin.y() + point(1).y());
  else send(QEvent::MouseMove, QPointF(point(1)), Qt::LeftButton);
  untilLayerPainted(page, page.layerPaints);
  int step = 0, missed = 0;
  const int before = page.layerPaints;
  FaultCounter faults(state);
  for (auto _ : state) {
    // Up and down again without a repeated point: a move that changes nothing paints nothing.
    const int phase = step++ % 38;
    const int k = phase < 19 ? phase : 38 - phase, last = phase == 0 ? 1 : phase <= 19 ? k - 1 : k + 1;
    const QPoint to = point(k), from = point(last);
    if (!closedLoop) {
      const int painted = page.layerPaints;
      send(QEvent::MouseMove, QPointF(to), Qt::LeftButton);
      untilLayerPainted(page, painted);
      continue;
    }
    // A point on the diagonal between the old and the new corner changes with this step.
    const QPoint watched = origin + (from + to) / 2;
    const std::uint32_t was = screen.pixel(watched.x(), watched.y());
    screen.fake(XCB_MOTION_NOTIFY, 0, origin.x() + to.x(), origin.y() + to.y());
    QElapsedTimer frame;
    frame.start();
    bool changed = false;
    while (!changed && frame.elapsed() < 500) {
      QApplication::processEvents(QEventLoop::AllEvents, 1);
      changed = screen.pixel(watched.x(), watched.y()) != was;
    }
    missed += changed ? 0 : 1;
  }
  if (closedLoop) screen.fake(XCB_BUTTON_RELEASE, 1, 0, 0);
  else send(QEvent::MouseButtonRelease, QPointF(image.width() - 1, image.height() - 1), Qt::NoButton);
  state.counters["missed_frames"] = missed;
  if (page.layerPaints - before < step) state.SkipWithError("frames were not painted: the window is not exposed");
}
BENCHMARK(BM_BlurDraftPointerDragFrame)->ArgName("closed_loop")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(60);

// The glass of the dock (1040 x 86) after a placement: what lies behind it (the desktop and the
// selection layer) drawn and blurred with sigma 16 at a quarter of the size, as the overlay does,
// against the same at full size.
void BM_DockGlassBackdropPerPlacement(benchmark::State& state) {
  const bool quarter = state.range(0) == 1;
  const QImage image = desktop();
  BenchPage page(image);
  page.resize(image.size());
  SelectionLayerInputs in = inputsOver(image);
  in.selection = QRectF(200, 200, 900, 400);
  page.layer->setInputs(in);
  auto paintBehind = [&](QPainter& p, const QRect& area) {
    p.drawImage(QRectF(area), image, QRectF(area));
    page.layer->render(&p, area.topLeft(), QRegion(area), QWidget::DrawChildren);
  };
  GlassBackdrop backdrop(&page, paintBehind);
  backdrop.setReady(true);
  auto* panel = new QWidget(&page);
  panel->setGeometry(200, 624, 1040, 86);
  page.show();
  QApplication::processEvents();
  for (auto _ : state) {
    if (quarter) {
      benchmark::DoNotOptimize(backdrop.behind(panel, 16));
    } else {
      const QRect area = panel->geometry().adjusted(-48, -48, 48, 48);
      QImage full(area.size(), QImage::Format_ARGB32_Premultiplied);
      {
        QPainter p(&full);
        p.translate(-area.topLeft());
        paintBehind(p, area);
      }
      blurImage(full, 16);
      benchmark::DoNotOptimize(full);
    }
  }
}
BENCHMARK(BM_DockGlassBackdropPerPlacement)->ArgName("quarter")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
