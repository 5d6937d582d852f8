// Event-stream parsing against a plain memchr line split, and failure-body redaction and
// classification, at two sizes each to show that the work grows linearly.
#include <benchmark/benchmark.h>

#include <QString>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/core/ai/gateway/ai_failure_diagnostics.h"
#include "app/core/ai/gateway/ai_sse_parser.h"

namespace {

std::string eventStream(std::size_t bytes) {
  const std::string events[] = {
      "data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\"Hello, this is a streamed reply\"}}]}\n\n",
      "data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\"你好，这是流式输出的一段中文内容。\"}}]}\r\n\r\n",
      ": keep-alive\n",
      "data: {\"choices\":[{\"index\":0,\"delta\":{\"reasoning_content\":\"thinking about it\"}}]}\n\n",
  };
  std::string stream;
  stream.reserve(bytes + 200);
  for (std::size_t i = 0; stream.size() < bytes; ++i) stream += events[i % 4];
  return stream;
}

void BM_SseParse(benchmark::State& state) {
  const std::string stream = eventStream(static_cast<std::size_t>(state.range(0)));
  const auto chunk = static_cast<std::size_t>(state.range(1));
  std::size_t count = 0;
  const app::ai::AiSseParser::Sink sink = [&count](std::string_view payload) { count += payload.size(); };
  for (auto _ : state) {
    app::ai::AiSseParser parser;
    for (std::size_t at = 0; at < stream.size(); at += chunk) parser.feed(std::string_view(stream).substr(at, chunk), sink);
    parser.finish(sink);
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_SseParse)->Args({2'500'000, 1})->Args({10'000'000, 1})->Args({2'500'000, 4096})->Args({10'000'000, 4096})
    ->Unit(benchmark::kMillisecond);

// The floor: the same pieces cut into lines with memchr, a line that spans pieces carried over,
// each line handed on as a view; no checks, no fields.
void BM_MemchrLineSplit(benchmark::State& state) {
  const std::string stream = eventStream(static_cast<std::size_t>(state.range(0)));
  const auto chunk = static_cast<std::size_t>(state.range(1));
  std::size_t count = 0;
  const std::function<void(std::string_view)> sink = [&count](std::string_view line) { count += line.size(); };
  for (auto _ : state) {
    std::string carry;
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
      std::string_view bytes = std::string_view(stream).substr(at, chunk);
      while (const void* found = std::memchr(bytes.data(), '\n', bytes.size())) {
        const std::size_t lf = static_cast<const char*>(found) - bytes.data();
        if (carry.empty()) {
          sink(bytes.substr(0, lf));
        } else {
          carry.append(bytes.substr(0, lf));
          sink(carry);
          carry.clear();
        }
        bytes.remove_prefix(lf + 1);
      }
      carry.append(bytes);
    }
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_MemchrLineSplit)->Args({2'500'000, 1})->Args({10'000'000, 1})->Args({2'500'000, 4096})
    ->Args({10'000'000, 4096})->Unit(benchmark::kMillisecond);

QString failureBody(int bytes) {
  const QString pieces[] = {
      QStringLiteral("{\"error\":{\"message\":\"Incorrect API key provided: sk-abcdefghijklmnop1234\",\"type\":\"invalid_request_error\"}}\n"),
      QStringLiteral("Authorization: Bearer abc.def.ghi\nGET https://user:pass@api.example.com/v1?api_key=xyz&model=gpt\n"),
      QStringLiteral("image input was received but the model reported that vision is unsupported here at this time\n"),
      QStringLiteral("供应商返回的错误说明，包含一些中文文本以及 password=\"secret value\" 之类的字段。\n"),
  };
  QString body;
  for (int i = 0; body.toUtf8().size() < bytes; ++i)
    for (int j = 0; j < 64; ++j) body += pieces[(i + j) % 4];
  return body;
}

void BM_RedactFailureBody(benchmark::State& state) {
  const QString body = failureBody(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(app::ai::redactAiDiagnostics(body));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.toUtf8().size()));
}
BENCHMARK(BM_RedactFailureBody)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_ClassifyFailureBody(benchmark::State& state) {
  // No rule matches, so every pattern scans the whole body.
  QString body = failureBody(static_cast<int>(state.range(0)));
  body.replace(QStringLiteral("vision"), QStringLiteral("vis1on"));
  body.replace(QStringLiteral("image"), QStringLiteral("imag3"));
  for (auto _ : state) benchmark::DoNotOptimize(app::ai::classifyAiResponse(500, body));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.toUtf8().size()));
}
BENCHMARK(BM_ClassifyFailureBody)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
