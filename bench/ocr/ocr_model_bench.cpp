// The small OCR model's sessions alone, in process, at the sizes the rendered desktop gives:
// the detector at its full input size and every recognition batch. Session options and thread
// counts side by side, to show what the models cost without the pipeline around them.
//   ocr_model_bench [--image-size=WxH] [benchmark flags]   (TOLVANE_DEPS_DIR names the dependency
//                                        cache; the desktop scaled to W x H, 1920 x 1080 by default)
//   ocr_model_bench --sparse-study       small text on large, mostly empty screenshots
//   ocr_model_bench --detect FILE [W H]  the boxes of one PNG at the pipeline's detection size, on an
//                                        empty W x H screen if given
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <benchmark/benchmark.h>

#include "app/core/ocr/local/ocr_crop.h"
#include "app/core/ocr/local/ocr_image_ops.h"
#include "app/core/ocr/local/ocr_pipeline.h"
#include "app/core/ocr/local/ocr_pipeline_settings.h"
#include "app/core/ocr/local/ocr_test_support.h"
#include "ocr_scenes.h"
#include "platform/onnx_runtime/ort_api.h"
#include "worker/freed_memory.h"

namespace {

struct Input {
  std::vector<float> data;
  std::vector<int64_t> shape;
};

struct Inputs {
  Input det;
  std::vector<Input> rec;  // one per recognition batch
};

Inputs* inputs = nullptr;
QString modelDir;
QSize imageSize(1920, 1080);

void check(OrtStatus* status) {
  if (status != nullptr) throw std::runtime_error(platform::OrtStatusMessage(status));
}

// Session options side by side: the worker's, then each candidate change on its own or with
// the arena. Pool threads block between tasks, as the worker's do, unless a variant spins.
struct Variant {
  const char* name;
  bool arena = false;
  const char* dynamicBlockBase = nullptr;  // the pool's shrinking shares of a loop, as ORT names it
  GraphOptimizationLevel level = ORT_ENABLE_ALL;
  bool spinning = false;
  const char* spinUs = nullptr;  // a bounded spin, stopped when the run ends
};
const Variant kVariants[] = {
    {"worker_ms"},
    {"spinning_ms", false, nullptr, ORT_ENABLE_ALL, true},
    {"arena_ms", true},
    {"dynamic_block_ms", false, "4"},
    {"arena_dynamic_block_ms", true, "4"},
    {"extended_opt_ms", false, nullptr, ORT_ENABLE_EXTENDED},
    {"spin_50us_ms", false, nullptr, ORT_ENABLE_ALL, true, "50"},
    {"spin_200us_ms", false, nullptr, ORT_ENABLE_ALL, true, "200"},
    {"spin_1000us_ms", false, nullptr, ORT_ENABLE_ALL, true, "1000"},
};
constexpr int kWorker = 0;

platform::OrtSessionPtr openSession(const QString& file, int threads, int variant) {
  const Variant& chosen = kVariants[variant];
  const OrtApi* api = platform::GetOrtApi();
  OrtSessionOptions* options = nullptr;
  check(api->CreateSessionOptions(&options));
  std::unique_ptr<OrtSessionOptions, void (*)(OrtSessionOptions*)> owned(
      options, [](OrtSessionOptions* o) { platform::GetOrtApi()->ReleaseSessionOptions(o); });
  check(api->SetIntraOpNumThreads(options, threads));
  check(api->SetInterOpNumThreads(options, 1));
  check(api->AddSessionConfigEntry(options, platform::kOrtDenormalAsZeroKey, "1"));
  check(api->AddSessionConfigEntry(options, platform::kOrtIntraOpSpinningKey, chosen.spinning ? "1" : "0"));
  check(api->SetSessionExecutionMode(options, ORT_SEQUENTIAL));
  check(api->SetSessionGraphOptimizationLevel(options, chosen.level));
  if (!chosen.arena) check(api->DisableCpuMemArena(options));
  // Spinning stops when a run ends: a variant's threads must not spin through the next one's runs.
  if (chosen.spinning) check(api->AddSessionConfigEntry(options, "session.force_spinning_stop", "1"));
  if (chosen.spinUs) check(api->AddSessionConfigEntry(options, "session.intra_op.spin_duration_us", chosen.spinUs));
  if (chosen.dynamicBlockBase)
    check(api->AddSessionConfigEntry(options, "session.dynamic_block_base", chosen.dynamicBlockBase));
  OrtSession* session = nullptr;
  const std::string path = (modelDir + "/" + file).toStdString();
  check(api->CreateSession(platform::CreateOrtEnvironment("ocr_model_bench"), path.c_str(), options, &session));
  return platform::OrtSessionPtr(session);
}

std::string ioName(OrtSession* session, bool input) {
  const OrtApi* api = platform::GetOrtApi();
  OrtAllocator* allocator = nullptr;
  check(api->GetAllocatorWithDefaultOptions(&allocator));
  char* name = nullptr;
  check(input ? api->SessionGetInputName(session, 0, allocator, &name)
              : api->SessionGetOutputName(session, 0, allocator, &name));
  std::string copy(name);
  check(api->AllocatorFree(allocator, name));
  return copy;
}

// One run; gives the first output's floats.
std::vector<float> run(OrtSession* session, Input& input) {
  const OrtApi* api = platform::GetOrtApi();
  platform::FlushDenormalsOnThisThread();
  OrtMemoryInfo* memory = nullptr;
  check(api->CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &memory));
  platform::OrtMemoryInfoPtr memoryOwned(memory);
  OrtValue* value = nullptr;
  check(api->CreateTensorWithDataAsOrtValue(memory, input.data.data(), input.data.size() * sizeof(float),
                                            input.shape.data(), input.shape.size(),
                                            ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &value));
  platform::OrtValuePtr valueOwned(value);
  const std::string in = ioName(session, true), out = ioName(session, false);
  const char* inNames[] = {in.c_str()};
  const char* outNames[] = {out.c_str()};
  OrtValue* output = nullptr;
  check(api->Run(session, nullptr, inNames, &value, 1, outNames, 1, &output));
  platform::OrtValuePtr outputOwned(output);
  OrtTensorTypeAndShapeInfo* info = nullptr;
  check(api->GetTensorTypeAndShape(output, &info));
  size_t count = 0;
  check(api->GetTensorShapeElementCount(info, &count));
  api->ReleaseTensorTypeAndShapeInfo(info);
  float* data = nullptr;
  check(api->GetTensorMutableData(output, reinterpret_cast<void**>(&data)));
  return {data, data + count};
}

