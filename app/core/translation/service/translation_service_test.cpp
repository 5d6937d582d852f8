// The translation service through the main window's messages: on the host's real llama.cpp
// runtime (the host's inference plug-in on a linked messenger pair, a random-weight GGUF model),
// on a real models root and timing ledger, with the real OpenCC converter. Stand-in engines only
// where a run's output or timing must be chosen (escalation, cancellation).
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/core/inference/inference_resource_coordinator.h"
#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/models/registry/model_file_verifier.h"
#include "app/core/models/registry/model_registry.h"
#include "app/core/translation/catalog/translation_model_catalog.h"
#include "app/core/translation/catalog/translation_model_manifests.h"
#include "app/core/translation/opencc/open_cc_runtime_slot.h"
#include "app/core/translation/text/translation_messages.h"
#include "app/core/translation/pipelines/translation_pipeline_builder.h"
#include "app/core/translation/service/host_runtime_pipeline_builder.h"
#include "app/core/translation/service/translation_inference_service.h"
#include "app/core/translation/service/translation_messages.h"
#include "app/core/translation/timing/translation_observability_ledger.h"
#include "app/core/foundation/channel/channel_error.h"
#include "common/crypto.h"
#include "common/testing/spin_until.h"
#include "common/wait_for_task.h"
#include "host/inference/inference_host.h"
#include "platform/engine/binary_messenger.h"
#include "platform/engine/method_channel.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;
using namespace std::chrono_literals;
using common::testing::spinUntil;

const QString kRegular = QStringLiteral("translation/hy-mt2-1.8b-q4");
const QString kProfessional = QStringLiteral("translation/hy-mt2-7b-q4");

std::vector<std::string> keysOf(const Json& map) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : map.items()) keys.push_back(key);
  return keys;
}

// The host's calls, with every model load on one thread: ggml's waiting threads spin, which a busy
// machine punishes, so the plan's share of the processors would make the real weights crawl. The
// model runs are counted.
HostTranslationCall loadingOnOneThread(HostTranslationCall call, std::shared_ptr<int> runs) {
  return [call = std::move(call), runs](QString method, Json arguments) {
    if (method == QLatin1String("runTranslation")) ++*runs;
    if (method == QLatin1String("loadTranslationModel") && arguments["executionPlan"].is_object()) {
      arguments["executionPlan"]["cpu_threads"] = 1;
      arguments["executionPlan"]["cpu_threads_batch"] = 1;
    }
    return call(std::move(method), std::move(arguments));
  };
}

// An engine whose output the test chooses; a gate holds its runs open.
class ScriptedPipeline : public TranslationPipeline {
 public:
  QCoro::Task<TranslationGenerationResult> translate(TranslationGenerationRequest request) override {
    inputs.push_back(request.text);
    requests.push_back(request);
    if (gate) co_await gate->result();
    TranslationGenerationResult generation = result;
    if (const auto own = byText.find(request.text); own != byText.end()) {
      generation.text = own->second;
      generation.repetitionDetected = false;
    }
    generation.nativeRunMs = 5;
    co_return generation;
  }
  QCoro::Task<void> cancel(QString requestId) override {
    cancelled.push_back(requestId);
    co_return;
  }
  QCoro::Task<void> dispose() override { co_return; }
  std::optional<TranslationExecutionReport> executionReport() const override { return std::nullopt; }

  TranslationGenerationResult result;
  std::optional<Completion<bool>> gate;
  std::map<QString, QString> byText;  // outputs of particular inputs
  std::vector<QString> inputs;
  std::vector<TranslationGenerationRequest> requests;
  std::vector<QString> cancelled;
};

class TranslationServiceTest : public ::testing::Test {
 protected:
  TranslationServiceTest() {
    platform::BinaryMessenger::link(platformSide, appSide);
    host.setUp(platformSide, nullptr);
    reserveTranslationMessages(messages);
    registerTranslationMessages(messages, translationMessageTarget(service));
  }
  ~TranslationServiceTest() override {
    host.tearDown();
    spinUntil([&] { return host.jobsUnderWay() == 0; }, 60s);
  }

  TranslationInferenceService::Dependencies dependencies() {
    TranslationInferenceService::Dependencies d;
    d.registry = &registry;
    d.downloads = &downloads;
    d.ledger = &ledger;
    const TranslationPipelineBuilder real =
        defaultTranslationPipelineBuilder({}, hostRuntimePipelineBuilder(loadingOnOneThread(hostTranslationCall(channel), hostRuns), coordinator));
    d.build = [this, real](QString modelId, QString folder, InferencePriority priority) {
      return build(real, std::move(modelId), std::move(folder), priority);
    };
    d.openCc = [this] { return openCc.ensure(); };
    // The catalog holds no digests for its GGUF downloads yet, so none of them counts as ready.
    d.isProductionReady = [](const TranslationModelSpec&) { return true; };
    return d;
  }
  QCoro::Task<std::shared_ptr<TranslationPipeline>> build(TranslationPipelineBuilder real, QString modelId, QString folder,
                                                          InferencePriority priority) {
    if (const auto standIn = standIns.find(modelId); standIn != standIns.end()) co_return standIn->second;
    co_return co_await real(std::move(modelId), std::move(folder), priority);
  }

