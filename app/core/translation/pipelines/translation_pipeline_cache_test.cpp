// The pipeline cache on a real models root (registry, leases) with stand-in engines: the GGUF
// engine is not built yet, and the scenarios need engines whose loads and runs the test holds.
#include "app/core/translation/pipelines/translation_pipeline_cache.h"
#include "app/core/translation/pipelines/translation_pipeline_messages.h"
#include "app/core/translation/translation_messages.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/core/models/downloads/model_download_failure.h"
#include "app/core/models/registry/model_file_verifier.h"
#include "app/core/models/registry/model_registry.h"
#include "app/core/translation/text/translation_failure.h"
#include "common/crypto.h"
#include "common/testing/wiped_room.h"
#include "common/wait_for_task.h"

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace app {
namespace {

using common::Json;
using common::waitForTask;
using namespace std::chrono_literals;

const QString kModelA = QStringLiteral("translation/hy-mt2-1.8b-q4");
const QString kModelB = QStringLiteral("translation/translategemma-4b-q4-k-m");
const QString kProfessional = QStringLiteral("translation/hy-mt2-7b-q4");
const QString kSmall100 = QStringLiteral("translation/core/small100-int8");
const QString kFallback = QStringLiteral("translation/opus-mt-zh-en");

void spin(std::chrono::milliseconds duration = 30ms) {
  QEventLoop loop;
  QTimer::singleShot(duration, &loop, &QEventLoop::quit);
  loop.exec();
}

// An engine whose runs last until the test lets them end.
class HeldPipeline : public TranslationPipeline {
 public:
  explicit HeldPipeline(QString modelId) : modelId_(std::move(modelId)) {}
  QCoro::Task<TranslationGenerationResult> translate(TranslationGenerationRequest request) override {
    TranslationGenerationResult result;
    result.text = modelId_ + ":" + request.text;
    co_return result;
  }
  QCoro::Task<void> cancel(QString requestId) override {
    cancelled.push_back(requestId);
    co_return;
  }
  QCoro::Task<void> dispose() override {
    ++disposals;
    co_return;
  }
  std::optional<TranslationExecutionReport> executionReport() const override {
    return TranslationExecutionReport{Json{{"model_load_ms", 12}}};
  }

  std::vector<QString> cancelled;
  int disposals = 0;

 private:
  QString modelId_;
};

class PipelineCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  TranslationPipelineCache::Dependencies dependencies() {
    TranslationPipelineCache::Dependencies d;
    d.registry = &registry;
    d.downloads = &downloads;
    d.clock = &clock;
    d.recordPrewarm = [this](const TranslationPrewarmRequest& request, const TranslationPrewarmOutcome& outcome) {
      ledger.push_back(prewarmLedgerEvent(request, outcome));
    };
    d.build = [this](QString modelId, QString folder, InferencePriority priority) {
      return build(std::move(modelId), std::move(folder), priority);
    };
    return d;
  }
  QCoro::Task<std::shared_ptr<TranslationPipeline>> build(QString modelId, QString folder, InferencePriority priority) {
    builds.push_back(modelId);
    buildPriorities.push_back(priority);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    if (loadGate) co_await loadGate->result();
    if (failBuild) throw GenerationFailedFailure(QStringLiteral("engine load failed"));
    auto pipeline = std::make_shared<HeldPipeline>(modelId);
    pipelines[modelId] = pipeline;
    co_return pipeline;
  }

  // An installed version "v1" of the model with the given files.
  void install(const QString& modelId, const QStringList& files = {QStringLiteral("model.gguf")},
               const QStringList& manifestFiles = {}, TranslationPipelineCache* into = nullptr) {
    const QString folder = registry.modelDir(modelId);
    QDir().mkpath(folder + "/v1");
    LocalModelManifest manifest{modelId, QStringLiteral("v1"), {}, QStringLiteral("MIT"), {}};
    for (const QString& name : manifestFiles.isEmpty() ? files : manifestFiles) {
      const QByteArray bytes = (modelId + name).toUtf8();
      manifest.artifacts.push_back({"https://x/" + name, common::sha256Hex(bytes), bytes.size(), name, {}});
      if (files.contains(name)) {
        QFile file(folder + "/v1/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
      }
    }
    QFile pointer(folder + "/current.json");
    ASSERT_TRUE(pointer.open(QIODevice::WriteOnly));
    pointer.write(QByteArray(R"({"version":"v1","id":")") + modelId.toUtf8() + "\"}");
    pointer.close();
    (into ? *into : cache).registerManifest(modelId, [manifest] { return manifest; });
  }
  int leasesOf(const QString& modelId) const {
    const auto found = tables.leases.find(modelFolderKey(registry.modelDir(modelId)));
    return found == tables.leases.end() ? 0 : found->second;
  }
  // A prefetch message's reply.
  Json prefetchOf(const Json& payload) {
    return kTranslationFilePrefetch.reply.encode(waitForTask(cache.prefetch(kTranslationFilePrefetch.request.decode(payload).modelId)));
  }
  Json prewarmOf(const QString& modelId, const QString& requestId, const char* profile = "regular") {
    const Json payload = {{"requestId", requestId.toStdString()},
                          {"modelId", modelId.toStdString()},
                          {"profile", profile},
                          {"trigger", "sourceEdit"}};
    return encodePrewarmOutcome(waitForTask(cache.prewarm(kTranslationPrewarm.request.decode(payload))));
  }

  QTemporaryDir dir;
  ModelRegistryCaches caches;
  ModelFileVerifier verifier;
  ModelRegistry registry{dir.path(), caches, verifier};
  ModelInstallTables tables;
  ModelDownloadManager downloads{tables, verifier};
  common::ManualClock clock;
  std::vector<Json> ledger;
  std::vector<QString> builds;
  std::vector<InferencePriority> buildPriorities;
  std::map<QString, std::shared_ptr<HeldPipeline>> pipelines;
  std::optional<Completion<bool>> loadGate;
  bool failBuild = false;
  TranslationPipelineCache cache{dependencies()};
};

TEST_F(PipelineCacheTest, TwoWindowsAskingTogetherShareOneLoad) {
  install(kModelA);
  loadGate.emplace();
  auto first = cache.resolvePipeline(kModelA, InferencePriority::interactive, QStringLiteral("w1"));
  auto second = cache.resolvePipeline(kModelA, InferencePriority::interactive, QStringLiteral("w2"));
  spin();
  loadGate->complete(true);
  const auto a = waitForTask(std::move(first));
  const auto b = waitForTask(std::move(second));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->pipeline, b->pipeline);
  EXPECT_EQ(builds, std::vector<QString>{kModelA});
  EXPECT_EQ(a->timing["pipelineCacheHit"], false);
  EXPECT_EQ(b->timing["pipelineCacheHit"], false);
  EXPECT_EQ(a->timing["registryVerifyMode"], "fast");
  EXPECT_EQ(a->origin.modelId, kModelA);
  EXPECT_EQ(a->origin.effectiveModelVersion, "v1");
  EXPECT_FALSE(a->origin.fallbackUsed);
  EXPECT_EQ(leasesOf(kModelA), 1);

  const auto again = waitForTask(cache.resolvePipeline(kModelA));
  EXPECT_EQ(again->timing["pipelineCacheHit"], true);
  EXPECT_EQ(builds.size(), 1u);
}

TEST_F(PipelineCacheTest, TwoPrewarmsShareOneLoadAndALoadedModelIsAHit) {
  install(kSmall100);
  loadGate.emplace();
  auto first = cache.prewarm(kTranslationPrewarm.request.decode({{"requestId", "p1"}, {"modelId", kSmall100.toStdString()}, {"profile", "regular"}}));
  auto second = cache.prewarm(kTranslationPrewarm.request.decode({{"requestId", "p2"}, {"modelId", kSmall100.toStdString()}, {"profile", "regular"}}));
  spin();
  loadGate->complete(true);
  std::vector<Json> replies;
  replies.push_back(encodePrewarmOutcome(waitForTask(std::move(first))));
  replies.push_back(encodePrewarmOutcome(waitForTask(std::move(second))));
  for (const Json& reply : replies) {
    EXPECT_EQ(reply["ok"], true) << reply.dump();
    EXPECT_EQ(reply["pipelineCacheHit"], false);
    EXPECT_EQ(reply["prewarmCompleted"], true);
    EXPECT_EQ(reply["priority"], "background");
    EXPECT_EQ(reply["executionReport"], nullptr) << "only the host runtime reports here";
  }
  EXPECT_EQ(builds, std::vector<QString>{kSmall100});
  EXPECT_EQ(buildPriorities, std::vector<InferencePriority>{InferencePriority::background});

  const Json hit = prewarmOf(kSmall100, "p3");
  EXPECT_EQ(hit["pipelineCacheHit"], true);
  EXPECT_EQ(builds.size(), 1u);
  ASSERT_EQ(ledger.size(), 3u);
  const Json& event = ledger.back();
  EXPECT_EQ(event["requestId"], "p3");
  EXPECT_EQ(event["attemptId"], "p3:prewarm");
  EXPECT_EQ(event["event"], "translation_completed");
  EXPECT_EQ(event["trigger"], "sourceEdit");
  EXPECT_TRUE(event["promptFamily"].is_string());
  EXPECT_EQ(event["cacheHit"], true);
  EXPECT_EQ(event["success"], true);
  EXPECT_EQ(event["failureCode"], nullptr);
}

TEST_F(PipelineCacheTest, LoadingBWaitsForTheTranslationOnAThenUnloadsA) {
  install(kModelA);
  install(kModelB);
  cache.beginRequest(QStringLiteral("r1"));
  const auto onA = waitForTask(cache.resolvePipeline(kModelA, InferencePriority::interactive, QStringLiteral("r1")));
  ASSERT_TRUE(onA);
  // r1 now generates on A; r2 asks for B.
  cache.beginRequest(QStringLiteral("r2"));
  auto forB = cache.resolvePipeline(kModelB, InferencePriority::interactive, QStringLiteral("r2"));
  spin();
  EXPECT_EQ(builds, std::vector<QString>{kModelA}) << "B waits for the translation on A";
  EXPECT_EQ(pipelines[kModelA]->disposals, 0);
  cache.endRequest(QStringLiteral("r1"));
  const auto onB = waitForTask(std::move(forB));
  ASSERT_TRUE(onB);
  EXPECT_EQ(pipelines[kModelA]->disposals, 1);
  EXPECT_EQ(leasesOf(kModelA), 0) << "A's lease was given back";
  EXPECT_EQ(leasesOf(kModelB), 1);
  EXPECT_EQ(cache.loadedModelIds(), QStringList{kModelB}) << "one model resident";
  cache.endRequest(QStringLiteral("r2"));
}

TEST_F(PipelineCacheTest, ALoadNeverWaitsForItsOwnRequestNorForOneThatWaitsForALoad) {
  install(kModelA);
  install(kProfessional);
  // r1 got A; the same request then escalates to the professional model.
  cache.beginRequest(QStringLiteral("r1"));
  ASSERT_TRUE(waitForTask(cache.resolvePipeline(kModelA, InferencePriority::interactive, QStringLiteral("r1"))));
  ASSERT_TRUE(waitForTask(cache.resolvePipeline(kProfessional, InferencePriority::interactive, QStringLiteral("r1"))));
  EXPECT_EQ(cache.loadedModelIds(), QStringList{kProfessional});

  // The profile loader of a request in flight loads its default model without waiting for itself,
  // even while another request waits in the chain for that same load.
  cache.beginRequest(QStringLiteral("r2"));
  cache.beginRequest(QStringLiteral("r3"));
  loadGate.emplace();
  DefaultTranslationPipelineLoader loader(cache);
  EXPECT_EQ(loader.resolveModelId(TranslationQualityProfile::regular), kModelA);
  auto r2 = loader.load(TranslationQualityProfile::regular, QStringLiteral("r2"));
  auto r3 = cache.resolvePipeline(kModelA, InferencePriority::interactive, QStringLiteral("r3"));
  cache.endRequest(QStringLiteral("r1"));
  spin();
  loadGate->complete(true);
  EXPECT_EQ(waitForTask(std::move(r2)).origin.modelId, kModelA);
  EXPECT_TRUE(waitForTask(std::move(r3)));
  EXPECT_EQ(cache.loadedModelIds(), QStringList{kModelA});
}

TEST_F(PipelineCacheTest, AnUninstallWaitsNeitherForALoadNorForARunningRequestButFreesAnIdleModel) {
  install(kModelA);
  downloads.addUninstallGate([this](QString modelId) { return cache.releaseModelForUninstall(std::move(modelId)); });
  const LocalModelManifest manifest{kModelA, QStringLiteral("v1"), {}, QStringLiteral("MIT"), {}};
  const QString folder = registry.modelDir(kModelA);
  const auto refused = [&] {
    try {
      waitForTask(downloads.uninstall(manifest, folder));
    } catch (const ModelInUseException&) {
      return QFileInfo(folder + "/v1/model.gguf").exists();
    }
    return false;
  };

  cache.beginRequest(QStringLiteral("r1"));
  loadGate.emplace();
  auto loading = cache.resolvePipeline(kModelA, InferencePriority::interactive, QStringLiteral("r1"));
  spin();
  EXPECT_TRUE(refused()) << "the model is loading";
  loadGate->complete(true);
  ASSERT_TRUE(waitForTask(std::move(loading)));
  EXPECT_TRUE(refused()) << "r1 runs on it";
  EXPECT_EQ(pipelines[kModelA]->disposals, 0);

  // A request that has not got a pipeline yet does not hold it.
  cache.endRequest(QStringLiteral("r1"));
  cache.beginRequest(QStringLiteral("r2"));
  waitForTask(downloads.uninstall(manifest, folder));
  EXPECT_EQ(pipelines[kModelA]->disposals, 1);
  EXPECT_EQ(leasesOf(kModelA), 0);
  EXPECT_FALSE(QFileInfo::exists(folder));
  EXPECT_TRUE(cache.loadedModelIds().isEmpty());
  EXPECT_FALSE(waitForTask(cache.resolvePipeline(kModelA, InferencePriority::interactive, QStringLiteral("r2"))));
  cache.endRequest(QStringLiteral("r2"));
}

TEST_F(PipelineCacheTest, CancelMarksLastFiveSecondsForIdsThatAreNotRunning) {
  install(kSmall100);
  waitForTask(cache.cancel(QStringLiteral("  ")));
  EXPECT_FALSE(cache.isCancelled(QStringLiteral("  ")));

  waitForTask(cache.cancel(QStringLiteral("early")));
  waitForTask(cache.cancel(QStringLiteral("late")));
  clock.advance(4'000'000);
  const Json early = prewarmOf(kSmall100, "early");
  EXPECT_EQ(early["ok"], false);
  EXPECT_EQ(early["code"], "cancelled");
  EXPECT_EQ(early["failureStage"], "cancelled");
  EXPECT_EQ(early["prewarmStarted"], true);
  EXPECT_EQ(early["prewarmCompleted"], false);
  EXPECT_TRUE(builds.empty()) << "a cancelled prewarm loads nothing";
  EXPECT_FALSE(cache.isCancelled(QStringLiteral("early"))) << "the request's end cleared its mark";
  EXPECT_EQ(ledger.back()["event"], "translation_failed");
  EXPECT_EQ(ledger.back()["failureCode"], "cancelled");

  clock.advance(2'000'000);
  const Json late = prewarmOf(kSmall100, "late");
  EXPECT_EQ(late["ok"], true) << "a mark older than 5 s no longer counts";

  // A mark on a running request lasts until it ends, and reaches every loaded pipeline.
  cache.setActive(QStringLiteral("running"), true);
  waitForTask(cache.cancel(QStringLiteral("running")));
  clock.advance(60'000'000);
  EXPECT_TRUE(cache.isCancelled(QStringLiteral("running")));
  EXPECT_EQ(pipelines[kSmall100]->cancelled, std::vector<QString>{"running"}) << "nothing was loaded at the earlier cancels";
  cache.setActive(QStringLiteral("running"), false);
  cache.clearCancellation(QStringLiteral("running"));
  EXPECT_FALSE(cache.isCancelled(QStringLiteral("running")));
}

TEST_F(PipelineCacheTest, PrewarmFailuresSayWhatFailed) {
  cache.registerManifest(kSmall100, [] {
    return LocalModelManifest{"translation/core/small100-int8", "v1",
                              {{"https://x", QString(64, 'a'), 5, "encoder_model.onnx", {}}}, "MIT", {}};
  });
  const Json missing = prewarmOf(kSmall100, "p1");
  EXPECT_EQ(missing["code"], "packageMissing");
  EXPECT_EQ(missing["failureStage"], "validate");
  EXPECT_EQ(missing["stage"], "fastVerify");

  install(kSmall100, {QStringLiteral("encoder_model.onnx")});
  const Json mismatch = prewarmOf(kSmall100, "p2", "professional");
  EXPECT_EQ(mismatch["code"], "modelContractMismatch");
  EXPECT_EQ(mismatch["failureStage"], "unknown");
  EXPECT_EQ(prewarmOf(QStringLiteral(" "), "p3")["code"], "modelContractMismatch");
  const Json unready = prewarmOf(kModelA, "p4");
  EXPECT_EQ(unready["code"], "packageMissing") << "a GGUF spec without a verified artifact is not production ready";
  EXPECT_EQ(unready["failureStage"], "validate");

  // An engine that fails to load: its code, the lease given back, and the next load runs.
  failBuild = true;
  const Json failed = prewarmOf(kSmall100, "p5");
  EXPECT_EQ(failed["code"], "generationFailed");
  EXPECT_EQ(failed["stage"], "pipeline");
  EXPECT_EQ(failed["failureCode"], "generationFailed");
  EXPECT_EQ(failed["failureStage"], "unknown");
  EXPECT_EQ(leasesOf(kSmall100), 0);
  failBuild = false;
  EXPECT_EQ(prewarmOf(kSmall100, "p6")["ok"], true);
}

TEST_F(PipelineCacheTest, PrefetchChecksTheFilesAndAFallbackModelSaysSo) {
  install(kSmall100, {QStringLiteral("encoder_model.onnx")});  // installed, but the decoder is absent
  EXPECT_EQ(prefetchOf({{"modelId", kSmall100.toStdString()}}),
            Json({{"ok", false}, {"stage", "disk"}, {"modelId", kSmall100.toStdString()}}));
  EXPECT_EQ(prefetchOf({{"modelId", "translation/none"}}),
            Json({{"ok", false}, {"code", "packageMissing"}, {"stage", "disk"}}));
  install(kModelA);
  EXPECT_EQ(prefetchOf(Json::object())["code"], "packageMissing")
      << "the stored profile's default model, whose spec is not production ready";
  EXPECT_EQ(warmTranslationModelFile(registry.modelDir(kModelA) + "/v1/model.gguf"), (kModelA + "model.gguf").size());
  install(kSmall100, {QStringLiteral("encoder_model.onnx"), QStringLiteral("decoder_model_merged.onnx")});
  EXPECT_EQ(prefetchOf({{"modelId", " translation/core/small100-int8 "}}),
            Json({{"ok", true}, {"stage", "disk"}, {"modelId", kSmall100.toStdString()}}));
  spin();
  EXPECT_EQ(warmTranslationModelFile(dir.filePath("absent")), 0);

  install(kFallback);
  const auto fallback = waitForTask(cache.resolvePipeline(kFallback));
  ASSERT_TRUE(fallback);
  EXPECT_TRUE(fallback->origin.fallbackUsed);
}

// The cache goes (the main window closes) while an engine loads for a translation, a prewarm and an
// uninstall that waits its turn: each ends with a failure and touches nothing of the cache, and the
// engine built meanwhile is unloaded and its model given back. The cache's memory is overwritten when
// it ends, as a reused allocation would be, so that a call reading it crashes.
TEST_F(PipelineCacheTest, CallsResumedAfterTheCacheWentTouchNothingOfIt) {
  common::testing::WipedRoom<TranslationPipelineCache> room(0xA5);
  TranslationPipelineCache& gone = room.make(dependencies());
  install(kSmall100, {QStringLiteral("encoder_model.onnx"), QStringLiteral("decoder_model_merged.onnx")}, {}, &gone);
  loadGate.emplace();
  std::vector<std::pair<const char*, QCoro::Task<void>>> calls;
  const auto ending = [](auto task) -> QCoro::Task<void> { co_await std::move(task); };
  calls.emplace_back("a translation", ending(gone.resolvePipeline(kSmall100, InferencePriority::interactive, QStringLiteral("r1"))));
  calls.emplace_back("a prewarm", ending(gone.prewarm(kTranslationPrewarm.request.decode(
                                      {{"requestId", "p1"}, {"modelId", kSmall100.toStdString()}, {"profile", "regular"}}))));
  // Of another model, which waits for its turn behind the load.
  calls.emplace_back("an uninstall", ending(gone.releaseModelForUninstall(kModelA)));
  spin();
  ASSERT_EQ(builds, std::vector<QString>{kSmall100});
  ASSERT_EQ(leasesOf(kSmall100), 1);
  room.end();
  loadGate->complete(true);
  for (auto& [what, call] : calls) {
    try {
      waitForTask(std::move(call));
      ADD_FAILURE() << what << " ended as if the cache were there";
    } catch (const InferenceUnavailableFailure& failure) {
      EXPECT_EQ(failure.detail(), "the translation pipeline cache closed") << what;
    }
  }
  spin();
  EXPECT_EQ(pipelines[kSmall100]->disposals, 1);
  EXPECT_EQ(leasesOf(kSmall100), 0) << "the model can be removed again";
}

TEST(TranslationExecutionPolicyTest, WritesOnlyWhatIsSet) {
  EXPECT_EQ(encodeTranslationExecutionPolicy(TranslationExecutionPolicy{}), Json({{"trigger", "initial"}}));
  const TranslationExecutionPolicy full{1700000000123, TranslationTrigger::manualRetry, true};
  EXPECT_EQ(encodeTranslationExecutionPolicy(full),
            Json({{"deadlineAtMs", 1700000000123}, {"allowExperimentalModel", true}, {"trigger", "manualRetry"}}));
}

}  // namespace
}  // namespace app