// The detector's input, and the recognition batches its boxes make (crops taken upright).
Inputs prepare() {
  QImage scene = app::bench::desktopScene().image;
  if (scene.size() != imageSize) scene = scene.scaled(imageSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const QImage rgb = app::toOcrRgb(scene);
  const auto spec = app::ocrPipelineDescriptor(app::kDefaultOcrPipelineId)->spec;
  const auto size = spec.detInputSize(rgb.width(), rgb.height());
  Inputs prepared;
  prepared.det.shape = {1, 3, size.height, size.width};
  prepared.det.data.resize(3 * static_cast<std::size_t>(size.width) * size.height);
  app::resizeToChw(rgb, size.width, size.height, prepared.det.data.data(),
                   {spec.detMean, spec.detStd, spec.bgrInput});
  const auto det = openSession(QStringLiteral("det.onnx"), 4, kWorker);
  const auto map = run(det.get(), prepared.det);
  const auto boxes = app::ocrDetectBoxes(size.height, size.width, map.data(), rgb.height(), rgb.width(),
                                         static_cast<double>(size.width) / rgb.width(),
                                         static_cast<double>(size.height) / rgb.height());
  std::vector<QImage> crops;
  std::vector<int> widths;
  for (const auto& box : boxes) {
    QImage crop = app::ocrCropByBox(rgb, box);
    if (crop.width() < 4 || crop.height() < 4) continue;
    widths.push_back(std::clamp(static_cast<int>(std::ceil(48.0 * crop.width() / crop.height())), 8, 2048));
    crops.push_back(std::move(crop));
  }
  for (const auto& batch : app::ocrRecBatchesByWidth(widths)) {
    int width = 0;
    for (const std::size_t i : batch) width = std::max(width, widths[i]);
    Input rec;
    rec.shape = {static_cast<int64_t>(batch.size()), 3, 48, width};
    const std::size_t perCrop = 3 * 48 * static_cast<std::size_t>(width);
    rec.data.resize(batch.size() * perCrop);
    for (std::size_t k = 0; k < batch.size(); ++k)
      app::resizeToChw(crops[batch[k]], width, 48, rec.data.data() + k * perCrop, {.bgr = spec.bgrInput});
    std::fprintf(stderr, "rec batch [%zu,3,48,%d]:", batch.size(), width);
    for (const std::size_t i : batch) std::fprintf(stderr, " %d", widths[i]);
    std::fprintf(stderr, "\n");
    prepared.rec.push_back(std::move(rec));
  }
  std::fprintf(stderr, "det [1,3,%d,%d], %zu crops, %zu rec batches\n", size.height, size.width, crops.size(),
               prepared.rec.size());
  return prepared;
}

void BM_Detector(benchmark::State& state) {
  const auto session = openSession(QStringLiteral("det.onnx"), static_cast<int>(state.range(0)),
                                   static_cast<int>(state.range(1)));
  run(session.get(), inputs->det);
  for (auto _ : state) benchmark::DoNotOptimize(run(session.get(), inputs->det));
}

// Every batch of the desktop, one after the other.
void BM_RecogniserAllBatches(benchmark::State& state) {
  const auto session = openSession(QStringLiteral("rec.onnx"), static_cast<int>(state.range(0)),
                                   static_cast<int>(state.range(1)));
  for (auto& batch : inputs->rec) run(session.get(), batch);
  for (auto _ : state)
    for (auto& batch : inputs->rec) benchmark::DoNotOptimize(run(session.get(), batch));
}

double medianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// The option variants one after the other in every iteration, so that all see the same load;
// the medians per variant are the counters.
void alternating(benchmark::State& state, const QString& file, std::vector<Input*> runs) {
  const int threads = static_cast<int>(state.range(0));
  std::vector<platform::OrtSessionPtr> sessions;
  for (std::size_t variant = 0; variant < std::size(kVariants); ++variant)
    sessions.push_back(openSession(file, threads, static_cast<int>(variant)));
  for (auto& session : sessions)
    for (Input* input : runs) run(session.get(), *input);
  std::vector<std::vector<double>> times(sessions.size());
  for (auto _ : state)
    for (std::size_t v = 0; v < sessions.size(); ++v) {
      QElapsedTimer timer;
      timer.start();
      for (Input* input : runs) benchmark::DoNotOptimize(run(sessions[v].get(), *input));
      times[v].push_back(timer.nsecsElapsed() / 1e6);
    }
  for (std::size_t variant = 0; variant < std::size(kVariants); ++variant)
    state.counters[kVariants[variant].name] = medianOf(times[variant]);
}

void BM_DetectorAlternating(benchmark::State& state) {
  alternating(state, QStringLiteral("det.onnx"), {&inputs->det});
}
void BM_RecogniserAlternating(benchmark::State& state) {
  std::vector<Input*> batches;
  for (auto& batch : inputs->rec) batches.push_back(&batch);
  alternating(state, QStringLiteral("rec.onnx"), batches);
}
BENCHMARK(BM_DetectorAlternating)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(9);
BENCHMARK(BM_RecogniserAlternating)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(9);

// A batch's rows as up to `pieces` pieces run side by side on one session, as the worker runs a
// compact recogniser batch.
void runInPieces(OrtSession* session, Input& input, int pieces) {
  const int64_t rows = input.shape[0];
  const int64_t count = std::min<int64_t>(pieces, rows);
  if (count < 2) {
    benchmark::DoNotOptimize(run(session, input));
    return;
  }
  const std::size_t perRow = input.data.size() / static_cast<std::size_t>(rows);
  std::vector<Input> parts;
  for (int64_t p = 0; p < count; ++p) {
    const int64_t first = rows * p / count, n = rows * (p + 1) / count - first;
    Input part;
    part.shape = input.shape;
    part.shape[0] = n;
    part.data.assign(input.data.begin() + static_cast<std::ptrdiff_t>(first * perRow),
                     input.data.begin() + static_cast<std::ptrdiff_t>((first + n) * perRow));
    parts.push_back(std::move(part));
  }
  std::vector<std::thread> helpers;
  for (std::size_t p = 1; p < parts.size(); ++p)
    helpers.emplace_back([&, p] { benchmark::DoNotOptimize(run(session, parts[p])); });
  benchmark::DoNotOptimize(run(session, parts[0]));
  for (auto& helper : helpers) helper.join();
}

// Every batch of the desktop in pieces of rows side by side, the session's own threads against its
// pieces: the worker's one row a piece (4 threads, up to 8 pieces), a piece a thread (4 x 4), and
// fewer pool threads under 4 pieces, one after the other in each iteration.
void BM_RecogniserPieces(benchmark::State& state) {
  const std::pair<int, int> layouts[] = {{4, 8}, {4, 4}, {1, 4}, {2, 4}, {2, 2}};
  std::vector<platform::OrtSessionPtr> sessions;
  for (const auto& [threads, pieces] : layouts) sessions.push_back(openSession(QStringLiteral("rec.onnx"), threads, kWorker));
  std::vector<std::vector<double>> times(std::size(layouts));
  for (std::size_t v = 0; v < std::size(layouts); ++v)
    for (auto& batch : inputs->rec) runInPieces(sessions[v].get(), batch, layouts[v].second);
  for (auto _ : state)
    for (std::size_t v = 0; v < std::size(layouts); ++v) {
      QElapsedTimer timer;
      timer.start();
      for (auto& batch : inputs->rec) runInPieces(sessions[v].get(), batch, layouts[v].second);
      times[v].push_back(timer.nsecsElapsed() / 1e6);
    }
  for (std::size_t v = 0; v < std::size(layouts); ++v)
    state.counters[QStringLiteral("threads%1_pieces%2_ms").arg(layouts[v].first).arg(layouts[v].second).toStdString()] =
        medianOf(times[v]);
}
BENCHMARK(BM_RecogniserPieces)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(9);

// Threads x option variant, each variant next to the worker's options.
void cases(benchmark::internal::Benchmark* b) {
  for (const int threads : {1, 3, 4, 6})
    for (std::size_t variant = 0; variant < std::size(kVariants); ++variant) b->Args({threads, static_cast<int>(variant)});
}
BENCHMARK(BM_Detector)->Apply(cases)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_RecogniserAllBatches)->Apply(cases)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// Small text on a large, mostly empty screenshot: per drawn line, what the detector's map holds
// over it and whether a box was found, at full size and scaled, with the pipeline's input and
// with other normalisations, to tell the model's limits from the pipeline's steps.
struct DrawnLine {
  QString text;
  QRect rect;
};