  // Installs version "v1" of the model with `bytes` as its "model.gguf".
  void install(const QString& modelId, const QByteArray& bytes) {
    installVersion(modelId, common::sha256Hex(bytes), bytes.size(), [&](const QString& path) {
      QFile file(path);
      return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    });
  }
  // The same with a copy of a model file whose digest is known.
  void installCopy(const QString& modelId, const QString& source, const QString& sha256) {
    installVersion(modelId, sha256, QFileInfo(source).size(), [&](const QString& path) { return QFile::copy(source, path); });
  }
  void installVersion(const QString& modelId, const QString& sha256, qint64 size,
                      const std::function<bool(const QString& path)>& writeModel) {
    const QString folder = registry.modelDir(modelId);
    ASSERT_TRUE(QDir().mkpath(folder + "/v1"));
    ASSERT_TRUE(writeModel(folder + "/v1/model.gguf"));
    QFile pointer(folder + "/current.json");
    ASSERT_TRUE(pointer.open(QIODevice::WriteOnly));
    pointer.write(QByteArray(R"({"version":"v1","id":")") + modelId.toUtf8() + "\"}");
    pointer.close();
    const LocalModelManifest manifest{modelId,
                                      QStringLiteral("v1"),
                                      {{"https://x/model.gguf", sha256, size, "model.gguf", {}}},
                                      QStringLiteral("MIT"),
                                      {}};
    service.registerCore(modelId, [manifest] { return manifest; });
    const ModelInstallSnapshot snapshot = waitForTask(registry.inspectFast(manifest));
    ASSERT_EQ(snapshot.state, ModelInstallState::installed) << snapshot.error.value_or("").toStdString();
  }
  void installFixtureModel(const QString& modelId) {
    QFile fixture(qEnvironmentVariable("GGUF_FIXTURES_DIR") + "/tiny_translator.gguf");
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly)) << fixture.fileName().toStdString();
    install(modelId, fixture.readAll());
  }
  std::shared_ptr<ScriptedPipeline> standIn(const QString& modelId, const QString& output, bool repetition = false) {
    install(modelId, modelId.toUtf8());
    auto pipeline = std::make_shared<ScriptedPipeline>();
    pipeline->result.text = output;
    pipeline->result.repetitionDetected = repetition;
    standIns[modelId] = pipeline;
    return pipeline;
  }

  Json send(const char* method, Json payload) {
    MessageContext call;
    call.kind = QStringLiteral("translation");
    call.requestId = QStringLiteral("envelope");
    call.method = QString::fromLatin1(method);
    call.payload = std::move(payload);
    return waitForTask(messages.dispatch(std::move(call)));
  }
  QString errorCodeOf(const char* method, Json payload) {
    try {
      send(method, std::move(payload));
    } catch (const ChannelError& error) {
      return error.code();
    }
    return QStringLiteral("no error");
  }

  QTemporaryDir dir;
  platform::BinaryMessenger platformSide;
  platform::BinaryMessenger appSide;
  host::InferenceHost host{[] { return true; }, 8};
  std::shared_ptr<platform::MethodChannel> channel =
      std::make_shared<platform::MethodChannel>(appSide, QStringLiteral("app.inference"));
  ModelRegistryCaches caches;
  ModelFileVerifier verifier;
  ModelRegistry registry{dir.path(), caches, verifier};
  ModelInstallTables tables;
  ModelDownloadManager downloads{tables, verifier};
  InferenceResourceCoordinator coordinator;
  TranslationObservabilityLedger ledger{dir.filePath("diagnostics")};
  OpenCcRuntimeSlot openCc{qEnvironmentVariable("OPENCC_RUNTIME_DIR")};
  std::map<QString, std::shared_ptr<ScriptedPipeline>> standIns;
  std::shared_ptr<int> hostRuns = std::make_shared<int>(0);
  TranslationInferenceService service{dependencies()};
  MessageRegistry messages{MessageRegistry::failWith("UNKNOWN")};
};

