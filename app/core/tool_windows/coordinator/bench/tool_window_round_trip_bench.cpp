// The round trip of one enveloped call from a tool window to the main window and back, in one
// process: the group window's engine (the stand-in module) calls the main engine's coordinator,
// which decodes the envelope, dispatches it and answers; the reply is decoded in the tool
// window's engine. Measured for a call with an empty payload ("toolWindow.hidden") and for one
// carrying a history save of about 2 KiB whose service answers at once, each through the event loop
// as in the product. Set TOOL_GROUP_TEST_MODULE to use another build of the stand-in module.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>

#include <optional>

#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/history/history_messages.h"
#include "app/core/history/history_record.h"
#include "app/core/tool_windows/coordinator/testing/tool_window_test_host.h"
#include "app/core/tool_windows/tool_windows_message_names.h"
#include "common/wait_for_task.h"

namespace {

using namespace app;
using common::Json;

void ensureApplication() {
  static int argc = 1;
  static char name[] = "tool_window_bench";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* instance = new QApplication(argc, argv);
  (void)instance;
}

QString modulePath() {
  const QByteArray fromEnvironment = qgetenv("TOOL_GROUP_TEST_MODULE");
  return fromEnvironment.isEmpty() ? QStringLiteral(TOOL_GROUP_TEST_MODULE_DEFAULT) : QString::fromLocal8Bit(fromEnvironment);
}

void roundTrip(benchmark::State& state, MessageName method, Json payload) {
  ensureApplication();
  testing::ToolWindowTestHost host(modulePath());
  ToolWindowCoordinator& coordinator = host.coordinator();
  common::waitForTask(coordinator.initialize());
  // The save as the history registers it, with a store that answers at once.
  coordinator.messages().add(kHistorySave, [](HistorySaveRequest) -> QCoro::Task<HistorySaveReply> {
    HistoryRecord record;
    record.id = QStringLiteral("r1");
    co_return HistorySaveReply{HistoryToolContext{record.id, record.contentRevision}};
  });
  const QString window = common::waitForTask(coordinator.ensure(DesktopWindowKind::history));
  platform::MultiWindow* toolWindow = host.host().find(window);
  const QString mainId = host.mainWindow().windowId();
  const Json envelope = {{"protocolVersion", 1}, {"requestId", "1-0"}, {"kind", "history"}, {"method", method.toStdString()},
                         {"payload", std::move(payload)}};
  const QString name = method.toQString();

  for (auto _ : state) {
    std::optional<platform::MethodResult> reply;
    toolWindow->invokeMethod(mainId, name, envelope, [&](const platform::MethodResult& r) { reply = r; });
    while (!reply) QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (!reply->isSuccess()) state.SkipWithError("the call failed");
  }
}

void BM_EnvelopedRoundTripEmptyPayload(benchmark::State& state) { roundTrip(state, kToolWindowHidden, Json::object()); }

void BM_EnvelopedRoundTripHistorySave(benchmark::State& state) {
  Json payload = {{"kind", "ocr"}, {"title", "截图 OCR"}, {"explicitSave", true}};
  payload["ocrText"] = std::string(2000, 'x');
  roundTrip(state, kHistorySaveRequested, std::move(payload));
}

BENCHMARK(BM_EnvelopedRoundTripEmptyPayload)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnvelopedRoundTripHistorySave)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