QImage sparseScreen(QSize size, std::vector<DrawnLine>& drawn) {
  QImage image(size, QImage::Format_RGB888);
  image.fill(QColor(246, 247, 249));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setPen(QColor(30, 30, 30));
  const struct {
    const char* text;
    const char* family;
    int pixelSize;
    double x, y;  // fractions of the screen
  } lines[] = {
      {"Saved to Pictures", "Noto Sans", 11, 0.05, 0.04},
      {"Updated 3 minutes ago", "Noto Sans", 12, 0.70, 0.10},
      {"已保存到图片", "Noto Sans CJK SC", 12, 0.40, 0.30},
      {"Ready", "Noto Sans", 11, 0.02, 0.96},
      {"Ln 12, Col 4  UTF-8", "DejaVu Sans Mono", 11, 0.80, 0.96},
      {"共 3 项", "Noto Sans CJK SC", 11, 0.55, 0.62},
      {"Click to continue", "Noto Sans", 13, 0.25, 0.80},
      {"Version 2.4.1", "Noto Sans", 12, 0.90, 0.50},
  };
  for (const auto& line : lines) {
    QFont font(QString::fromLatin1(line.family));
    font.setPixelSize(line.pixelSize);
    painter.setFont(font);
    const QString text = QString::fromUtf8(line.text);
    const QPoint at(static_cast<int>(line.x * size.width()), static_cast<int>(line.y * size.height()));
    painter.drawText(at, text);
    drawn.push_back({text, QFontMetrics(font).boundingRect(text).translated(at)});
  }
  return image;
}