TEST_F(TranslationServiceTest, AWindowsRequestRunsOnTheHostsLlamaCppRuntimeAndIsRecordedInTheLedger) {
  installFixtureModel(kRegular);
  const Json reply = send("translation.translateRequested", {{"requestId", "req-gguf-1"},
                                                             {"parentRequestId", "workflow-1"},
                                                             {"text", "你好，世界"},
                                                             {"source", "简体中文"},
                                                             {"target", "英语"},
                                                             {"modelId", kRegular.toStdString()},
                                                             {"maxNewTokens", 6}});
  // The random model never ends by itself: it runs to its token limit, which the output check
  // rejects, so the route answers the explicit path's failure map, timed by the host.
  EXPECT_EQ(reply["code"], "generationFailed") << reply.dump();
  EXPECT_EQ(reply["qualityFailureReason"], "truncated");
  EXPECT_EQ(keysOf(reply), (std::vector<std::string>{"ok",
                                                     "code",
                                                     "error",
                                                     "effectiveModelId",
                                                     "effectiveModelVersion",
                                                     "fallbackUsed",
                                                     "profile",
                                                     "coreModelId",
                                                     "coreModelVersion",
                                                     "languagePackId",
                                                     "languagePackVersion",
                                                     "sourceLanguage",
                                                     "targetLanguage",
                                                     "detectionMethod",
                                                     "detectionConfidence",
                                                     "usedOpenCc",
                                                     "modelId",
                                                     "modelVersion",
                                                     "usedFallbackModel",
                                                     "requestId",
                                                     "trigger",
                                                     "requestedModelId",
                                                     "translationTiming",
                                                     "executionReport",
                                                     "actualModelId",
                                                     "qualityFailureReason",
                                                     "requestedSourceLabel",
                                                     "requestedTargetLabel",
                                                     "missingCriticalTokens",
                                                     "changedNumericTokens",
                                                     "numericWarnings",
                                                     "finalGateResult"}));
  const Json& timing = reply["translationTiming"];
  EXPECT_EQ(timing["requestId"], "req-gguf-1");
  EXPECT_EQ(timing["parentRequestId"], "workflow-1");
  EXPECT_EQ(timing["translationTransport"], "native-utf8-text");
  EXPECT_EQ(timing["failureCode"], "generationFailed");
  EXPECT_EQ(timing["guardResult"], "fail");
  EXPECT_EQ(reply["requestId"], "req-gguf-1");
  EXPECT_EQ(reply["effectiveModelId"], kRegular.toStdString());
  EXPECT_EQ(reply["executionReport"]["model_id"], kRegular.toStdString());
  EXPECT_EQ(reply["executionReport"]["requested_backend"], "auto");
  EXPECT_EQ(reply["executionReport"]["request_id"], "req-gguf-1");
  EXPECT_TRUE(reply["executionReport"].contains("resource_queue_wait_ms"));
  EXPECT_EQ(timing["generatedTokens"], 6);
  EXPECT_EQ(timing["reachedTokenLimit"], true);

  // One translation entry with the request id, in memory and on disk.
  spinUntil([&] {
    QFile file(ledger.filePath());
    return file.open(QIODevice::ReadOnly) && file.readAll().contains("\"req-gguf-1\"");
  }, 20s);
  QFile file(ledger.filePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << ledger.filePath().toStdString();
  const QList<QByteArray> lines = file.readAll().split('\n');
  const auto line = std::find_if(lines.begin(), lines.end(), [](const QByteArray& l) { return l.contains("req-gguf-1"); });
  ASSERT_NE(line, lines.end());
  const Json entry = Json::parse(line->toStdString());
  EXPECT_EQ(entry["requestId"], "req-gguf-1");
  EXPECT_EQ(entry["success"], reply["ok"]);

  // The model stays loaded: a second request is a cache hit without load time.
  const Json again = send("translation.translateRequested", {{"requestId", "req-gguf-2"},
                                                             {"text", "你好"},
                                                             {"source", "简体中文"},
                                                             {"target", "英语"},
                                                             {"modelId", kRegular.toStdString()},
                                                             {"maxNewTokens", 4}});
  EXPECT_EQ(again["translationTiming"]["pipelineCacheHit"], true) << again.dump();
  EXPECT_EQ(again["translationTiming"]["modelLoadMs"], 0);
}

// Real weights: Gemma 3 270M as the bootstrap installs it, in the place of the catalog's
// TranslateGemma model (as an extra model based on it would run). It is no translator, so only the
// route is checked: the host runs it on its own vocabulary, the output check gives its verdict and
// the ledger records the request.
TEST_F(TranslationServiceTest, RealWeightsRunThroughTheHostTheOutputCheckAndTheLedger) {
  const QString model = QStringLiteral("translation/translategemma-4b-q4-k-m");
  installCopy(model, qEnvironmentVariable("GEMMA_WEIGHTS_GGUF"),
              QStringLiteral("a5fd3b62230aa5ec60212297dc9d20eaa70578ac519e00d93a17e44c087a6818"));
  const Json reply = send("translation.translateRequested", {{"requestId", "req-real-1"},
                                                             {"text", "The weather is nice today."},
                                                             {"source", "英语"},
                                                             {"target", "德语"},
                                                             {"modelId", model.toStdString()},
                                                             {"maxNewTokens", 4}});
  const Json& timing = reply["translationTiming"];
  ASSERT_TRUE(timing.is_object()) << reply.dump();
  EXPECT_TRUE(timing["guardResult"] == "pass" || timing["guardResult"] == "fail") << reply.dump();
  EXPECT_EQ(timing["acceptedOutput"], reply["ok"]);
  EXPECT_GT(timing["generatedTokens"].get<int>(), 0);
  EXPECT_LE(timing["generatedTokens"].get<int>(), 4);
  EXPECT_EQ(timing["chatTemplatePresent"], false) << "a base model: no chat template, the prompt goes as it is";
  EXPECT_EQ(reply["executionReport"]["model_id"], model.toStdString());
  spinUntil([&] {
    QFile file(ledger.filePath());
    return file.open(QIODevice::ReadOnly) && file.readAll().contains("\"req-real-1\"");
  }, 20s);
  QFile file(ledger.filePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains("\"req-real-1\"")) << "the request's ledger entry";

  // Chinese into English: the base model echoes labels of its prompt or runs to its token limit,
  // which the check refuses as a whole; no residual-Chinese repair run comes before that verdict.
  const int runsBefore = *hostRuns;
  const Json chinese = send("translation.translateRequested", {{"requestId", "req-real-2"},
                                                               {"text", "今天天气很好，我们下午去公园散步，然后去图书馆看书。"},
                                                               {"source", "简体中文"},
                                                               {"target", "英语"},
                                                               {"modelId", model.toStdString()},
                                                               {"maxNewTokens", 48}});
  const std::string verdict = chinese.value("qualityFailureReason", "");
  if (verdict == "promptLeak" || verdict == "truncated" || verdict == "repeatedOutput")
    EXPECT_EQ(*hostRuns - runsBefore, 1) << chinese.dump();
}

// A model without a registered manifest runs from the pack an earlier version left under the
// models root (carried over by the models-root migration), once the pack checks out.
TEST_F(TranslationServiceTest, AModelWithoutAManifestLoadsFromAVerifiedPack) {
  const QByteArray bytes("pack model bytes");
  TranslationModelSpec::Params params = TranslationModelCatalog::specForModelId(kRegular)->params();
  params.modelId = QStringLiteral("translation/carried-pack");
  params.artifact->sha256 = common::sha256Hex(bytes);
  params.artifact->bytes = bytes.size();
  TranslationModelCatalog::addExtraSpecs({TranslationModelSpec(params)});
  const QString revision = params.revision;
  const QString version = dir.filePath("translation_artifacts/translation_carried-pack/") + revision;
  ASSERT_TRUE(QDir().mkpath(version));
  QFile model(version + "/model.gguf");
  ASSERT_TRUE(model.open(QIODevice::WriteOnly) && model.write(bytes) == bytes.size());
  model.close();
  QFile current(dir.filePath("translation_artifacts/translation_carried-pack/current.json"));
  ASSERT_TRUE(current.open(QIODevice::WriteOnly));
  current.write(QByteArray(R"({"version":")") + revision.toUtf8() + "\"}");
  current.close();
  auto pipeline = std::make_shared<ScriptedPipeline>();
  pipeline->result.text = QStringLiteral("Hello");
  standIns[params.modelId] = pipeline;

  TranslationPrewarmRequest prewarm;
  prewarm.modelId = params.modelId;
  prewarm.profile = TranslationQualityProfile::regular;
  const TranslationPrewarmOutcome outcome = waitForTask(service.prewarm(prewarm));
  EXPECT_EQ(outcome.kind, TranslationPrewarmOutcome::Kind::finished) << outcome.code.toStdString();
  EXPECT_TRUE(outcome.ready);
  const auto resolved = waitForTask(service.cache().resolvePipeline(params.modelId));
  ASSERT_TRUE(resolved);
  EXPECT_EQ(resolved->origin.effectiveModelVersion, revision) << "the pack's version";

  // A pack whose file no longer matches its digest is not used.
  TranslationPrewarmRequest other = prewarm;
  params.modelId = QStringLiteral("translation/broken-pack");
  TranslationModelCatalog::addExtraSpecs({TranslationModelSpec(params)});
  const QString broken = dir.filePath("translation_artifacts/translation_broken-pack/");
  ASSERT_TRUE(QDir().mkpath(broken + revision));
  ASSERT_TRUE(QFile::copy(version + "/model.gguf", broken + revision + "/model.gguf"));
  QFile file(broken + revision + "/model.gguf");
  ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.write("X") == 1);
  file.close();
  ASSERT_TRUE(QFile::copy(dir.filePath("translation_artifacts/translation_carried-pack/current.json"), broken + "current.json"));
  other.modelId = params.modelId;
  EXPECT_EQ(waitForTask(service.prewarm(other)).code, "packageMissing");
}

