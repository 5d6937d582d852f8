// 100 KB of simplified Chinese converted by the real opencc, process start included.
#include <sys/resource.h>

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include "app/core/translation/opencc/translation_open_cc_runtime.h"
#include "common/wait_for_task.h"

namespace {

double childCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void BM_OpenCcConvert100KB(benchmark::State& state) {
  const auto runtime = app::TranslationOpenCcRuntime::load(QStringLiteral(TOLVANE_BENCH_OPENCC_RUNTIME));
  const QString line = QStringLiteral("这个软件的网络设置很简单，鼠标和键盘都可以用。\n");
  const QString text = line.repeated(100'000 / line.toUtf8().size() + 1);
  const double childCpuBefore = childCpuMs();
  for (auto _ : state) {
    benchmark::DoNotOptimize(common::waitForTask(
        runtime->convert(text, app::OpenCcConversionDirection::simplifiedToTraditional, {})));
  }
  // The converter's own CPU time per conversion: what the wall time is on an idle machine.
  state.counters["converter_cpu_ms"] = (childCpuMs() - childCpuBefore) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
}
BENCHMARK(BM_OpenCcConvert100KB)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
