// Channel costs: codec encode+decode of large values and one in-process method-call round trip.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>

#include "platform/engine/binary_messenger.h"
#include "platform/engine/method_channel.h"
#include "platform/engine/standard_codec.h"
#include "platform/engine/standard_method_codec.h"

namespace {

using common::Json;
using platform::StandardMessageCodec;

void encodeDecode(benchmark::State& state, const Json& value) {
  qsizetype bytes = 0;
  for (auto _ : state) {
    QByteArray encoded = StandardMessageCodec::encode(value);
    auto decoded = StandardMessageCodec::decode(encoded);
    if (!decoded) state.SkipWithError(decoded.error.c_str());
    bytes = encoded.size();
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_CodecByteList1MiB(benchmark::State& state) {
  std::vector<std::uint8_t> data(1 << 20);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 31);
  encodeDecode(state, Json::binary(std::move(data)));
}
BENCHMARK(BM_CodecByteList1MiB);

void BM_CodecMap1000Keys(benchmark::State& state) {
  Json map = Json::object();
  for (int i = 0; i < 1000; ++i) map["key." + std::to_string(i)] = (i % 3 == 0) ? Json(i) : (i % 3 == 1) ? Json(i * 0.5) : Json("value " + std::to_string(i));
  encodeDecode(state, map);
}
BENCHMARK(BM_CodecMap1000Keys);

// Host side calls the app side of one engine's messenger pair and waits for the reply in the
// event loop, as a channel user does.
void BM_MethodCallRoundTrip(benchmark::State& state) {
  platform::BinaryMessenger hostSide;
  platform::BinaryMessenger appSide;
  platform::BinaryMessenger::link(hostSide, appSide);
  platform::MethodChannel app(appSide, "bench/echo");
  app.setMethodCallHandler([](const platform::MethodCall& call, platform::MethodReply reply) { reply.success(call.arguments); });
  platform::MethodChannel host(hostSide, "bench/echo");
  const Json args = {{"requestId", 1734230400000000LL}, {"method", "ocr.recognizeRequested"}, {"imagePath", "/tmp/x.png"}};
  for (auto _ : state) {
    bool done = false;
    host.invokeMethod("echo", args, [&](const platform::MethodResult& r) {
      done = true;
      benchmark::DoNotOptimize(r);
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}
BENCHMARK(BM_MethodCallRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QApplication qtApp(qtArgc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