TEST_F(TranslationServiceTest, AnAcceptedOutputOfTheNamedModelComesBackWithTheReplyKeysInOrder) {
  standIn(kRegular, QStringLiteral("你好，世界。"));
  const Json reply = send("translation.translateRequested", {{"requestId", "named-1"},
                                                             {"text", "Hello, world."},
                                                             {"source", "英语"},
                                                             {"target", "自动"},
                                                             {"modelId", kRegular.toStdString()}});
  ASSERT_EQ(reply["ok"], true) << reply.dump();
  EXPECT_EQ(reply["text"], "你好，世界。");
  EXPECT_EQ(reply["targetLanguage"], "zh-Hans");
  EXPECT_EQ(reply["targetWasAutomatic"], true);
  EXPECT_EQ(keysOf(reply), (std::vector<std::string>{"ok",
                                                     "text",
                                                     "via",
                                                     "detectedSource",
                                                     "sourceLanguage",
                                                     "targetLanguage",
                                                     "sourceLanguageDetection",
                                                     "targetWasAutomatic",
                                                     "requestedProfile",
                                                     "effectiveProfile",
                                                     "automaticallyEscalated",
                                                     "escalationReason",
                                                     "attempts",
                                                     "elapsedMs",
                                                     "requestId",
                                                     "trigger",
                                                     "profile",
                                                     "modelRevision",
                                                     "quantization",
                                                     "modelReady",
                                                     "requestedModelId",
                                                     "actualModelId",
                                                     "effectiveModelId",
                                                     "effectiveModelVersion",
                                                     "coreModelId",
                                                     "coreModelVersion",
                                                     "fallbackUsed",
                                                     "usedOpenCc",
                                                     "executionReport",
                                                     "translationTiming",
                                                     "qualityFailureReason",
                                                     "missingCriticalTokens",
                                                     "changedNumericTokens",
                                                     "numericWarnings",
                                                     "finalGateResult"}));
  EXPECT_EQ(reply["translationTiming"]["guardResult"], "pass");
  EXPECT_EQ(reply["translationTiming"]["translationOutputSha256"].get<std::string>().size(), 64u);
  EXPECT_EQ(reply["finalGateResult"], "accepted");
}