enum class Normalisation { pipeline, bgr, imagenet, rgbImagenet };

const char* normalisationName(Normalisation mode) {
  switch (mode) {
    case Normalisation::pipeline: return "rgb-0.5";
    case Normalisation::bgr: return "bgr-0.5";
    case Normalisation::imagenet: return "bgr-imagenet";
    case Normalisation::rgbImagenet: return "rgb-imagenet";
  }
  return "";
}

std::vector<float> detInput(const QImage& rgb, int width, int height, Normalisation mode) {
  const QImage resized = app::resizeBilinear(rgb, width, height);
  std::vector<float> out(3 * static_cast<std::size_t>(width) * height);
  const float mean[3] = {0.485f, 0.456f, 0.406f}, deviation[3] = {0.229f, 0.224f, 0.225f};
  for (int y = 0; y < height; ++y) {
    const uchar* row = resized.constScanLine(y);
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) {
        const bool bgr = mode == Normalisation::bgr || mode == Normalisation::imagenet;
        const int plane = bgr ? 2 - c : c;
        const float v = row[x * 3 + c] / 255.0f;
        out[(static_cast<std::size_t>(plane) * height + y) * width + x] =
            mode == Normalisation::imagenet || mode == Normalisation::rgbImagenet ? (v - mean[plane]) / deviation[plane]
                                                                                 : (v - 0.5f) / 0.5f;
      }
  }
  return out;
}

