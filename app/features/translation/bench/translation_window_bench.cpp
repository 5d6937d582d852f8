// One whole local translation of an article by the window, against a scripted main window that
// answers every segment at once from replies prepared beforehand: what is timed is the window's
// own work (planning, the segment loop with its state updates, assembly and the final gate).
#include <benchmark/benchmark.h>

#include <QHash>

#include "app/features/translation/translation_controller.h"
#include "app/features/translation/translation_test_gateway.h"
#include "common/wait_for_task.h"

namespace {

using namespace app;
using common::Json;

void BM_TranslateArticle(benchmark::State& state) {
  testing::ScriptedMainWindow main;
  main.installDefaults();
  QHash<QString, Json> prepared;
  main.answer = [&](const Json& payload) {
    const QString text = QString::fromStdString(payload.value("text", std::string()));
    auto found = prepared.find(text);
    if (found == prepared.end()) found = prepared.insert(text, main.translatedReply(payload));
    return *found;
  };
  TranslationGateway gateway{main.call()};
  TranslationControllerDependencies d;
  d.gateway = &gateway;
  TranslationController controller(std::move(d));
  common::waitForTask(controller.initialized());
  ToolInput input;
  input.assetId = QStringLiteral("text-1");
  input.kind = ToolInputKind::text;
  input.text = testing::chineseArticle(static_cast<int>(state.range(0)));
  common::waitForTask(controller.acceptInput(input));
  common::waitForTask(controller.translate());  // fills the prepared replies
  if (controller.state().status != TranslationStatus::success) state.SkipWithError("the warm-up translation failed");
  for (auto _ : state) {
    main.calls.clear();
    common::waitForTask(controller.translate());
  }
  state.counters["segments"] = controller.state().progressive.segmentCount;
}
BENCHMARK(BM_TranslateArticle)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