TEST_F(TranslationServiceTest, ChecksBeforeAnyModelRunAnswerTheirFailureCodes) {
  installFixtureModel(kRegular);
  waitForTask(service.cancel(QStringLiteral("gone")));
  struct Case {
    const char* label;
    Json payload;
    const char* code;
  };
  const std::string regular = kRegular.toStdString();
  const std::vector<Case> cases = {
      {"cancelled before it started", {{"requestId", "gone"}, {"text", "   "}}, "cancelled"},
      {"blank text", {{"requestId", "b"}, {"text", " \n "}, {"modelId", regular}}, "emptyInput"},
      {"professional model on the regular profile",
       {{"text", "hello"}, {"source", "英语"}, {"target", "简体中文"}, {"modelId", kProfessional.toStdString()}},
       "modelContractMismatch"},
      {"empty model id", {{"text", "hello"}, {"modelId", ""}}, "modelContractMismatch"},
      {"same language", {{"text", "hello"}, {"source", "英语"}, {"target", "英语"}, {"modelId", regular}}, "sameLanguage"},
      {"unknown target",
       {{"text", "hello"}, {"source", "英语"}, {"target", "克林贡语"}, {"modelId", regular}},
       "unsupportedPair"},
      {"profile path without a target", {{"text", "hello"}, {"source", "英语"}}, "unsupportedPair"},
      {"profile path, same language", {{"text", "hello"}, {"source", "英语"}, {"target", "英语"}}, "sameLanguage"},
      {"unidentifiable source", {{"text", "12345 6789"}, {"source", "自动检测"}, {"target", "英语"}}, "sourceLanguageRequired"},
      {"professional not installed",
       {{"text", "hello"}, {"source", "英语"}, {"target", "简体中文"}, {"profile", "professional"}},
       "packageMissing"},
  };
  for (const Case& c : cases) {
    const Json reply = send("translation.translateRequested", c.payload);
    EXPECT_EQ(reply["ok"], false) << c.label;
    EXPECT_EQ(reply["code"], c.code) << c.label << " " << reply.dump();
    EXPECT_TRUE(reply["error"].is_string()) << c.label;
  }
  // A model this version can never install gives its own reason to every caller, by profile and by
  // name alike: a download from the settings would never mend it.
  const QString neverInstallable =
      translationModelInstallRefusal(*TranslationModelCatalog::specForModelId(kProfessional)).value_or(QString());
  EXPECT_TRUE(neverInstallable.contains(QStringLiteral("无法安装")));
  for (const Json& payload :
       {Json{{"text", "hello"}, {"source", "英语"}, {"target", "简体中文"}, {"profile", "professional"}},
        Json{{"text", "hello"}, {"source", "英语"}, {"target", "简体中文"}, {"profile", "professional"},
             {"modelId", kProfessional.toStdString()}}}) {
    const Json reply = send("translation.translateRequested", payload);
    EXPECT_EQ(reply["code"], "packageMissing") << payload.dump();
    EXPECT_EQ(reply["error"], neverInstallable.toStdString()) << payload.dump();
  }
  const Json unidentified =
      send("translation.translateRequested", {{"text", "12345 6789"}, {"source", "自动检测"}, {"target", "英语"}});
  EXPECT_EQ(unidentified["sourceLanguageDetection"]["reliable"], false);
  const Json explicitFailure =
      send("translation.translateRequested",
           {{"requestId", "v"}, {"text", "hello"}, {"source", "英语"}, {"target", "英语"}, {"modelId", regular}});
  EXPECT_EQ(explicitFailure["translationTiming"]["failureStage"], "validate");
  EXPECT_EQ(explicitFailure["requestedSourceLabel"], "英语");
}

