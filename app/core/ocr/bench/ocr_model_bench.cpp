// The small OCR model's sessions alone, in process, at the sizes the rendered desktop gives:
// the detector at its full input size and every recognition batch. Session options and thread
// counts side by side, to show what the models cost without the pipeline around them.
//   ocr_model_bench [benchmark flags]    (TOLVANE_DEPS_DIR names the dependency cache)
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include "app/core/ocr/ocr_crop.h"
#include "app/core/ocr/ocr_image_ops.h"
#include "app/core/ocr/ocr_pipeline.h"
#include "app/core/ocr/ocr_pipeline_settings.h"
#include "app/core/ocr/ocr_test_support.h"
#include "ocr_scenes.h"
#include "platform/onnx_runtime/ort_api.h"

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

void check(OrtStatus* status) {
  if (status != nullptr) throw std::runtime_error(platform::OrtStatusMessage(status));
}

// 0: the worker's options (no CPU arena); 1: with the arena; 2: no arena, pool threads do not spin.
enum Variant { kWorker = 0, kArena = 1, kNoSpin = 2 };

platform::OrtSessionPtr openSession(const QString& file, int threads, int variant) {
  const OrtApi* api = platform::GetOrtApi();
  OrtSessionOptions* options = nullptr;
  check(api->CreateSessionOptions(&options));
  std::unique_ptr<OrtSessionOptions, void (*)(OrtSessionOptions*)> owned(
      options, [](OrtSessionOptions* o) { platform::GetOrtApi()->ReleaseSessionOptions(o); });
  check(api->SetIntraOpNumThreads(options, threads));
  check(api->SetInterOpNumThreads(options, 1));
  check(api->AddSessionConfigEntry(options, platform::kOrtDenormalAsZeroKey, "1"));
  check(api->SetSessionExecutionMode(options, ORT_SEQUENTIAL));
  check(api->SetSessionGraphOptimizationLevel(options, ORT_ENABLE_ALL));
  if (variant != kArena) check(api->DisableCpuMemArena(options));
  if (variant == kNoSpin) check(api->AddSessionConfigEntry(options, "session.intra_op.allow_spinning", "0"));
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
  const QImage rgb = app::toOcrRgb(app::bench::desktopScene().image);
  const auto spec = app::ocrPipelineDescriptor(app::kDefaultOcrPipelineId)->spec;
  const auto size = spec.detInputSize(rgb.width(), rgb.height());
  Inputs prepared;
  prepared.det.shape = {1, 3, size.height, size.width};
  prepared.det.data.resize(3 * static_cast<std::size_t>(size.width) * size.height);
  app::resizeToChw(rgb, size.width, size.height, prepared.det.data.data());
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
      app::resizeToChw(crops[batch[k]], width, 48, rec.data.data() + k * perCrop);
    std::fprintf(stderr, "rec batch [%zu,3,48,%d]\n", batch.size(), width);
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

// Threads x option variant, each variant next to the worker's options.
void cases(benchmark::internal::Benchmark* b) {
  for (const int threads : {1, 3, 4, 6})
    for (const int variant : {kWorker, kArena, kNoSpin}) b->Args({threads, variant});
}
BENCHMARK(BM_Detector)->Apply(cases)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_RecogniserAllBatches)->Apply(cases)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  modelDir = app::testing::smallOcrModelSource();
  if (modelDir.isEmpty()) {
    std::fprintf(stderr, "the small OCR model is not in the dependency cache (run scripts/bootstrap)\n");
    return 1;
  }
  Inputs prepared = prepare();
  inputs = &prepared;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
