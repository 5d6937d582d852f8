// The host runtime client against a scripted host: the replies and errors it must turn into
// results and failures are chosen here (the real host's own behaviour is tested with the host).
#include "app/core/translation/service/native_translation_runtime.h"

#include <gtest/gtest.h>
#include <QEventLoop>
#include <QTimer>

#include "app/core/inference/inference_resource_coordinator.h"
#include "app/core/translation/text/translation_failure.h"
#include "app/core/foundation/channel/channel_error.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;

struct Call {
  QString method;
  Json arguments;
};

class ScriptedHost {
 public:
  HostTranslationCall call() {
    return [this](QString method, Json arguments) -> QCoro::Task<Json> {
      calls.push_back({method, arguments});
      if (const auto error = errors.find(method); error != errors.end()) throw error->second;
      const auto reply = replies.find(method);
      co_return reply == replies.end() ? Json() : reply->second;
    };
  }
  std::vector<QString> methods() const {
    std::vector<QString> names;
    for (const Call& c : calls) names.push_back(c.method);
    return names;
  }

  std::vector<Call> calls;
  std::map<QString, Json> replies{{"loadTranslationModel", {{"sessionId", 4}, {"actualBackend", "cpu"}}},
                                  {"runTranslation", {{"text", "hallo"}, {"generatedTokens", 3.0}}}};
  std::map<QString, ChannelError> errors;
};

class RuntimeClientTest : public ::testing::Test {
 protected:
  NativeTranslationRuntime::LoadRequest loadRequest() {
    return {.folder = QStringLiteral("/models/m/v1"),
            .decodingConfig = TranslationDecodingConfig::hyMt2(),
            .plan = translationLoadPlan(QStringLiteral("translation/m"), 8192, 42),
            .modelId = QStringLiteral("translation/m"),
            .priority = InferencePriority::background,
            .promptFamily = QStringLiteral("hyMt2")};
  }
  std::shared_ptr<NativeTranslationRuntime> load() {
    return waitForTask(NativeTranslationRuntime::load(host.call(), coordinator, loadRequest()));
  }
  TranslationGenerationRequest request(const char* id = "r1") {
    TranslationGenerationRequest r;
    r.requestId = QString::fromLatin1(id);
    r.text = QStringLiteral("hello");
    r.sourceLanguage = QStringLiteral("en");
    r.targetLanguage = QStringLiteral("de");
    r.maxNewTokens = 16;
    r.translationContext = QStringLiteral("   ");
    return r;
  }

  ScriptedHost host;
  InferenceResourceCoordinator coordinator;
};

TEST_F(RuntimeClientTest, ALoadWithoutANumericSessionFailsAndReturnsItsLease) {
  host.replies["loadTranslationModel"] = {{"sessionId", "4"}};
  EXPECT_THROW(
      {
        try {
          load();
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "translationProfessionalRuntimeUnavailable");
          throw;
        }
      },
      std::runtime_error);
  EXPECT_TRUE(coordinator.isIdle());
  const Json& sent = host.calls.at(0).arguments;
  EXPECT_EQ(sent["executionPlan"]["backend"], "auto");
  EXPECT_EQ(sent["executionPlan"]["request_id"], "translation-load-42");
  EXPECT_EQ(sent["priority"], "background");
  EXPECT_EQ(sent["promptFamily"], "hyMt2");
}

TEST_F(RuntimeClientTest, ARunSendsLanguageCodesForMissingPromptNamesAndNoBlankContext) {
  TranslationRuntimePipeline pipeline(load());
  const TranslationGenerationResult result = waitForTask(pipeline.translate(request()));
  EXPECT_EQ(result.text, QStringLiteral("hallo"));
  EXPECT_EQ(result.generatedTokens, 3);
  const Json& sent = host.calls.at(1).arguments;
  EXPECT_EQ(sent["sessionId"], 4);
  for (const char* key : {"sourcePromptCode", "sourcePromptName"}) EXPECT_EQ(sent[key], "en") << key;
  for (const char* key : {"targetPromptCode", "targetPromptName"}) EXPECT_EQ(sent[key], "de") << key;
  EXPECT_FALSE(sent.contains("translationContext"));
  EXPECT_FALSE(sent.contains("deadlineAtMs"));
  EXPECT_FALSE(sent.contains("promptVariant"));
  EXPECT_EQ(sent["executionPlan"]["request_id"], "r1");
  EXPECT_EQ(sent["priority"], "interactive");
  const Json report = pipeline.executionReport()->fields;
  EXPECT_EQ(report["request_id"], "r1");
  EXPECT_EQ(report["requested_priority"], "interactive");
  EXPECT_TRUE(report.contains("resource_queue_wait_ms"));
  EXPECT_TRUE(coordinator.isIdle());
}