TEST_F(TranslationServiceTest, MalformedRequestsFailWithAClearCodeAndLargeTextsGetAFailureReply) {
  installFixtureModel(kRegular);
  for (const Json& payload :
       {Json{{"text", 5}}, Json{{"text", "x"}, {"modelId", Json::array()}}, Json{{"text", "x"}, {"deadlineAtMs", "soon"}},
        Json{{"text", "x"}, {"diagnosticOnly", 1}}, Json::array({1, 2}), Json("text"),
        Json{{"text", "x"}, {"requestId", std::string(1 << 20, 'r')}}, Json{{"text", "x"}, {"target", std::string(2000, 't')}}})
    EXPECT_EQ(errorCodeOf("translation.translateRequested", payload), "TRANSLATION_BAD_REQUEST") << payload.dump();
  EXPECT_EQ(errorCodeOf("translation.cancelRequested", {{"requestId", ""}}), "TRANSLATION_BAD_REQUEST_ID");
  EXPECT_EQ(errorCodeOf("translation.cancelRequested", {{"requestId", 7}}), "TRANSLATION_BAD_REQUEST_ID");
  EXPECT_EQ(send("translation.cancelRequested", {{"requestId", "x"}}), (Json{{"cancelled", true}}));

  // A text of 1 MB is far past the model's context: refused before the host spends minutes on it.
  const std::string large(1 << 20, 'a');
  const Json reply = send("translation.translateRequested", {{"requestId", "big"},
                                                             {"text", large},
                                                             {"source", "英语"},
                                                             {"target", "简体中文"},
                                                             {"modelId", kRegular.toStdString()},
                                                             {"maxNewTokens", 4}});
  EXPECT_EQ(reply["code"], "sourceTokenLimitExceeded") << reply.dump().substr(0, 400);
  EXPECT_EQ(reply["translationTiming"]["inputUtf8Bytes"], 1 << 20);
}

TEST_F(TranslationServiceTest, StatusListsNameTheProfilesModelsAndTheirInstalledState) {
  installFixtureModel(kRegular);
  const Json profiles = send("translation.profilesRequested", Json::object())["profiles"];
  ASSERT_EQ(profiles.size(), 2u);
  EXPECT_EQ(profiles[0], (Json{{"code", "regular"},
                               {"modelId", kRegular.toStdString()},
                               {"specVerified", true},
                               {"installed", true},
                               {"available", true}}));
  EXPECT_EQ(profiles[1]["modelId"], kProfessional.toStdString());
  EXPECT_EQ(profiles[1]["installed"], false);
  const Json pairs = send("translation.pairsRequested", {{"profile", "regular"}})["pairs"];
  ASSERT_EQ(pairs.size(), 22u);
  EXPECT_EQ(keysOf(pairs[0]), (std::vector<std::string>{"source", "target", "via", "available", "installed", "direct"}));
  EXPECT_EQ(pairs[0]["installed"], true);
  const Json professionalPairs = send("translation.pairsRequested", {{"profile", "professional"}})["pairs"];
  EXPECT_EQ(professionalPairs[0]["installed"], false);
}

TEST_F(TranslationServiceTest, RepeatedRegularOutputIsTruncatedAndFailsWithoutTheProfessionalModel) {
  standIn(kRegular, QStringLiteral("你好你好你好"), true);
  const Json reply = send("translation.translateRequested",
                          {{"requestId", "esc-1"}, {"text", "Hello world"}, {"source", "英语"}, {"target", "简体中文"}});
  EXPECT_EQ(reply["ok"], false);
  EXPECT_EQ(reply["code"], "generationFailed");
  EXPECT_EQ(reply["escalationReason"], "truncated");
  EXPECT_EQ(reply["qualityFailureReason"], "truncated");
  EXPECT_EQ(reply["professionalInstalled"], false);
  EXPECT_EQ(reply["attempts"], 1);
  EXPECT_EQ(reply["requestedModelId"], kRegular.toStdString());
  EXPECT_EQ(reply["actualModelId"], kRegular.toStdString());
  EXPECT_EQ(reply["translationTiming"]["repetitionDetected"], true);
}

