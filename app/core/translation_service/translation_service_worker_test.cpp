// A window's request for the SMaLL-100 model through the main window's messages, run on the real
// inference worker with the project's copy model (its greedy token is the next source id, so the
// "translation" is the source text).
#include <gtest/gtest.h>
#include <QCryptographicHash>

#include "app/core/messaging/message_registry.h"
#include "app/core/models/model_file_verifier.h"
#include "app/core/models/model_registry.h"
#include "app/core/translation/translation_messages.h"
#include "app/core/translation_pipelines/real_worker_test_support.h"
#include "app/core/translation_pipelines/translation_pipeline_builder.h"
#include "app/core/translation_service/translation_inference_service.h"
#include "app/core/translation_service/translation_messages.h"
#include "app/core/translation_timing/translation_observability_ledger.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;

const QString kSmall100 = QStringLiteral("translation/core/small100-int8");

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
    d.build = defaultTranslationPipelineBuilder(loader());
    service = std::make_unique<TranslationInferenceService>(std::move(d));
    reserveTranslationMessages(messages);
    registerTranslationMessages(messages, translationMessageTarget(*service));
  }
  // A fixture package's files, installed as version "v1" under the manifest they check against.
  void install(const QString& package) {
    const QString version = registry->modelDir(kSmall100) + "/v1";
    QDir(version).removeRecursively();
    copyPackage(package, version);
    LocalModelManifest manifest{kSmall100, QStringLiteral("v1"), {}, QStringLiteral("MIT"), {}};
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
    service->registerCore(kSmall100, [manifest] { return manifest; });
  }
  Json translateHello(const char* requestId) {
    return translate({{"requestId", requestId},
                      {"text", "hello world"},
                      {"source", "英语"},
                      {"target", "德语"},
                      {"modelId", kSmall100.toStdString()}});
  }
  void TearDown() override {
    service.reset();
    RealWorkerTest::TearDown();
  }

  Json translate(Json payload) {
    MessageContext call;
    call.method = QStringLiteral("translation.translateRequested");
    call.payload = std::move(payload);
    return waitForTask(messages.dispatch(std::move(call)));
  }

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

}  // namespace
}  // namespace app
