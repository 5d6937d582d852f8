// Tokens per second of the three SMaLL-100 decode paths on the copy-model fixture, side by side:
// the cache kept in the worker, the cache sent from the app each step, and the monolithic model.
// The fixture's layers are tiny, so this shows what each route costs per token, not model speed.
//   build/bin/translation_pipelines_bench --benchmark_filter=Decode
#include <cstdio>
#include <optional>

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include "app/core/inference/inference_resource_coordinator.h"
#include "app/core/inference/native_inference_bridge.h"
#include "app/core/translation/pipelines/small100_onnx_pipeline.h"
#include "common/wait_for_task.h"
#include "platform/engine/binary_messenger.h"
#include "platform/system/cpu_cap_job.h"

namespace {

using app::Small100OnnxPipeline;

struct Route {
  platform::BinaryMessenger appSide;
  platform::BinaryMessenger hostSide;
  app::InferenceResourceCoordinator coordinator;
  std::unique_ptr<app::NativeInferenceBridge> bridge;
  Route() {
    platform::BinaryMessenger::link(appSide, hostSide);
    bridge = std::make_unique<app::NativeInferenceBridge>(appSide, coordinator, app::NativeInferenceBridge::Options{});
  }
};

Route& route() {
  static Route instance;
  return instance;
}

std::shared_ptr<Small100OnnxPipeline> pipelineFor(const char* package, bool workerState) {
  return common::waitForTask(Small100OnnxPipeline::load(
      QStringLiteral(TOLVANE_BENCH_FIXTURES "/small100/") + QLatin1String(package), app::InferencePriority::interactive,
      {app::nativeModelLoaderOf(*route().bridge), &common::systemClock(), workerState}));
}

// 120 words in a cycle of 12, so the copy model writes 120 tokens and no repetition stops it.
app::TranslationGenerationRequest request(int serial) {
  const char* words[] = {"hello", "world", "tolvane", "translate", "this", "text", "a", "b", "7", "你好", "世界", "翻译"};
  QString text;
  for (int i = 0; i < 120; ++i) text += QString::fromUtf8(words[i % 12]) + QLatin1Char(' ');
  app::TranslationGenerationRequest r;
  r.requestId = QStringLiteral("bench-%1").arg(serial);
  r.text = text;
  r.targetLanguage = QStringLiteral("en");
  r.maxNewTokens = 512;
  return r;
}

void decode(benchmark::State& state, const char* package, bool workerState) {
  const auto pipeline = pipelineFor(package, workerState);
  static int serial = 0;
  common::waitForTask(pipeline->translate(request(++serial)));  // warm
  qint64 tokens = 0;
  for (auto _ : state) tokens += common::waitForTask(pipeline->translate(request(++serial))).generatedTokens;
  state.counters["tokens_per_second"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
  common::waitForTask(pipeline->dispose());
}

void DecodeWorkerResident(benchmark::State& state) { decode(state, "split", true); }
void DecodeInApplication(benchmark::State& state) { decode(state, "split", false); }
void DecodeMonolithic(benchmark::State& state) { decode(state, "monolithic", true); }

}  // namespace

BENCHMARK(DecodeWorkerResident)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(DecodeInApplication)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(DecodeMonolithic)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// The worker refuses CPU sessions outside a capped job; the launcher joins the job named here.
int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  std::optional<platform::system::CpuCapJob> job;
  const auto leaf = "Orlisk.CpuGuard.bench." + std::to_string(::getpid());
  if (!platform::system::CpuCapJob::create(leaf, job).ok() ||
      !job->setCpuRate({platform::system::kCpuRateControlEnable | platform::system::kCpuRateControlHardCap, 7000})
           .ok()) {
    std::fprintf(stderr, "translation_pipelines_bench: no writable cgroup for a CPU-capped job\n");
    return 1;
  }
  qputenv("QUORVEL_CPU_GUARD_JOB_NAME", QByteArray::fromStdString(job->name()));
  qputenv("TOLVANE_TEST_WORKER_PROGRAM", TOLVANE_BENCH_WORKER);
  qputenv("QUORVEL_INFERENCE_WORKER", TOLVANE_BENCH_LAUNCHER);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  common::waitForTask(route().bridge->dispose());
  job->destroy();
  return 0;
}