TEST_F(TranslationServiceTest, ARejectedRegularOutputEscalatesToTheProfessionalModel) {
  standIn(kRegular, QString(), false);
  standIn(kProfessional, QStringLiteral("你好，世界"));
  const Json reply = send("translation.translateRequested",
                          {{"requestId", "esc-2"}, {"text", "Hello world"}, {"source", "英语"}, {"target", "简体中文"}});
  ASSERT_EQ(reply["ok"], true) << reply.dump();
  EXPECT_EQ(reply["text"], "你好，世界");
  EXPECT_EQ(reply["effectiveProfile"], "professional");
  EXPECT_EQ(reply["automaticallyEscalated"], true);
  EXPECT_EQ(reply["escalationReason"], "emptyOutput");
  EXPECT_EQ(reply["attempts"], 2);
  EXPECT_EQ(reply["elapsedMs"], 10);
  EXPECT_EQ(reply["effectiveModelId"], kProfessional.toStdString());
  EXPECT_EQ(reply["sourceLanguageDetection"]["method"], "manual");
}

TEST_F(TranslationServiceTest, TheProfessionalProfileDeliversItsOutputUnchecked) {
  // Latin output for a Chinese target: the output check would refuse it, but it does not run here.
  standIn(kProfessional, QStringLiteral("Hello world"));
  const Json reply = send(
      "translation.translateRequested",
      {{"requestId", "pro-1"}, {"text", "Hello world"}, {"source", "英语"}, {"target", "简体中文"}, {"profile", "professional"}});
  ASSERT_EQ(reply["ok"], true) << reply.dump();
  EXPECT_EQ(reply["text"], "Hello world");
  EXPECT_EQ(reply["attempts"], 1);
  EXPECT_EQ(reply["effectiveProfile"], "professional");
  EXPECT_EQ(reply["requestedModelId"], kProfessional.toStdString());
  EXPECT_EQ(reply["qualityWarning"], nullptr);
}

TEST_F(TranslationServiceTest, CancellingDuringTheProfessionalAttemptGivesCancelledWithTwoAttempts) {
  standIn(kRegular, QString(), false);
  const auto professional = standIn(kProfessional, QStringLiteral("你好"));
  professional->gate.emplace();
  std::optional<Json> reply;
  MessageContext call;
  call.method = QStringLiteral("translation.translateRequested");
  call.payload = {{"requestId", "esc-3"}, {"text", "Hello world"}, {"source", "英语"}, {"target", "简体中文"}};
  auto running = [](const MessageRegistry& registry, MessageContext context, std::optional<Json>& out) -> QCoro::Task<void> {
    out = co_await registry.dispatch(std::move(context));
  }(messages, std::move(call), reply);
  spinUntil([&] { return !professional->inputs.empty(); }, 20s);
  ASSERT_EQ(professional->inputs.size(), 1u);
  send("translation.cancelRequested", {{"requestId", "esc-3"}});
  EXPECT_EQ(professional->cancelled, std::vector<QString>{QStringLiteral("esc-3")});
  professional->gate->complete(true);
  spinUntil([&] { return reply.has_value(); }, 20s);
  ASSERT_TRUE(reply);
  EXPECT_EQ((*reply)["code"], "cancelled");
  EXPECT_EQ((*reply)["attempts"], 2);
  EXPECT_EQ((*reply)["professionalAttempted"], true);
}

TEST_F(TranslationServiceTest, TraditionalChineseRunsThroughTheRealOpenCcBothWays) {
  const auto regular = standIn(kRegular, QStringLiteral("software"));
  const Json fromTraditional = send("translation.translateRequested",
                                    {{"requestId", "cc-1"}, {"text", "軟體"}, {"source", "繁体中文"}, {"target", "英语"}});
  ASSERT_EQ(fromTraditional["ok"], true) << fromTraditional.dump();
  ASSERT_EQ(regular->inputs.size(), 1u);
  EXPECT_EQ(regular->inputs[0], QStringLiteral("软件"));
  EXPECT_EQ(fromTraditional["sourceLanguage"], "zh-Hant");
  EXPECT_EQ(fromTraditional["usedOpenCc"], true);

  regular->result.text = QStringLiteral("软件");
  const Json toTraditional = send("translation.translateRequested",
                                  {{"requestId", "cc-2"}, {"text", "software"}, {"source", "英语"}, {"target", "繁体中文"}});
  ASSERT_EQ(toTraditional["ok"], true) << toTraditional.dump();
  EXPECT_EQ(toTraditional["text"], "軟體");
  EXPECT_EQ(toTraditional["targetLanguage"], "zh-Hant");
}

