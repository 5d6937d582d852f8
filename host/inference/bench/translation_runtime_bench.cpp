// Tokens per second of the host's llama.cpp runtime on real weights (Gemma 3 270M), to set beside
// llama.cpp's own figure on the same file and threads:
//   llama-bench -m <file> -t 1 -p 0 -n 64 -r 3 (and -t 4)
// Generation alone ("tg" there): the runtime's generated tokens per second of a greedy run.
#include <benchmark/benchmark.h>

#include "host/inference/translation_generation.h"
#include "host/inference/translation_runtime.h"

namespace {

using namespace host;

void BM_HostRuntimeGeneration(benchmark::State& state) {
  TranslationLoadRequest load;
  load.path = GEMMA_WEIGHTS_GGUF;
  load.modelId = "bench";
  load.promptFamily = "translateGemma";
  load.requestedBackend = "cpu";
  load.cpuThreads = static_cast<std::int32_t>(state.range(0));
  load.cpuBatchThreads = load.cpuThreads;
  load.contextTokens = 2048;
  common::Expected<std::unique_ptr<TranslationNativeRuntime>> runtime = loadTranslationModel(load);
  if (!runtime) {
    state.SkipWithError(runtime.error().code.toStdString().c_str());
    return;
  }
  TranslationRunRequest run;
  run.prompt = {"Write a long story about the sea, the wind and a small boat.", "en", "en", "English", "English", "", ""};
  run.maxNewTokens = 64;
  run.decodingConfig.temperature = 0;
  run.decodingConfig.repetitionPenalty = 1.0f;
  run.requestId = "bench";
  double tokens = 0;
  double seconds = 0;
  for (auto _ : state) {
    TranslationRunOutput output;
    if (!generateTranslation(**runtime, run, {}, &output)) {
      state.SkipWithError("the run failed");
      return;
    }
    tokens += static_cast<double>(output.generatedTokens);
    seconds += output.report.generatedTokensPerSecond > 0
                   ? static_cast<double>(output.generatedTokens) / output.report.generatedTokensPerSecond
                   : 0;
  }
  state.counters["generated_tokens_per_second"] = seconds > 0 ? tokens / seconds : 0;
  state.counters["tokens_per_run"] = tokens / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HostRuntimeGeneration)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
