// One segment's route in the main window, from the tool window's "translation.translateRequested"
// to its reply, without the model's own time: the message registry, the request checks, the
// install check on a real models root, the pipeline cache hit, the output check, the reply map and
// the timing ledger entry. The engine answers at once.
#include <benchmark/benchmark.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/models/downloads/model_download_manager.h"
#include "app/core/models/registry/model_file_verifier.h"
#include "app/core/models/registry/model_registry.h"
#include "app/core/translation/service/translation_inference_service.h"
#include "app/core/translation/service/translation_messages.h"
#include "app/core/translation/timing/translation_observability_ledger.h"
#include "app/core/translation/translation_message_names.h"
#include "common/crypto.h"
#include "common/wait_for_task.h"

namespace {

using common::Json;

const QString kModel = QStringLiteral("translation/hy-mt2-1.8b-q4");

class InstantPipeline : public app::TranslationPipeline {
 public:
  QCoro::Task<app::TranslationGenerationResult> translate(app::TranslationGenerationRequest) override {
    app::TranslationGenerationResult result;
    result.text = QStringLiteral("这是第一段的译文，包含一个数字 42 和一个名字 Tolvane。它会被完整地检查一遍。");
    result.generatedTokens = 40;
    result.executionReport = Json{{"provider", "bench"}, {"output_bytes", 120}};
    co_return result;
  }
  QCoro::Task<void> cancel(QString) override { co_return; }
  QCoro::Task<void> dispose() override { co_return; }
  std::optional<app::TranslationExecutionReport> executionReport() const override { return std::nullopt; }
};

struct Route {
  QTemporaryDir dir;
  app::ModelRegistryCaches caches;
  app::ModelFileVerifier verifier;
  app::ModelRegistry registry{dir.path(), caches, verifier};
  app::ModelInstallTables tables;
  app::ModelDownloadManager downloads{tables, verifier};
  app::TranslationObservabilityLedger ledger{dir.filePath(QStringLiteral("diagnostics"))};
  std::shared_ptr<InstantPipeline> pipeline = std::make_shared<InstantPipeline>();
  app::TranslationInferenceService service{dependencies()};
  app::MessageRegistry messages{app::MessageRegistry::failWith("UNKNOWN")};

  Route() {
    const QString folder = registry.modelDir(kModel);
    QDir().mkpath(folder + "/v1");
    const QByteArray bytes("model");
    QFile file(folder + "/v1/model.gguf");
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    file.close();
    QFile pointer(folder + "/current.json");
    pointer.open(QIODevice::WriteOnly);
    pointer.write(R"({"version":"v1","id":"translation/hy-mt2-1.8b-q4"})");
    pointer.close();
    const app::LocalModelManifest manifest{
        kModel, "v1", {{"https://x/model.gguf", common::sha256Hex(bytes), bytes.size(), "model.gguf", {}}}, "MIT", {}};
    service.registerCore(kModel, [manifest] { return manifest; });
    app::registerTranslationMessages(messages, app::translationMessageTarget(service));
  }
  app::TranslationInferenceService::Dependencies dependencies() {
    app::TranslationInferenceService::Dependencies d;
    d.registry = &registry;
    d.downloads = &downloads;
    d.ledger = &ledger;
    d.build = [this](QString, QString, app::InferencePriority) -> QCoro::Task<std::shared_ptr<app::TranslationPipeline>> {
      co_return pipeline;
    };
    d.isProductionReady = [](const app::TranslationModelSpec&) { return true; };  // the catalog lacks digests
    return d;
  }
  Json translate(int index) {
    app::MessageContext call;
    call.kind = QStringLiteral("translation");
    call.method = app::kTranslationTranslateRequested.toQString();
    call.payload = {{"requestId", "bench-" + std::to_string(index)},
                    {"parentRequestId", "workflow"},
                    {"attemptId", "bench-" + std::to_string(index) + ":segment-0"},
                    {"trigger", "initial"},
                    {"text",
                     "This is the first segment of the text, with a number 42 and a name, Tolvane. It is "
                     "checked once in full."},
                    {"source", "英语"},
                    {"target", "简体中文"},
                    {"modelId", kModel.toStdString()},
                    {"segmentIndex", 0},
                    {"segmentCount", 1}};
    return common::waitForTask(messages.dispatch(std::move(call)));
  }
};

void BM_OneSegmentRouteWithoutModelTime(benchmark::State& state) {
  Route route;
  if (route.translate(-1)["ok"] != true) state.SkipWithError("the warm-up request failed");
  int index = 0;
  for (auto _ : state) {
    const Json reply = route.translate(index++);
    benchmark::DoNotOptimize(reply);
  }
}
BENCHMARK(BM_OneSegmentRouteWithoutModelTime)->Unit(benchmark::kMillisecond);

}  // namespace
