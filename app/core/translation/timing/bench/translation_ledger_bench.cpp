// 10,000 ledger events recorded one after another, each awaited, into a real file.
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/core/translation/timing/translation_observability_ledger.h"
#include "common/wait_for_task.h"

namespace {

QCoro::Task<void> recordEvents(app::TranslationObservabilityLedger& ledger, int count) {
  for (int i = 0; i < count; ++i) {
    const std::string id = "bench-" + std::to_string(i);
    common::Json event{{"requestId", id},
                       {"attemptId", id + ":translation"},
                       {"event", "translation_completed"},
                       {"success", true},
                       {"totalElapsedMs", 120 + i % 7},
                       {"modelId", "translation/hy-mt2-1.8b-q4"},
                       {"inputSha256", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"}};
    co_await ledger.record(std::move(event));
  }
}

// The ledger's folder and its teardown are not timed: only the records are.
void BM_Record10000Events(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir dir;
    auto ledger = std::make_unique<app::TranslationObservabilityLedger>(dir.filePath(QStringLiteral("diagnostics")));
    state.ResumeTiming();
    common::waitForTask(recordEvents(*ledger, 10'000));
    state.PauseTiming();
    ledger.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Record10000Events)->Unit(benchmark::kMillisecond);

// The same events recorded without waiting in between, as the service records them.
void BM_Record10000EventsUnawaited(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir dir;
    auto ledger = std::make_unique<app::TranslationObservabilityLedger>(dir.filePath(QStringLiteral("diagnostics")));
    std::vector<QCoro::Task<void>> pending;
    pending.reserve(10'000);
    state.ResumeTiming();
    for (int i = 0; i < 10'000; ++i)
      pending.push_back(ledger->record({{"requestId", "bench-" + std::to_string(i)}, {"success", true}}));
    for (auto& task : pending) common::waitForTask(std::move(task));
    state.PauseTiming();
    pending.clear();
    ledger.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Record10000EventsUnawaited)->Unit(benchmark::kMillisecond);

}  // namespace
