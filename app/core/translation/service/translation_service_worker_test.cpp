// A window's request for the SMaLL-100 model through the main window's messages, run on the real
// inference worker with the project's copy model (its greedy token is the next source id, so the
// "translation" is the source text). Also the model's removal beside a running translation.
#include <gtest/gtest.h>
#include <QCryptographicHash>

#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/models/downloads/model_download_failure.h"
#include "app/core/models/registry/model_file_verifier.h"
#include "app/core/models/registry/model_registry.h"
#include "app/core/translation/text/translation_messages.h"
#include "app/core/translation/pipelines/real_worker_test_support.h"
#include "app/core/translation/pipelines/translation_pipeline_builder.h"
#include "app/core/translation/service/translation_inference_service.h"
#include "app/core/translation/service/translation_messages.h"
#include "app/core/translation/timing/translation_observability_ledger.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;

const QString kSmall100 = QStringLiteral("translation/core/small100-int8");

// The real engine, with a call made as each translation starts generating on it.
class ObservedPipeline : public TranslationPipeline {
 public:
  ObservedPipeline(std::shared_ptr<TranslationPipeline> engine, std::function<void()> onRun)
      : engine_(std::move(engine)), onRun_(std::move(onRun)) {}
  QCoro::Task<TranslationGenerationResult> translate(TranslationGenerationRequest request) override {
    onRun_();
    co_return co_await engine_->translate(std::move(request));
  }
  QCoro::Task<void> cancel(QString requestId) override { return engine_->cancel(std::move(requestId)); }
  QCoro::Task<void> dispose() override {
    ++disposals;
    return engine_->dispose();
  }
  std::optional<TranslationExecutionReport> executionReport() const override { return engine_->executionReport(); }
  TranslationPipelineKind kind() const override { return engine_->kind(); }

  int disposals = 0;

 private:
  std::shared_ptr<TranslationPipeline> engine_;
  std::function<void()> onRun_;
};

class TranslationServiceWorkerTest : public testing::RealWorkerTest {
 protected:
  void SetUp() override {
    RealWorkerTest::SetUp();
    if (IsSkipped()) return;
    registry = std::make_unique<ModelRegistry>(dir.filePath("models"), caches, verifier);
    ledger = std::make_unique<TranslationObservabilityLedger>(dir.filePath("models/diagnostics"));
    TranslationInferenceService::Dependencies d;
    d.registry = registry.get();
    d.downloads = &downloads;
    d.ledger = ledger.get();
    d.build = [this, real = defaultTranslationPipelineBuilder(loader())](QString modelId, QString folder,
                                                                          InferencePriority priority) {
      return buildObserved(real, std::move(modelId), std::move(folder), priority);
    };
    service = std::make_unique<TranslationInferenceService>(std::move(d));
    reserveTranslationMessages(messages);
    registerTranslationMessages(messages, translationMessageTarget(*service));
  }
  QCoro::Task<std::shared_ptr<TranslationPipeline>> buildObserved(TranslationPipelineBuilder real, QString modelId,
                                                                  QString folder, InferencePriority priority) {
    QCoro::Task<std::shared_ptr<TranslationPipeline>> building = real(std::move(modelId), std::move(folder), priority);
    auto engine = co_await std::move(building);
    if (!engine) co_return engine;
    auto pipeline = std::make_shared<ObservedPipeline>(engine, [this] {
      if (onRun) onRun();
    });
    observed = pipeline;
    co_return pipeline;
  }
  // A fixture package's files, installed as version "v1" under the manifest they check against.
  LocalModelManifest manifest;
  void install(const QString& package) {
    const QString version = registry->modelDir(kSmall100) + "/v1";
    QDir(version).removeRecursively();
    copyPackage(package, version);
    manifest = LocalModelManifest{kSmall100, QStringLiteral("v1"), {}, QStringLiteral("MIT"), {}};
    for (const QString& name : QDir(version).entryList(QDir::Files)) {
      QFile file(QDir(version).filePath(name));
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      const QByteArray bytes = file.readAll();
      manifest.artifacts.push_back({"https://x/" + name,
                                    QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()),
                                    bytes.size(),
                                    name,
                                    {}});
    }
    write(registry->modelDir(kSmall100) + "/current.json", R"({"version":"v1","id":"translation/core/small100-int8"})");
    service->registerCore(kSmall100, [copy = manifest] { return copy; });
  }
  Json translateHello(const char* requestId) {
    return translate({{"requestId", requestId},
                      {"text", "hello world"},
                      {"source", "英语"},
                      {"target", "德语"},
                      {"modelId", kSmall100.toStdString()}});
  }
  void TearDown() override {
    observed.reset();
    service.reset();
    RealWorkerTest::TearDown();
  }

  Json translate(Json payload) {
    MessageContext call;
    call.method = QStringLiteral("translation.translateRequested");
    call.payload = std::move(payload);
    return waitForTask(messages.dispatch(std::move(call)));
  }

  // "uninstalled" or the code of the uninstall's refusal.
  QString uninstallOutcome() {
    try {
      waitForTask(downloads.uninstall(manifest, registry->modelDir(kSmall100)));
      return QStringLiteral("uninstalled");
    } catch (const ModelInUseException& e) {
      return e.code();
    }
  }
  int leases() const {
    const auto found = tables.leases.find(modelFolderKey(registry->modelDir(kSmall100)));
    return found == tables.leases.end() ? 0 : found->second;
  }

  std::shared_ptr<ObservedPipeline> observed;
  std::function<void()> onRun;
  ModelRegistryCaches caches;
  ModelFileVerifier verifier;
  ModelInstallTables tables;
  ModelDownloadManager downloads{tables, verifier};
  std::unique_ptr<ModelRegistry> registry;
  std::unique_ptr<TranslationObservabilityLedger> ledger;
  std::unique_ptr<TranslationInferenceService> service;
  MessageRegistry messages{MessageRegistry::failWith("UNKNOWN")};
};

