// End-to-end OCR on the real small model, through the worker route and the host's ONNX Runtime
// route: a rendered 1920 x 1080 desktop, the quality set and the reading-order screen set, per
// screenshot and with the diagnostic split by stage; the window and code sets of the tests too. Modes:
//   ocr_bench [benchmark flags]        the benchmarks
//   ocr_bench --write-set DIR          writes the quality set (PNG files and truth.json)
//   ocr_bench --write-sparse-set DIR   the same set, each scene on an empty 1920 x 1080 screen
//   ocr_bench --recognize-set DIR      recognises it into DIR/predictions.json (score.py scores it)
//   ocr_bench --desktop-lines FILE     writes the desktop's lines (text, box, rotation) from the worker
//   ocr_bench --texts FILE             writes the worker route's text of every image (JSON by name), to
//                                      tell whether a change alters what is read
//   ocr_bench --diagnostic PNG         prints the worker route's diagnostic reply for one image (a file,
//                                      or a set image by name, as in screen-set-code-light, or
//                                      desktop)
// The models run on BENCH_CPU_THREADS threads (4 by default) whatever CPUs the bench is pinned to:
// the app's default, half the processors it may use, would halve them under taskset.
#include <algorithm>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <benchmark/benchmark.h>

#include "app/core/models/registry/model_file_verifier.h"
#include "app/core/models/registry/model_registry.h"
#include "app/core/ocr/local/ocr_inference_service.h"
#include "app/core/ocr/local/ocr_recognize_message.h"
#include "app/core/ocr/local/ocr_screen_set.h"
#include "app/core/ocr/local/ocr_test_support.h"
#include "common/json_fields.h"
#include "common/wait_for_task.h"
#include "host/inference/inference_host.h"
#include "ocr_scenes.h"

