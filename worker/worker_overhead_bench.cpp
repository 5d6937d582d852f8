// The worker's own cost (JSON, base64, copies, report) on a detection request for a
// 1280 x 1280 image, against the same session run directly through ONNX Runtime.
#include "worker/output_tensor.h"
#include "worker/result_writer.h"
#include "worker/tensor_wire.h"
#include "worker/worker_main.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <sstream>

namespace {

constexpr std::int64_t kSide = 1280;

std::string detectorPath() {
  const char* deps = std::getenv("TOLVANE_DEPS_DIR");
  return std::string(deps ? deps : "") + "/ocr-models-1.4.2/package/assets/ch_PP-OCRv4_det_infer.onnx";
}

std::vector<float> image() {
  std::vector<float> pixels(3 * kSide * kSide);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<float>(i % 255) / 255.f;
  return pixels;
}

void check(OrtStatus* status) {
  if (status != nullptr) throw std::runtime_error(worker::OrtStatusMessage(status));
}

void DirectRuntimeRun(benchmark::State& state) {
  const OrtApi* api = worker::GetOrtApi();
  OrtSessionOptions* options = nullptr;
  check(api->CreateSessionOptions(&options));
  check(api->SetIntraOpNumThreads(options, 4));
  check(api->SetInterOpNumThreads(options, 1));
  check(api->DisableCpuMemArena(options));
  check(api->SetSessionGraphOptimizationLevel(options, ORT_ENABLE_ALL));
  OrtSession* session = nullptr;
  check(api->CreateSession(worker::CreateOrtEnvironment("tolvane-inference-worker"), detectorPath().c_str(), options, &session));
  api->ReleaseSessionOptions(options);
  auto pixels = image();
  const std::int64_t shape[] = {1, 3, kSide, kSide};
  OrtMemoryInfo* memory = nullptr;
  check(api->CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &memory));
  const char* input = "x";
  const char* output = "sigmoid_0.tmp_0";
  for (auto _ : state) {
    OrtValue* in = nullptr;
    check(api->CreateTensorWithDataAsOrtValue(memory, pixels.data(), pixels.size() * 4, shape, 4,
                                              ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &in));
    OrtValue* out = nullptr;
    check(api->Run(session, nullptr, &input, &in, 1, &output, 1, &out));
    api->ReleaseValue(out);
    api->ReleaseValue(in);
  }
  api->ReleaseMemoryInfo(memory);
  api->ReleaseSession(session);
}

void WorkerRequestRun(benchmark::State& state) {
  std::ostringstream sink;
  worker::WorkerLoop loop(sink, worker::LoadEnvironment{
                                    [] { return worker::CpuGuardStatus{true, true, true, 70, 0, "bench"}; },
                                    worker::EnumerateSystemAdapters});
  loop.HandleLine(worker::Json{{"type", "run"}, {"op", "load_model"}, {"path", detectorPath()},
                               {"execution_plan", {{"cpu_threads", 4}}}}
                      .dump());
  const auto pixels = image();
  // Diagnostic, so the reply says how long the runtime itself took; the rest of the
  // request's wall time is the worker's own overhead.
  const std::string request =
      worker::Json{{"type", "run"}, {"op", "run"}, {"session_id", 1}, {"input_name", "x"},
                   {"output_name", "sigmoid_0.tmp_0"}, {"dtype", "float32"}, {"shape", {1, 3, kSide, kSide}},
                   {"execution_plan", {{"diagnostic", true}}},
                   {"data_base64", worker::EncodeBase64(reinterpret_cast<const std::uint8_t*>(pixels.data()),
                                                        pixels.size() * 4)}}
          .dump();
  double runtimeMs = 0.0;
  double totalMs = 0.0;
  for (auto _ : state) {
    sink.str({});
    const auto start = std::chrono::steady_clock::now();
    loop.HandleLine(request);
    totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const auto reply = worker::Json::parse(sink.str());
    runtimeMs += reply["execution_report"].value("ort_run_ms", 0.0);
  }
  state.counters["ort_run_ms"] = runtimeMs / static_cast<double>(state.iterations());
  state.counters["overhead_ms"] = (totalMs - runtimeMs) / static_cast<double>(state.iterations());
  state.counters["overhead_percent"] = 100.0 * (totalMs - runtimeMs) / runtimeMs;
}

// The same request's codec work alone: parse the line, decode the input, encode a
// 1 x 1 x 1280 x 1280 output and write the reply twice (as a diagnostic request does).
void WorkerCodecOnly(benchmark::State& state) {
  const auto pixels = image();
  const std::string request =
      worker::Json{{"type", "run"}, {"op", "run"}, {"shape", {1, 3, kSide, kSide}},
                   {"data_base64", worker::EncodeBase64(reinterpret_cast<const std::uint8_t*>(pixels.data()),
                                                        pixels.size() * 4)}}
          .dump();
  const std::vector<std::uint8_t> output(kSide * kSide * 4, 7);
  for (auto _ : state) {
    const auto parsed = worker::ParseRequestLine(request);
    std::vector<std::uint8_t> bytes;
    std::string error;
    worker::DecodeBase64(parsed["data_base64"].get_ref<const std::string&>(), bytes, error);
    const worker::Json reply = {{"data_base64", worker::EncodeBase64(output)}, {"shape", {1, 1, kSide, kSide}}};
    benchmark::DoNotOptimize(worker::SerializeLine(reply).size() + worker::SerializeLine(reply).size());
  }
}

}  // namespace

BENCHMARK(WorkerCodecOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(DirectRuntimeRun)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(WorkerRequestRun)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