TEST_F(TranslationServiceWorkerTest, AWindowsRequestForSmall100RunsOnTheWorkerAndIsRecorded) {
  install(QStringLiteral("small100/split"));
  const Json reply = translateHello("s100-1");
  ASSERT_EQ(reply["ok"], true) << reply.dump();
  EXPECT_EQ(reply["text"], "hello world");
  EXPECT_EQ(reply["effectiveModelId"], kSmall100.toStdString());
  EXPECT_EQ(reply["translationTiming"]["translationTransport"], "worker-json-tensor");
  EXPECT_EQ(reply["translationTiming"]["pipelineCacheHit"], false);
  EXPECT_EQ(reply["finalGateResult"], "accepted");

  // A 1 MB text is refused by the model's token limit with its code, not run.
  const Json large = translate({{"requestId", "s100-2"},
                                {"text", std::string(1 << 20, 'a')},
                                {"source", "英语"},
                                {"target", "德语"},
                                {"modelId", kSmall100.toStdString()}});
  EXPECT_EQ(large["code"], "sourceTokenLimitExceeded") << large.dump().substr(0, 300);
  EXPECT_EQ(large["translationTiming"]["pipelineCacheHit"], true);

  const auto recorded = [&] {
    for (const Json& entry : ledger->entries())
      if (entry.value("requestId", std::string()) == "s100-1") return true;
    return false;
  };
  for (int i = 0; i < 200 && !recorded(); ++i) {
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
  }
  EXPECT_TRUE(recorded());
}

TEST_F(TranslationServiceWorkerTest, BrokenLogitsOfTheModelAnswerFailureCodes) {
  // NaN logits: the worker picks token 0 and the run ends empty, which the service answers as a
  // failed generation at the detokenize stage.
  install(QStringLiteral("small100/nan_logits"));
  const Json nan = translateHello("nan-1");
  EXPECT_EQ(nan["code"], "generationFailed") << nan.dump().substr(0, 400);
  EXPECT_EQ(nan["translationTiming"]["failureStage"], "detokenize");
}

TEST_F(TranslationServiceWorkerTest, LogitsShorterThanTheVocabularyAnswerAFailureCode) {
  install(QStringLiteral("small100/short_logits"));
  const Json shorter = translateHello("short-1");
  EXPECT_EQ(shorter["ok"], false);
  EXPECT_TRUE(shorter["code"].is_string()) << shorter.dump().substr(0, 400);
  EXPECT_TRUE(shorter["error"].is_string());
}

TEST_F(TranslationServiceWorkerTest, AnIdleModelIsRemovedButNotWhileATranslationRunsOnIt) {
  install(QStringLiteral("small100/split"));
  downloads.addUninstallGate([this](QString modelId) { return service->cache().releaseModelForUninstall(std::move(modelId)); });
  const QString version = registry->modelDir(kSmall100) + "/v1";

  // The uninstall asked while the worker generates: refused, the translation ends well.
  std::optional<QString> whileRunning;
  onRun = [&] {
    [](ModelDownloadManager& d, LocalModelManifest m, QString dir, std::optional<QString>& out) -> QCoro::Task<void> {
      try {
        co_await d.uninstall(std::move(m), std::move(dir));
        out = QStringLiteral("uninstalled");
      } catch (const ModelInUseException& e) {
        out = e.code();
      }
    }(downloads, manifest, registry->modelDir(kSmall100), whileRunning);
  };
  const Json reply = translateHello("busy-1");
  ASSERT_EQ(reply["ok"], true) << reply.dump();
  EXPECT_EQ(reply["text"], "hello world");
  EXPECT_EQ(whileRunning, QStringLiteral("MODEL_IN_USE"));
  EXPECT_TRUE(QFileInfo::exists(version + "/decoder_model_merged.onnx"));
  EXPECT_EQ(observed->disposals, 0);
  EXPECT_EQ(leases(), 1);

  // Idle now, though still loaded: the uninstall unloads it, gives its lease back and removes it.
  onRun = nullptr;
  ASSERT_TRUE(service->cache().isLoaded(kSmall100));
  EXPECT_EQ(uninstallOutcome(), "uninstalled");
  EXPECT_EQ(observed->disposals, 1);
  EXPECT_EQ(leases(), 0);
  EXPECT_FALSE(QFileInfo::exists(registry->modelDir(kSmall100)));
  EXPECT_TRUE(service->cache().loadedModelIds().isEmpty());
  EXPECT_NE(translateHello("after-1")["ok"], true);
}

}  // namespace
}  // namespace app