namespace {

using app::OcrInferenceService;
using common::Json;

struct Route {
  std::unique_ptr<app::OcrInferenceService> service;
};

struct World {
  QTemporaryDir models;
  QTemporaryDir files;
  app::ModelRegistryCaches caches;
  app::ModelFileVerifier verifier;
  app::ModelRegistry registry{models.path(), caches, verifier};
  app::ModelInstallTables tables;
  app::ModelDownloadManager downloads{tables, verifier};
  // Host route: the host's inference service on the other side of a messenger pair.
  platform::BinaryMessenger appSide;
  platform::BinaryMessenger hostSide;
  app::InferenceResourceCoordinator hostCoordinator;
  host::InferenceHost inferenceHost{[] { return true; }, 8};
  std::unique_ptr<app::NativeInferenceBridge> hostBridge;
  std::unique_ptr<app::testing::OcrWorkerEnvironment> worker;
  std::unique_ptr<OcrInferenceService> onWorker;
  std::unique_ptr<OcrInferenceService> onHost;
  QString desktop;
  std::vector<QString> qualitySet;  // one PNG per scene of the quality set
  std::vector<QString> screenSet;   // one PNG per screen of the reading-order set
  std::vector<QString> windowSet;   // whole windows: title bar, sidebar, page, status bar
  std::vector<QString> codeSet;     // code, JSON and terminals
};

World* world = nullptr;

qint64 benchThreads() {
  bool ok = false;
  const int threads = qEnvironmentVariableIntValue("BENCH_CPU_THREADS", &ok);
  return ok && threads >= 1 && threads <= 8 ? threads : 4;
}

void runOnBenchThreads(OcrInferenceService& service, app::NativeInferenceBridge& bridge) {
  service.setRunnerFactory([&bridge](const QString& folder, const app::OcrBackendDecision& decision) {
    auto runner = std::make_shared<app::NativeTensorRunner>(bridge, folder, decision, benchThreads());
    return app::OcrRunnerHandle{runner, [runner] { return runner->dispose(); }};
  });
}

// The build's own folders where the environment names none.
void defaultToThisBuild() {
  const std::pair<const char*, const char*> defaults[] = {{"TOLVANE_DEPS_DIR", OCR_BENCH_DEPS_DIR},
                                                         {"TOLVANE_BIN_DIR", OCR_BENCH_BIN_DIR},
                                                         {"TOLVANE_TEST_LAUNCHER", OCR_BENCH_LAUNCHER}};
  for (const auto& [name, value] : defaults)
    if (qEnvironmentVariableIsEmpty(name)) qputenv(name, value);
}

// A failed set-up reply, with the route it came from.
bool setUpAnswered(const char* route, const Json& reply) {
  if (reply["ok"] == true) return true;
  fprintf(stderr, "%s route: %s\n", route, common::writeJson(reply).c_str());
  return false;
}

Json recognize(OcrInferenceService& service, const QString& path, bool diagnostic) {
  return common::waitForTask(app::answerOcrRecognize(service, {.imagePath = path, .diagnostic = diagnostic})).wireMap;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// A field that may be null: the host route has no worker reports, so no transport time.
double stage(const Json& timings, std::initializer_list<const char*> keys) {
  double sum = 0;
  for (const char* key : keys) sum += common::numberOf(timings, key).value_or(0.0);
  return sum;
}

void endToEnd(benchmark::State& state, OcrInferenceService& service) {
  recognize(service, world->desktop, false);  // warm: sessions loaded
  std::vector<double> times;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    const auto reply = recognize(service, world->desktop, false);
    times.push_back(timer.nsecsElapsed() / 1e6);
    if (reply["ok"] != true) state.SkipWithError(common::writeJson(reply).c_str());
  }
  state.counters["median_ms"] = median(times);
  // On a shared machine the fastest run is the one least slowed by other work.
  state.counters["min_ms"] = times.empty() ? 0 : *std::min_element(times.begin(), times.end());
}

// The diagnostic split of every image in `paths`, each once per iteration: per stage the median
// over all of their runs. Stages are wall times in the pipeline's order: the detector (input,
// model, boxes), cutting the crops, recognition (batches, inputs, model runs, decoding, and the
// classifier for unsure crops) and ordering (reading order and joining). The model counters sum
// each stage's model calls, which overlap the work around them.
void split(benchmark::State& state, OcrInferenceService& service, const std::vector<QString>& paths) {
  for (const auto& path : paths) recognize(service, path, true);  // warm: sessions loaded
  std::vector<double> decode, resolve, det, detRun, crops, rec, clsRun, recRun, ordering, total, transport, lines, batches;
  for (auto _ : state)
    for (const auto& path : paths) {
      const auto reply = recognize(service, path, true);
      if (reply["ok"] != true) state.SkipWithError(common::writeJson(reply).c_str());
      const auto& block = reply["uiDiagnostic"];
      const auto& t = block["stageTimingsMs"];
      decode.push_back(common::numberOf(block, "imageDecodeMs").value_or(0.0));
      resolve.push_back(common::numberOf(block, "modelResolveLoadMs").value_or(0.0));
      det.push_back(stage(t, {"det_preprocess_ms", "det_worker_call_ms", "det_postprocess_ms"}));
      detRun.push_back(stage(t, {"det_worker_call_ms"}));
      const double cutMs = stage(t, {"crop_cut_ms"});
      crops.push_back(cutMs);
      rec.push_back(stage(t, {"rec_pipeline_ms"}) - cutMs);
      clsRun.push_back(stage(t, {"cls_worker_call_ms"}));
      recRun.push_back(stage(t, {"rec_worker_call_ms"}));
      ordering.push_back(stage(t, {"final_postprocess_ms"}));
      total.push_back(common::numberOf(t, "pipeline_total_ms").value_or(0.0));
      // The worker's side of moving tensors: base64 decoding, tensor creation, output read-back and encoding.
      transport.push_back(common::numberOf(block, "workerTransportSerializationMs").value_or(0.0));
      lines.push_back(common::numberOf(block, "lineCount").value_or(0.0));
      batches.push_back(common::numberOf(block, "recBatchCount").value_or(0.0));
    }
  state.counters["lines"] = median(lines);
  state.counters["rec_batches"] = median(batches);
  state.counters["decode_ms"] = median(decode);
  state.counters["model_resolve_ms"] = median(resolve);
  state.counters["detection_ms"] = median(det);
  state.counters["det_model_ms"] = median(detRun);
  state.counters["crops_ms"] = median(crops);
  state.counters["recognition_ms"] = median(rec);
  state.counters["cls_model_ms"] = median(clsRun);
  state.counters["rec_model_ms"] = median(recRun);
  state.counters["ordering_ms"] = median(ordering);
  state.counters["pipeline_ms"] = median(total);
  state.counters["worker_transport_ms"] = median(transport);
}

// What the worker's CPU job has been held back so far (cgroup v1 or v2 "cpu.stat"): the job's quota is
// 70 % of the processors the bench may use, so under taskset -c 4-7 four model threads share 2.8.
struct JobThrottling {
  double throttledMs = 0;
  double periods = 0;
  double throttledPeriods = 0;
};

JobThrottling jobThrottling() {
  JobThrottling read;
  QFile stat(qEnvironmentVariable("QUORVEL_CPU_GUARD_JOB_NAME") + "/cpu.stat");
  if (!stat.open(QIODevice::ReadOnly)) return read;
  for (const QByteArray& line : stat.readAll().split('\n')) {
    const QList<QByteArray> field = line.split(' ');
    if (field.size() != 2) continue;
    const double value = field[1].toDouble();
    if (field[0] == "throttled_time") read.throttledMs = value / 1e6;  // v1: nanoseconds
    if (field[0] == "throttled_usec") read.throttledMs = value / 1e3;
    if (field[0] == "nr_periods") read.periods = value;
    if (field[0] == "nr_throttled") read.throttledPeriods = value;
  }
  return read;
}

// Every image of `paths` once per iteration, in a fixed order. The aim is per median screenshot:
// the median over the images of each image's median, and the slowest image's median.
void perScreenshot(benchmark::State& state, OcrInferenceService& service, const std::vector<QString>& paths) {
  for (const auto& path : paths) recognize(service, path, false);  // warm: sessions loaded
  std::vector<std::vector<double>> times(paths.size());
  const JobThrottling before = jobThrottling();
  for (auto _ : state)
    for (std::size_t i = 0; i < paths.size(); ++i) {
      QElapsedTimer timer;
      timer.start();
      const auto reply = recognize(service, paths[i], false);
      times[i].push_back(timer.nsecsElapsed() / 1e6);
      if (reply["ok"] != true) state.SkipWithError(common::writeJson(reply).c_str());
    }
  std::vector<double> perImage;
  for (auto& image : times) perImage.push_back(median(image));
  state.counters["median_scene_ms"] = median(perImage);
  state.counters["slowest_scene_ms"] = perImage.empty() ? 0 : *std::max_element(perImage.begin(), perImage.end());
  double sum = 0;
  for (const double ms : perImage) sum += ms;
  state.counters["set_ms"] = sum;
  // Per pass over the set (the worker route only: the host route runs in no job).
  const JobThrottling after = jobThrottling();
  const double passes = std::max<double>(1, static_cast<double>(state.iterations()));
  state.counters["job_throttled_ms"] = (after.throttledMs - before.throttledMs) / passes;
  state.counters["job_throttled_periods"] = (after.throttledPeriods - before.throttledPeriods) / passes;
  state.counters["job_periods"] = (after.periods - before.periods) / passes;
}

void BM_OcrDesktopWorker(benchmark::State& state) { endToEnd(state, *world->onWorker); }
void BM_OcrDesktopHostRoute(benchmark::State& state) { endToEnd(state, *world->onHost); }
void BM_OcrDesktopWorkerSplit(benchmark::State& state) { split(state, *world->onWorker, {world->desktop}); }
void BM_OcrDesktopHostRouteSplit(benchmark::State& state) { split(state, *world->onHost, {world->desktop}); }
// The quality set (tools/ocr_screens' scenes) and the rendered screen set of the reading-order tests.
void BM_OcrQualitySetWorker(benchmark::State& state) { perScreenshot(state, *world->onWorker, world->qualitySet); }
void BM_OcrQualitySetHostRoute(benchmark::State& state) { perScreenshot(state, *world->onHost, world->qualitySet); }
void BM_OcrScreenSetWorker(benchmark::State& state) { perScreenshot(state, *world->onWorker, world->screenSet); }
void BM_OcrScreenSetHostRoute(benchmark::State& state) { perScreenshot(state, *world->onHost, world->screenSet); }
// All sets as one: screenshots as a user takes them, pieces of windows, code, whole windows and
// whole screens mixed.
std::vector<QString> mixedSet() {
  std::vector<QString> all = world->qualitySet;
  for (const auto* set : {&world->screenSet, &world->windowSet, &world->codeSet}) all.insert(all.end(), set->begin(), set->end());
  return all;
}
// Whole windows and screens of every set (the 1920 x 1080 desktop aside).
std::vector<QString> wholeWindows() {
  std::vector<QString> all = world->windowSet;
  for (const auto* set : {&world->qualitySet, &world->screenSet})
    for (const auto& path : *set)
      if (QFileInfo(path).completeBaseName().contains(QLatin1String("screen-"))) all.push_back(path);
  return all;
}
void BM_OcrMixedSetWorker(benchmark::State& state) { perScreenshot(state, *world->onWorker, mixedSet()); }
void BM_OcrWholeWindowsWorker(benchmark::State& state) { perScreenshot(state, *world->onWorker, wholeWindows()); }
void BM_OcrMixedSetWorkerSplit(benchmark::State& state) { split(state, *world->onWorker, mixedSet()); }
void BM_OcrQualitySetWorkerSplit(benchmark::State& state) { split(state, *world->onWorker, world->qualitySet); }
void BM_OcrScreenSetWorkerSplit(benchmark::State& state) { split(state, *world->onWorker, world->screenSet); }

BENCHMARK(BM_OcrQualitySetWorker)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_OcrQualitySetHostRoute)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_OcrScreenSetWorker)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_OcrScreenSetHostRoute)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_OcrMixedSetWorker)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_OcrWholeWindowsWorker)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_OcrMixedSetWorkerSplit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OcrQualitySetWorkerSplit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OcrScreenSetWorkerSplit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OcrDesktopWorker)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);
BENCHMARK(BM_OcrDesktopHostRoute)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);
BENCHMARK(BM_OcrDesktopWorkerSplit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(9);
BENCHMARK(BM_OcrDesktopHostRouteSplit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(9);

bool setUp(World& w) {
  QString why;
  if (app::testing::installSmallOcrModel(w.models.path(), &why).isEmpty()) {
    fprintf(stderr, "%s\n", qPrintable(why));
    return false;
  }
  // The host route first: with no worker program the bridge stays on the channel for good.
  qputenv("QUORVEL_INFERENCE_WORKER", w.files.filePath("no-worker").toUtf8());
  platform::BinaryMessenger::link(w.appSide, w.hostSide);
  w.inferenceHost.setUp(w.hostSide, nullptr);
  app::NativeInferenceBridge::Options options;
  options.hostProgramDirectory = w.files.filePath("host");
  w.hostBridge = std::make_unique<app::NativeInferenceBridge>(w.appSide, w.hostCoordinator, options);
  w.onHost = std::make_unique<OcrInferenceService>(w.registry, w.downloads, *w.hostBridge);
  runOnBenchThreads(*w.onHost, *w.hostBridge);
  w.desktop = app::testing::saveTempImage(w.files, "desktop.png", app::bench::desktopScene().image);
  for (const auto& scene : app::bench::qualityScenes())
    w.qualitySet.push_back(app::testing::saveTempImage(w.files, scene.name + ".png", scene.image));
  for (const auto& screen : app::testing::ocrScreenSet())
    w.screenSet.push_back(app::testing::saveTempImage(w.files, "screen-set-" + screen.name + ".png", screen.image));
  for (const auto& screen : app::testing::ocrWindowSet())
    w.windowSet.push_back(app::testing::saveTempImage(w.files, "window-set-" + screen.name + ".png", screen.image));
  for (const auto& screen : app::testing::ocrCodeSet())
    w.codeSet.push_back(app::testing::saveTempImage(w.files, "code-set-" + screen.name + ".png", screen.image));
  const auto viaHost = recognize(*w.onHost, w.desktop, false);
  if (!setUpAnswered("host", viaHost)) return false;
  w.worker = std::make_unique<app::testing::OcrWorkerEnvironment>();
  if (!w.worker->ready()) {
    fprintf(stderr, "no worker: %s\n", w.worker->why().c_str());
    return false;
  }
  w.onWorker = std::make_unique<OcrInferenceService>(w.registry, w.downloads, w.worker->bridge());
  runOnBenchThreads(*w.onWorker, w.worker->bridge());
  const auto viaWorker = recognize(*w.onWorker, w.desktop, false);
  if (!setUpAnswered("worker", viaWorker)) return false;
  fprintf(stderr, "desktop: %zu lines; worker and host routes give %s text; models on %lld threads\n",
          viaWorker["lines"].size(), viaWorker["text"] == viaHost["text"] ? "the same" : "DIFFERENT",
          static_cast<long long>(benchThreads()));
  return true;
}

// `canvas` empty: the scenes as they are; else each scene on an empty screen of that size, its
// own background around it.
int writeSet(const QString& dir, QSize canvas = {}) {
  QDir().mkpath(dir);
  QJsonObject truth;
  for (const auto& scene : app::bench::qualityScenes()) {
    QImage image = scene.image;
    if (!canvas.isEmpty()) {
      image = QImage(canvas, QImage::Format_RGB888);
      image.fill(scene.image.pixelColor(0, 0));
      QPainter(&image).drawImage(canvas.width() / 3, canvas.height() / 3, scene.image);
    }
    image.save(dir + "/" + scene.name + ".png", "PNG");
    truth[scene.name] = QJsonArray::fromStringList(scene.lines);
  }
  QFile file(dir + "/truth.json");
  if (!file.open(QIODevice::WriteOnly)) return 1;
  file.write(QJsonDocument(truth).toJson());
  return 0;
}

int recognizeSet(World& w, const QString& dir) {
  QJsonObject predictions;
  const QJsonObject truth = QJsonDocument::fromJson([&] {
    QFile f(dir + "/truth.json");
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }()).object();
  for (const auto& name : truth.keys()) {
    const QString path = dir + "/" + name + ".png";
    recognize(*w.onWorker, path, false);  // warm
    QElapsedTimer timer;
    timer.start();
    const auto reply = recognize(*w.onWorker, path, false);
    predictions[name] = QJsonObject{{"text", QString::fromStdString(reply.value("text", std::string()))},
                                    {"ms", static_cast<double>(timer.nsecsElapsed()) / 1e6}};
  }
  QFile file(dir + "/predictions.json");
  if (!file.open(QIODevice::WriteOnly)) return 1;
  file.write(QJsonDocument(predictions).toJson());
  return 0;
}

// The text of the desktop, of every quality scene and of every screen of the screen set.
int writeTexts(World& w, const QString& path) {
  QJsonObject texts;
  const auto read = [&w, &texts](const QString& name, const QString& image) {
    texts[name] = QString::fromStdString(recognize(*w.onWorker, image, false).value("text", std::string()));
  };
  read(QStringLiteral("desktop"), w.desktop);
  for (const auto& image : w.qualitySet) read(QFileInfo(image).completeBaseName(), image);
  for (const auto* set : {&w.screenSet, &w.windowSet, &w.codeSet})
    for (const auto& image : *set) read(QFileInfo(image).completeBaseName(), image);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return 1;
  file.write(QJsonDocument(texts).toJson());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], "--write-set") == 0) return writeSet(QString::fromLocal8Bit(argv[2]));
  if (argc == 3 && std::strcmp(argv[1], "--write-sparse-set") == 0)
    return writeSet(QString::fromLocal8Bit(argv[2]), QSize(1920, 1080));
  defaultToThisBuild();
  World w;
  world = &w;
  if (!setUp(w)) return 1;
  if (argc == 3 && std::strcmp(argv[1], "--recognize-set") == 0) return recognizeSet(w, QString::fromLocal8Bit(argv[2]));
  if (argc == 3 && std::strcmp(argv[1], "--texts") == 0) return writeTexts(w, QString::fromLocal8Bit(argv[2]));
  if (argc == 3 && std::strcmp(argv[1], "--diagnostic") == 0) {
    QString path = QString::fromLocal8Bit(argv[2]);
    if (path == QLatin1String("desktop")) path = w.desktop;
    for (const auto* set : {&w.qualitySet, &w.screenSet, &w.windowSet, &w.codeSet})
      for (const auto& image : *set)
        if (QFileInfo(image).completeBaseName() == path) path = image;
    const Json reply = recognize(*w.onWorker, path, true);
    std::printf("%s\n", reply["uiDiagnostic"].dump(2).c_str());
    return reply["ok"] == true ? 0 : 1;
  }
  if (argc == 3 && std::strcmp(argv[1], "--desktop-lines") == 0) {
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::WriteOnly)) return 1;
    const Json reply = recognize(*w.onWorker, w.desktop, false);
    for (const auto& line : reply["lines"]) {
      Json kept = line;
      kept.erase("confidence");
      file.write(QByteArray::fromStdString(common::writeJson(kept) + "\n"));
    }
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  w.onWorker.reset();
  w.onHost.reset();
  w.inferenceHost.tearDown();
  return 0;
}