TEST_F(TranslationServiceTest, TheNamedModelsOutputIsRepairedTrimmedOrJudgedByTheOutputCheck) {
  const auto pipeline = standIn(kRegular, QString());
  const QString longRun = QString::fromUtf8("这一段很长的中文没有被翻译出来所以它应该保持原样不被单独处理掉吧");
  ASSERT_GE(longRun.size(), 25);
  pipeline->result.text = QStringLiteral("The 世界 is big. ") + longRun;
  pipeline->byText[QStringLiteral("世界")] = QStringLiteral("world");
  const auto ask = [&](const char* id, const char* text, const char* source, const char* target) {
    return send("translation.translateRequested",
                {{"requestId", id}, {"text", text}, {"source", source}, {"target", target}, {"modelId", kRegular.toStdString()}});
  };
  const Json repaired = ask("res", "世界很大。", "简体中文", "英语");
  ASSERT_EQ(pipeline->requests.size(), 2u);
  EXPECT_EQ(pipeline->requests[1].requestId, QStringLiteral("res:residual-0"));
  EXPECT_EQ(pipeline->requests[1].maxNewTokens, 48);
  EXPECT_EQ(pipeline->requests[1].text, QStringLiteral("世界"));
  EXPECT_EQ(repaired["translationTiming"]["residualRepairCount"], 1) << repaired.dump();

  // An output the check refuses as a whole gets no repair runs first, whatever Chinese it holds.
  for (const QString& refused : {QStringLiteral("Current segment: 世界很大。\nThe 世界 is big."),
                                 QStringLiteral("简体中文：The 世界 is big.")}) {
    pipeline->requests.clear();
    pipeline->result.text = refused;
    const Json leaked = ask("leak", "世界很大。", "简体中文", "英语");
    EXPECT_EQ(leaked["qualityFailureReason"], "promptLeak") << leaked.dump();
    EXPECT_EQ(pipeline->requests.size(), 1u) << "repair runs before the refusal";
    EXPECT_EQ(leaked["translationTiming"]["residualRepairCount"], 0);
  }
  pipeline->result.reachedTokenLimit = true;
  pipeline->result.text = QStringLiteral("The 世界 is");
  pipeline->requests.clear();
  EXPECT_EQ(ask("cut", "世界很大。", "简体中文", "英语")["qualityFailureReason"], "truncated");
  EXPECT_EQ(pipeline->requests.size(), 1u) << "a cut-off answer is refused without repair runs";
  pipeline->result.reachedTokenLimit = false;

  // A short output of a long source is accepted, with a warning.
  pipeline->result.text = QStringLiteral("Hi.");
  const Json shortOutput =
      ask("len", "这是一个很长的句子，用来测试长度检查是否会把过短的译文当作异常情况来处理。", "简体中文", "英语");
  ASSERT_EQ(shortOutput["ok"], true) << shortOutput.dump();
  EXPECT_EQ(shortOutput["qualityWarning"], "abnormal_length_require_review");
  EXPECT_EQ(shortOutput["finalGateResult"], "accepted_with_warnings");

  // Repetition the tail rule cannot cut is a hard failure; one it can cut is trimmed.
  pipeline->result.text = QStringLiteral("Hello there, my friend.");
  pipeline->result.repetitionDetected = true;
  const Json repeated = ask("rep", "你好，我的朋友。", "简体中文", "英语");
  EXPECT_EQ(repeated["code"], "generationFailed");
  EXPECT_EQ(repeated["qualityFailureReason"], "repeatedOutput");
  EXPECT_EQ(repeated["finalGateResult"], "hard_failure");
  EXPECT_EQ(repeated["translationTiming"]["guardResult"], "fail");
  pipeline->result.text = QStringLiteral(
      "Hello there, my friend. and again and again! and again and again! "
      "and again and again! and again and again!");
  const Json trimmed = ask("trim", "你好，我的朋友。", "简体中文", "英语");
  ASSERT_EQ(trimmed["ok"], true) << trimmed.dump();
  EXPECT_EQ(trimmed["text"], "Hello there, my friend. and again and again! and again and again!");
  EXPECT_NE(trimmed["qualityWarning"].get<std::string>().find("repetition_trimmed"), std::string::npos);

  // Only blanks: a failed generation at the detokenize stage.
  pipeline->result.text = QStringLiteral("   ");
  pipeline->result.repetitionDetected = false;
  const Json blank = ask("blank", "你好", "简体中文", "英语");
  EXPECT_EQ(blank["code"], "generationFailed");
  EXPECT_EQ(blank["translationTiming"]["failureStage"], "detokenize");
}

}  // namespace
}  // namespace app