TEST_F(RuntimeClientTest, ReportsAndFailuresOfTheHostAreCompleted) {
  const Json report = executionReportFromNative(
      {{"executionReport", {{"model_id", "own"}, {"requested_priority", "background"}}}, {"totalMs", 9}},
      QStringLiteral("translation/m"), translationLoadPlan(QStringLiteral("translation/m"), 8192, 1),
      InferencePriority::interactive);
  EXPECT_EQ(report["model_id"], "own");
  EXPECT_EQ(report["requested_priority"], "interactive");
  EXPECT_EQ(report["total_ms"], 9);
  EXPECT_EQ(report["requested_backend"], "auto");

  host.errors.emplace("runTranslation",
                      ChannelError("TRANSLATION_RUN_FAILED", "boom", {{"failureStage", "decode"}, {"nativeReturnCode", -3}}));
  TranslationRuntimePipeline pipeline(load());
  try {
    waitForTask(pipeline.translate(request()));
    ADD_FAILURE() << "no failure";
  } catch (const TranslationRuntimeFailure& failure) {
    EXPECT_EQ(failure.failureCode(), QStringLiteral("TRANSLATION_RUN_FAILED"));
    EXPECT_EQ(failure.stage(), QStringLiteral("unknown"));
    EXPECT_EQ(failure.nativeStatus(), QStringLiteral("native_runtime_failed"));
    EXPECT_EQ(failure.nativeReturnCode(), -3);
    EXPECT_GE(failure.totalMs(), 0);
    EXPECT_TRUE(failure.details().executionReport.contains("resource_queue_wait_ms"));
  }
  EXPECT_TRUE(coordinator.isIdle());

  host.replies["runTranslation"] = {{"generatedTokens", 1}};
  host.errors.clear();
  EXPECT_THROW(waitForTask(pipeline.translate(request())), std::runtime_error);
  const TranslationGenerationRequest big = [&] {
    TranslationGenerationRequest r = request();
    r.text = QString(40000, QLatin1Char('a'));
    return r;
  }();
  EXPECT_THROW(waitForTask(pipeline.translate(big)), TranslationFailure);
}

TEST_F(RuntimeClientTest, CancelReachesTheHostOnlyForRunningRequestsAndDisposeUnloadsOnce) {
  TranslationRuntimePipeline pipeline(load());
  waitForTask(pipeline.cancel(QStringLiteral("not-running")));
  waitForTask(pipeline.dispose());
  waitForTask(pipeline.dispose());
  EXPECT_EQ(host.methods(), (std::vector<QString>{"loadTranslationModel", "unloadTranslation"}));
  EXPECT_EQ(host.calls.back().arguments, (Json{{"sessionId", 4}, {"priority", "background"}}));
  EXPECT_THROW(waitForTask(pipeline.translate(request())), std::runtime_error);
}

TEST_F(RuntimeClientTest, ARunCancelledWhileWaitingForTheSlotNeverReachesTheHost) {
  TranslationRuntimePipeline pipeline(load());
  const InferenceResourceLease busy = waitForTask(coordinator.acquire(InferencePriority::interactive, "ocr"));
  std::optional<std::exception_ptr> outcome;
  auto run = [](TranslationRuntimePipeline& p, TranslationGenerationRequest r,
                std::optional<std::exception_ptr>& out) -> QCoro::Task<void> {
    try {
      co_await p.translate(std::move(r));
      out = nullptr;
    } catch (...) {
      out = std::current_exception();
    }
  }(pipeline, request("waiting"), outcome);
  waitForTask(pipeline.cancel(QStringLiteral("waiting")));
  coordinator.release(busy);
  QEventLoop loop;
  QTimer::singleShot(50, &loop, &QEventLoop::quit);
  loop.exec();
  ASSERT_TRUE(outcome && *outcome);
  EXPECT_THROW(std::rethrow_exception(*outcome), TranslationPipelineCancelled);
  EXPECT_EQ(host.methods(), (std::vector<QString>{"loadTranslationModel", "cancelTranslation"}));
  EXPECT_TRUE(coordinator.isIdle());
}

}  // namespace
}  // namespace app
