// The gateway under hostile loopback providers: how long the event loop goes without a turn, the
// peak memory of the process, and how soon a stop takes effect.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <limits>

#include <sys/resource.h>

#include "app/core/ai/gateway/testing/gateway_test_support.h"
#include "common/wait_for_task.h"

namespace {

using app::ai::AiChatGateway;
using app::ai::AiReplyLimits;
using app::ai::testing::chatRequest;
using app::ai::testing::drainStream;
using tolvane::test::LoopbackHttpServer;

double peakRssMegabytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

struct Provider {
  LoopbackHttpServer server{{.threading = LoopbackHttpServer::Threading::own}};
  app::ai::testing::MemoryKeys keys;
  Provider() { keys.keys["deepseek-local"] = "sk-bench"; }
  app::ai::AiGatewayRequest request() const {
    return chatRequest(server.baseUrl(), app::ai::ConfiguredAiApiFormat::chatCompletions);
  }
};

// A provider writing content events without pause until the 32 MB bound ends the reply.
void BM_FloodToTheBound(benchmark::State& state) {
  Provider provider;
  AiChatGateway gateway(provider.keys);
  qint64 longest = 0;
  for (auto _ : state) {
    provider.server.enqueue(app::ai::testing::floodingStream());
    QTimer ticker;
    QElapsedTimer sinceTick;
    QObject::connect(&ticker, &QTimer::timeout, [&] { longest = std::max(longest, sinceTick.restart()); });
    sinceTick.start();
    ticker.start(10);
    const auto outcome = drainStream(gateway, provider.request());
    benchmark::DoNotOptimize(outcome.events.size());
    if (!outcome.failure || outcome.failure->category() != QStringLiteral("tooLarge")) state.SkipWithError("no bound");
  }
  state.counters["longestLoopGapMs"] = static_cast<double>(longest);
  state.counters["peakRssMB"] = peakRssMegabytes();
}
BENCHMARK(BM_FloodToTheBound)->Iterations(3)->Unit(benchmark::kMillisecond);

// An endless keep-alive stream stopped after 200 ms: from the stop to the end of the stream.
void BM_StopDuringAFlood(benchmark::State& state) {
  Provider provider;
  AiReplyLimits endless;
  endless.bodyBytes = std::numeric_limits<qsizetype>::max();
  AiChatGateway gateway(provider.keys, endless);
  qint64 slowest = 0;
  for (auto _ : state) {
    provider.server.enqueue(app::ai::testing::repeatingReply(": keep-alive\n", std::int64_t{1} << 40, "text/event-stream"));
    common::CancelToken stop;
    QElapsedTimer sinceStop;
    QTimer::singleShot(200, [&] {
      sinceStop.start();
      stop.cancel(QStringLiteral("stop"));
    });
    const auto outcome = drainStream(gateway, provider.request(), stop);
    slowest = std::max(slowest, sinceStop.elapsed());
    benchmark::DoNotOptimize(outcome.failure.has_value());
  }
  state.counters["stopEffectiveMs"] = static_cast<double>(slowest);
  state.counters["peakRssMB"] = peakRssMegabytes();
}
BENCHMARK(BM_StopDuringAFlood)->Iterations(5)->Unit(benchmark::kMillisecond);

// One tool call whose arguments are 30 MB of text, under the 32 MB bound of a reply: the process's
// peak (run it alone with --benchmark_filter to read the peak of this case only).
void BM_HugeToolCallArguments(benchmark::State& state) {
  Provider provider;
  AiChatGateway gateway(provider.keys);
  const QByteArray content(30 << 20, 'a');
  // The arguments travel as a JSON text inside the reply's JSON: {"content":"aaa..."} escaped once.
  const QByteArray reply = R"({"choices":[{"index":0,"message":{"role":"assistant","content":"","tool_calls":[{"id":"c1","type":"function","function":{"name":"file_write","arguments":"{\"content\":\")" +
                           content + R"(\"}"}}]}}]})";
  state.counters["fixturePeakRssMB"] = peakRssMegabytes();  // the bench's own texts, before any exchange
  for (auto _ : state) {
    provider.server.enqueue(tolvane::test::HttpReply::json(200, reply));
    const auto response = common::waitForTask(gateway.send(provider.request(), {}));
    if (response.toolCalls.size() != 1) state.SkipWithError("no tool call");
    benchmark::DoNotOptimize(response.toolCalls.front().arguments.size());
  }
  state.counters["peakRssMB"] = peakRssMegabytes();
}
BENCHMARK(BM_HugeToolCallArguments)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
