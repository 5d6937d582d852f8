// Whole-program timings of the host on the test display (run under scripts/test-session):
// hotkey press to "globalHotkeyPressed" in the app module, "prepareCaptureWindow" to an
// answered "presentCaptureFrame", and the first OCR model loads of a fresh host (the host's part
// of a user's first OCR or local translation: the inference runtimes are opened on first use).
#include <benchmark/benchmark.h>

#include <QThread>
#include <chrono>

#include "host/host_program.h"
#include "platform/system/input_synthesis.h"

namespace {

using common::Json;

std::int64_t nowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void setDefaults() {
  if (qEnvironmentVariableIsEmpty("TOLVANE_BIN_DIR")) qputenv("TOLVANE_BIN_DIR", HOST_BENCH_BIN_DIR);
  if (qEnvironmentVariableIsEmpty("HOST_TEST_MODULE")) qputenv("HOST_TEST_MODULE", HOST_BENCH_MODULE);
}

std::vector<Json> linesWith(const host::testing::HostProgram& program, const char* key, const char* value) {
  std::vector<Json> found;
  for (const Json& line : program.output()) {
    if (line.value(key, "") == value) found.push_back(line);
  }
  return found;
}

void BM_HotkeyToApp(benchmark::State& state) {
  setDefaults();
  host::testing::HostProgram program;
  QProcess* process = program.start(Json::array({Json{{"method", "registerGlobalHotkey"},
                                                       {"arguments", {{"hotkey", "CTRL+SHIFT+F12"}}}},
                                                 Json{{"wait", 600000}}}));
  if (!process || !program.waitFor([](const Json& l) { return l.value("kind", "") == "success"; })) {
    state.SkipWithError("host did not start");
    return;
  }
  platform::system::InputSynthesis input;
  constexpr std::uint32_t kControl = 0xffe3, kShift = 0xffe1, kF12 = 0xffc9;
  size_t seen = 0;
  for (auto _ : state) {
    const std::int64_t start = nowMicros();
    (void)input.keyPress(kControl);
    (void)input.keyPress(kShift);
    (void)input.keyPress(kF12);
    std::vector<Json> events;
    for (int i = 0; i < 2000 && (events = linesWith(program, "event", "globalHotkeyPressed")).size() <= seen; ++i) {
      QThread::usleep(200);
    }
    (void)input.keyRelease(kF12);
    (void)input.keyRelease(kShift);
    (void)input.keyRelease(kControl);
    if (events.size() <= seen) {
      state.SkipWithError("no globalHotkeyPressed");
      break;
    }
    seen = events.size();
    state.SetIterationTime(static_cast<double>(events.back()["t"].get<std::int64_t>() - start) / 1e6);
    QThread::msleep(30);
  }
  process->kill();
  process->waitForFinished();
}
BENCHMARK(BM_HotkeyToApp)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_PrepareToPresent(benchmark::State& state) {
  setDefaults();
  host::testing::HostProgram program;
  constexpr int kRounds = 20;
  Json script = Json::array();
  for (int i = 0; i < kRounds; ++i) {
    for (const char* method : {"prepareCaptureWindow", "setCaptureWindowBounds", "activateCaptureSurface",
                               "presentCaptureFrame", "restoreCaptureWindowFrame", "presentRestoredFrame"}) {
      script.push_back(Json{{"method", method}});
    }
  }
  script.push_back(Json{{"close", true}});
  QProcess* process = program.start(script);
  if (!process || program.runToEnd(process, 60000) != 0) {
    state.SkipWithError("host run failed");
    return;
  }
  const auto prepares = linesWith(program, "method", "prepareCaptureWindow");
  const auto presents = linesWith(program, "method", "presentCaptureFrame");
  if (prepares.size() != kRounds || presents.size() != kRounds) {
    state.SkipWithError("missing replies");
    return;
  }
  size_t i = 0;
  for (auto _ : state) {
    const size_t k = i++ % kRounds;
    state.SetIterationTime(
        static_cast<double>(presents[k]["t"].get<std::int64_t>() - prepares[k]["sent"].get<std::int64_t>()) / 1e6);
  }
}
BENCHMARK(BM_PrepareToPresent)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// A fresh host per iteration; its app asks for the text detector and recogniser of the OCR
// models, `state.range(0)` ms after its start (0: at once, before the runtimes' own opening).
void BM_FirstOcrModelsLoad(benchmark::State& state) {
  setDefaults();
  const QString models = qEnvironmentVariable("OCR_MODELS_DIR");
  if (models.isEmpty()) {
    state.SkipWithError("OCR_MODELS_DIR is not set");
    return;
  }
  const auto load = [](const QString& file) {
    return Json{{"method", "loadModel"}, {"channel", "app.inference"}, {"arguments", {{"path", file.toStdString()}}}};
  };
  for (auto _ : state) {
    host::testing::HostProgram program;
    Json script = Json::array();
    if (state.range(0) > 0) script.push_back(Json{{"wait", state.range(0)}});
    script.push_back(load(models + QStringLiteral("/ch_PP-OCRv4_det_infer.onnx")));
    script.push_back(load(models + QStringLiteral("/ch_PP-OCRv4_rec_infer.onnx")));
    script.push_back(Json{{"close", true}});
    QProcess* process = program.start(script);
    if (!process || program.runToEnd(process, 60000) != 0) {
      state.SkipWithError("host run failed");
      return;
    }
    const auto loads = linesWith(program, "method", "loadModel");
    if (loads.size() != 2 || loads[1].value("kind", "") != "success") {
      state.SkipWithError(loads.empty() ? "no reply" : loads.back().dump().c_str());
      return;
    }
    state.SetIterationTime(
        static_cast<double>(loads[1]["t"].get<std::int64_t>() - loads[0]["sent"].get<std::int64_t>()) / 1e6);
  }
}
// One start per repetition: the repetitions give min / median / max.
BENCHMARK(BM_FirstOcrModelsLoad)->Arg(0)->Arg(6000)->UseManualTime()->Iterations(1)->Repetitions(8)->Unit(benchmark::kMillisecond);

}  // namespace
