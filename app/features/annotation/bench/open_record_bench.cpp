// Opening a history record in the editor, as the main window and the editor's window do it in
// turn: the launcher over a real history database, the transfer's copy between the engines, the
// editor taking it, and the canvas's first paint of the picture with its marks. Reported: the
// longest time the GUI thread went without turning its event loop (gui_hold_*), over the
// iterations, and the whole open (the benchmark's time).
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>

#include "app/core/annotation/mark_codec.h"
#include "app/core/annotation/sticky_template_image_cache.h"
#include "app/core/capture/png_encoder.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/core/history/history_service.h"
#include "app/features/annotation/annotation_editor_controller.h"
#include "app/features/annotation/annotation_editor_render.h"
#include "app/features/annotation/shared_annotation_canvas.h"
#include "app/features/history/history_record_launcher.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

using common::Json;

constexpr QSize kPicture(1920, 1080);

QApplication& application() {
  static int argc = 1;
  static char name[] = "open_record_bench";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* instance = new QApplication(argc, argv);
  return *instance;
}

struct Store {
  QTemporaryDir dir;
  std::unique_ptr<HistoryService> service;
  QImage picture;
};

Store& store() {
  static std::unique_ptr<Store> built;
  if (built) return *built;
  application();
  built = std::make_unique<Store>();
  HistoryServiceConfig config;
  config.historyDirectory = built->dir.filePath("history");
  built->service = std::make_unique<HistoryService>(std::move(config));
  common::waitForTask(built->service->initialize(std::nullopt));
  built->picture = QImage(kPicture, QImage::Format_ARGB32);
  for (int y = 0; y < kPicture.height(); ++y)
    for (int x = 0; x < kPicture.width(); ++x) built->picture.setPixel(x, y, qRgb(x % 256, y % 256, (x ^ y) % 256));
  return *built;
}

Mark markAt(int i, MarkType type) {
  Mark m;
  m.id = QStringLiteral("m%1").arg(i);
  m.type = type;
  m.rect = QRectF((i * 37) % (kPicture.width() - 80), (i * 53) % (kPicture.height() - 60), 80, 60);
  m.style = defaultMarkStyle(type);
  return m;
}

// A capture record with these marks beside an empty session.
QString archive(const QList<Mark>& marks) {
  Store& s = store();
  Json list = Json::array();
  for (const Mark& m : marks) list.push_back(overlayMarkToJson(m));
  HistoryArchiveInput input;
  input.draft.fields.kind = HistoryRecordKind::capture;
  input.draft.fields.title = QStringLiteral("bench");
  input.draft.fields.width = kPicture.width();
  input.draft.fields.height = kPicture.height();
  input.draft.fields.annotationsJson = QString::fromStdString(common::writeJson(list));
  input.draft.fields.moduleStateJson = QStringLiteral("{}");
  input.originalBytes = encodePngFast(s.picture);
  input.renderedBytes = encodePngFast(s.picture);
  input.operationKind = QStringLiteral("archive");
  return common::waitForTask(s.service->archive(input)).id;
}

// The longest gap between two turns of the GUI thread's event loop while it runs.
class HoldMeter {
 public:
  HoldMeter() {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      worst_ = std::max(worst_, now - last_);
      last_ = now;
    });
  }
  void start() {
    worst_ = 0;
    clock_.start();
    last_ = 0;
    timer_.start();
  }
  double stopMs() {
    timer_.stop();
    worst_ = std::max(worst_, clock_.nsecsElapsed() - last_);
    return worst_ / 1e6;
  }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 worst_ = 0;
};

QCoro::Task<qsizetype> open(QString recordId, AnnotationEditorController& editor, SharedAnnotationCanvas& canvas,
                            StickyTemplateImageCache& stickies) {
  HistoryRecordLauncher launcher(*store().service);
  const ToolTransfer built = co_await launcher.buildTransfer(recordId);
  // The hop to the editor's window: encoded by one engine, decoded by the other.
  const std::optional<ToolTransfer> transfer = toolTransferFromJson(toJson(built));
  AnnotationHistorySave nothing = [](AnnotationHistoryEntry) -> QCoro::Task<std::optional<HistoryToolContext>> {
    co_return std::nullopt;
  };
  co_await editor.preserveAndAcceptTransfer(*transfer, nothing);
  const AnnotationEditorState& state = editor.state();
  SharedAnnotationCanvasInputs inputs;
  inputs.marks = state.marks();
  inputs.imagePath = state.input->path;
  inputs.imageSize = QSizeF(double(*state.input->width), double(*state.input->height));
  inputs.stickyImages = &stickies;
  canvas.setInputs(inputs);
  while (!canvas.hasSourceImage()) co_await QCoro::sleepFor(std::chrono::milliseconds(1));
  canvas.repaint();
  co_return state.marks().size();
}

void openRecord(benchmark::State& bench, const QList<Mark>& marks) {
  const QString id = archive(marks);
  StickyTemplateImageCache stickies{QString()};
  std::vector<double> holds;
  qsizetype editable = 0;
  for (auto _ : bench) {
    AnnotationEditorController editor(nullptr, false);
    SharedAnnotationCanvas canvas;
    canvas.resize(1100, 640);
    canvas.show();
    HoldMeter meter;
    meter.start();
    editable = common::waitForTask(open(id, editor, canvas, stickies));
    holds.push_back(meter.stopMs());
  }
  std::sort(holds.begin(), holds.end());
  bench.counters["gui_hold_min_ms"] = holds.front();
  bench.counters["gui_hold_median_ms"] = holds[holds.size() / 2];
  bench.counters["gui_hold_max_ms"] = holds.back();
  bench.counters["editable_marks"] = double(editable);
}

QList<Mark> blurs(int count) {
  QList<Mark> marks;
  for (int i = 0; i < count; ++i) marks.append(markAt(i, i % 2 ? MarkType::blur : MarkType::mask));
  return marks;
}

QList<Mark> note(qsizetype length) {
  Mark text = markAt(0, MarkType::text);
  text.rect = QRectF(100, 100, 600, 400);
  QString body;
  body.reserve(length);
  while (body.size() < length) body += QStringLiteral("标注文字 annotation text ");
  text.text = body.left(length);
  return {text};
}

void BM_Open10kMarks(benchmark::State& s) { openRecord(s, blurs(10'000)); }
void BM_OpenMarksAtTheBound(benchmark::State& s) { openRecord(s, blurs(int(StoredMarkBounds::kMarks))); }
void BM_Open1MBTextMark(benchmark::State& s) { openRecord(s, note(1024 * 1024)); }
void BM_OpenTextAtTheBound(benchmark::State& s) { openRecord(s, note(StoredMarkBounds::kTextPerMark)); }

BENCHMARK(BM_Open10kMarks)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_OpenMarksAtTheBound)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Open1MBTextMark)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_OpenTextAtTheBound)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace app

BENCHMARK_MAIN();
