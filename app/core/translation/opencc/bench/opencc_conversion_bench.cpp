// 100 KB of simplified Chinese converted with the real runtime folder's dictionaries.
#include <benchmark/benchmark.h>

#include "app/core/translation/opencc/translation_open_cc_runtime.h"
#include "common/wait_for_task.h"

namespace {

QString hundredKilobytes() {
  const QString line = QStringLiteral("这个软件的网络设置很简单，鼠标和键盘都可以用。\n");
  return line.repeated(100'000 / line.toUtf8().size() + 1);
}

QString convert(app::TranslationOpenCcRuntime& runtime, const QString& text) {
  return common::waitForTask(runtime.convert(text, app::OpenCcConversionDirection::simplifiedToTraditional, {}));
}

// A runtime that has converted before: its configuration and dictionaries are loaded.
void BM_OpenCcConvert100KB(benchmark::State& state) {
  const auto runtime = app::TranslationOpenCcRuntime::load(QStringLiteral(TOLVANE_BENCH_OPENCC_RUNTIME));
  const QString text = hundredKilobytes();
  convert(*runtime, QStringLiteral("软件"));
  for (auto _ : state) benchmark::DoNotOptimize(convert(*runtime, text));
  state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
}
BENCHMARK(BM_OpenCcConvert100KB)->Unit(benchmark::kMillisecond);

// The first conversion of a window: the runtime found and its dictionaries loaded, then converted.
void BM_OpenCcFirstConvert100KB(benchmark::State& state) {
  const QString text = hundredKilobytes();
  for (auto _ : state) {
    const auto runtime = app::TranslationOpenCcRuntime::load(QStringLiteral(TOLVANE_BENCH_OPENCC_RUNTIME));
    benchmark::DoNotOptimize(convert(*runtime, text));
  }
}
BENCHMARK(BM_OpenCcFirstConvert100KB)->Unit(benchmark::kMillisecond);

}  // namespace