// One PNG at the pipeline's detection size: boxes found, and the map's share above the threshold.
// With a canvas size, the image is first put on an empty screen of that size (its corner colour).
int detectFile(const char* path, QSize canvas) {
  const auto det = openSession(QStringLiteral("det.onnx"), 4, kWorker);
  QImage rgb = app::toOcrRgb(QImage(QString::fromLocal8Bit(path)));
  if (!canvas.isEmpty()) {
    QImage screen(canvas, QImage::Format_RGB888);
    screen.fill(rgb.pixelColor(0, 0));
    QPainter(&screen).drawImage(canvas.width() / 3, canvas.height() / 3, rgb);
    rgb = screen;
  }
  const auto spec = app::ocrPipelineDescriptor(app::kDefaultOcrPipelineId)->spec;
  const auto size = spec.detInputSize(rgb.width(), rgb.height());
  // The pipeline's input, then the same pixels with the detector's other usual normalisations.
  for (const auto mode :
       {Normalisation::pipeline, Normalisation::bgr, Normalisation::imagenet, Normalisation::rgbImagenet}) {
    Input input{detInput(rgb, size.width, size.height, mode), {1, 3, size.height, size.width}};
    const auto map = run(det.get(), input);
    std::size_t above = 0;
    float peak = 0;
    for (const float p : map) {
      above += p > 0.3f;
      peak = std::max(peak, p);
    }
    const auto boxes = app::ocrDetectBoxes(size.height, size.width, map.data(), rgb.height(), rgb.width(),
                                           static_cast<double>(size.width) / rgb.width(),
                                           static_cast<double>(size.height) / rgb.height());
    std::printf("%s on %dx%d det %dx%d %s: %zu boxes, %zu map pixels above 0.3, peak %.2f\n", path, rgb.width(),
                rgb.height(), size.width, size.height, normalisationName(mode), boxes.size(), above, peak);
  }
  return 0;
}

int sparseStudy() {
  const auto det = openSession(QStringLiteral("det.onnx"), 4, kWorker);
  for (const QSize screen : {QSize(1920, 1080), QSize(2560, 1440)}) {
    std::vector<DrawnLine> drawn;
    const QImage rgb = app::toOcrRgb(sparseScreen(screen, drawn));
    for (const double scale : {1.0, 0.75, 0.5, 1.5})
      for (const auto mode : {Normalisation::pipeline, Normalisation::bgr, Normalisation::imagenet}) {
        const int width = std::max(32, static_cast<int>(std::ceil(screen.width() * scale / 32)) * 32);
        const int height = std::max(32, static_cast<int>(std::ceil(screen.height() * scale / 32)) * 32);
        Input input{detInput(rgb, width, height, mode), {1, 3, height, width}};
        const auto map = run(det.get(), input);
        const double sx = static_cast<double>(width) / rgb.width(), sy = static_cast<double>(height) / rgb.height();
        const auto boxes = app::ocrDetectBoxes(height, width, map.data(), rgb.height(), rgb.width(), sx, sy);
        int found = 0;
        QString detail;
        for (const auto& line : drawn) {
          // The map over the line's glyph rectangle, in detection pixels.
          const QRect r(static_cast<int>(line.rect.left() * sx), static_cast<int>(line.rect.top() * sy),
                        std::max(1, static_cast<int>(line.rect.width() * sx)),
                        std::max(1, static_cast<int>(line.rect.height() * sy)));
          double peak = 0, sum = 0;
          int above = 0, count = 0;
          for (int y = std::max(0, r.top()); y <= std::min(height - 1, r.bottom()); ++y)
            for (int x = std::max(0, r.left()); x <= std::min(width - 1, r.right()); ++x) {
              const float p = map[static_cast<std::size_t>(y) * width + x];
              peak = std::max<double>(peak, p);
              sum += p;
              above += p > 0.3f;
              ++count;
            }
          const QPointF centre = QRectF(line.rect).center();
          const bool hit = std::any_of(boxes.begin(), boxes.end(), [&](const app::OcrTextBox& b) {
            return centre.x() >= b.left && centre.x() <= b.right && centre.y() >= b.top && centre.y() <= b.bottom;
          });
          found += hit;
          detail += QStringLiteral(" %1:%2/%3%4").arg(line.rect.height()).arg(peak, 0, 'f', 2)
                        .arg(count ? static_cast<double>(above) / count : 0.0, 0, 'f', 2).arg(hit ? "" : "!");
        }
        std::printf("%dx%d scale %.2f %-12s det %dx%d: %d/%zu lines boxed, %zu boxes; per line height:peak/share>0.3%s\n",
                    screen.width(), screen.height(), scale, normalisationName(mode), width, height, found, drawn.size(), boxes.size(),
                    qPrintable(detail));
      }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The worker's heap: without the arena, freed tensors are kept for the next run.
  worker::KeepFreedMemoryForReuse();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  modelDir = app::testing::smallOcrModelSource();
  if (modelDir.isEmpty()) {
    std::fprintf(stderr, "the small OCR model is not in the dependency cache (run scripts/bootstrap)\n");
    return 1;
  }
  if (argc == 2 && std::strcmp(argv[1], "--sparse-study") == 0) return sparseStudy();
  if ((argc == 3 || argc == 5) && std::strcmp(argv[1], "--detect") == 0)
    return detectFile(argv[2], argc == 5 ? QSize(std::atoi(argv[3]), std::atoi(argv[4])) : QSize());
  for (int i = 1; i < argc; ++i) {
    int width = 0, height = 0;
    if (std::sscanf(argv[i], "--image-size=%dx%d", &width, &height) != 2) continue;
    if (width < 32 || height < 32) {
      std::fprintf(stderr, "--image-size needs a width and height of at least 32, as in --image-size=2560x1440\n");
      return 1;
    }
    imageSize = QSize(width, height);
    std::copy(argv + i + 1, argv + argc, argv + i);
    --argc;
    break;
  }
  Inputs prepared = prepare();
  inputs = &prepared;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
