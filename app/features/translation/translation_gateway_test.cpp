// The translation gateway against a scripted main window: payloads, the stable failure maps,
// cancellation of the active request and the cloud model list.
#include "app/features/translation/translation_gateway.h"

#include <gtest/gtest.h>

#include "app/core/translation/translation_messages.h"
#include "app/features/translation/translation_test_gateway.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;
using testing::ScriptedMainWindow;
using testing::settle;

class TranslationGatewayTest : public ::testing::Test {
 protected:
  void failTranslationsWith(QString code, Json details) {
    main.answer = [code, details](const Json&) -> Json { throw ChannelError(code, QStringLiteral("failed"), details); };
  }
  Json translateOnce() {
    return waitForTask(gateway.translateForAgent(std::nullopt, std::nullopt, "zh-Hans", "en", "你好", "a1")).wireMap;
  }

  ScriptedMainWindow main;
  TranslationGateway gateway{main.call()};
};

TEST_F(TranslationGatewayTest, PlatformErrorsBecomeStableFailureMaps) {
  failTranslationsWith("TRANSLATION_SERVICE_UNAVAILABLE", nullptr);
  const Json reply = translateOnce();
  EXPECT_EQ(reply["ok"], false);
  EXPECT_EQ(reply["code"], "inferenceUnavailable");
  EXPECT_EQ(reply["failureCode"], "TRANSLATION_SERVICE_UNAVAILABLE");
  EXPECT_EQ(reply["failureStage"], "unknown");
  EXPECT_EQ(reply["nativeStatus"], "native_runtime_failed");
  EXPECT_EQ(reply["nativeReturnCode"], 0);
  EXPECT_EQ(reply["error"], "翻译服务暂不可用，请重试");
  EXPECT_FALSE(gateway.activeRequestId().has_value()) << "the request is no longer active once answered";

  struct Row {
    const char* errorCode;
    const char* detailCode;
    const char* code;
    const char* error;
  };
  const Row rows[] = {{"TRANSLATION_RUN_FAILED", "TRANSLATION_CANCELLED", "cancelled", "翻译已取消"},
                      {"TRANSLATION_RUN_FAILED", "TRANSLATION_BAD_ARGS", "modelContractMismatch", "翻译模型版本不兼容，请重新下载"},
                      {"X", "TRANSLATION_LOAD_FAILED", "inferenceUnavailable", "翻译服务暂不可用，请重试"},
                      {"X", "TRANSLATION_RUN_FAILED", "generationFailed", "翻译未生成结果，请重试"}};
  for (const Row& row : rows) {
    failTranslationsWith(row.errorCode, {{"failureCode", row.detailCode}, {"totalMs", 12}, {"nativeStatus", "cancelled"},
                                         {"actualBackend", "cpu"}});
    const Json failed = translateOnce();
    EXPECT_EQ(failed["code"], row.code) << row.detailCode;
    EXPECT_EQ(failed["error"], row.error) << row.detailCode;
    EXPECT_EQ(failed["failureCode"], row.detailCode);
    EXPECT_EQ(failed["totalElapsedMs"], 12);
    EXPECT_EQ(failed["translationTiming"]["actualBackend"], "cpu");
    EXPECT_EQ(failed["nativeStatus"], "cancelled");
  }
}

TEST_F(TranslationGatewayTest, NullRepliesAndOtherErrors) {
  main.answer = [](const Json&) { return Json(); };
  main.registry.add(MessageName{"translation.prewarmRequested"}, MessageRegistry::replyWith(nullptr));
  main.registry.add(MessageName{"ocr.recognizeRequested"}, [](MessageContext) -> QCoro::Task<Json> {
    throw std::runtime_error("socket closed");
    co_return Json();
  });
  const Json reply = translateOnce();
  EXPECT_EQ(reply["nativeStatus"], "gateway_unavailable");
  EXPECT_EQ(reply["code"], "inferenceUnavailable");
  EXPECT_EQ(waitForTask(gateway.prewarmTranslation("m", std::nullopt, TranslationQualityProfile::regular, "r:prewarm")).wireMap,
            (Json{{"ok", false}, {"code", "badResponse"}}));
  EXPECT_EQ(waitForTask(gateway.ocrRecognizeWithContext("a", "/tmp/x.png", std::nullopt, "r")).wireMap["nativeStatus"],
            "gateway_unavailable");

  main.registry.add(MessageName{"translation.modelsRequested"}, MessageRegistry::replyWith(Json{{"other", 1}}));
  EXPECT_TRUE(waitForTask(gateway.models()).empty());
  EXPECT_THROW(waitForTask(gateway.profiles()), ChannelError) << "list queries pass the main window's errors on";
}

TEST_F(TranslationGatewayTest, ModelActionsAndRenderingReports) {
  main.installDefaults();
  main.registry.add(MessageName{"translation.resultRendered"},
                    MessageRegistry::replyWith(Json{{"accepted", false}, {"reason", "unknown_request"}}));
  waitForTask(gateway.translationResultRendered(TranslationTiming{.mainWindowMap = Json{{"totalMs", 3}}},
                                                QStringLiteral("dock-1"), "w1", false));
  EXPECT_EQ(main.calls.back().payload,
            (Json{{"requestId", "w1"}, {"parentRequestId", "dock-1"}, {"evidence", {{"totalMs", 3}}}, {"success", false}}));
  EXPECT_THROW(waitForTask(gateway.downloadModel("translation/hy-mt2-7b-q4")), ChannelError)
      << "the model service's absence reaches the caller";
  EXPECT_EQ(main.calls.back().method, "translation.modelDownloadRequested");
  EXPECT_EQ(main.calls.back().payload, (Json{{"modelId", "translation/hy-mt2-7b-q4"}}));
  const std::vector<TranslationPairStatus> pairs = waitForTask(gateway.pairsForProfile(TranslationQualityProfile::professional));
  EXPECT_EQ(pairs.size(), 2u);
  EXPECT_EQ(main.calls.back().payload, (Json{{"profile", "professional"}}));
}

TEST_F(TranslationGatewayTest, SegmentPayloadKeepsItsKeyOrder) {
  TranslationRequest r;
  r.modelId = "translation/hy-mt2-1.8b-q4";
  r.profile = TranslationQualityProfile::regular;
  r.requestId = "w1";
  r.source = "zh-Hans";
  r.target = "en";
  r.text = "你好";
  r.attemptId = "w1:translation-1:segment-0";
  r.deadlineAtMs = 99;
  r.parentRequestId = "dock-1";
  r.lastExplicitNonChineseTarget = "en";
  r.translationContext = TranslationContext{}.requestText();
  r.trigger = TranslationTrigger::initial;
  r.segmentIndex = 0;
  r.segmentCount = 1;
  r.workloadClass = "short";
  r.modelStrategy = "smallDirect";
  std::vector<std::string> keys;
  const Json payload = kTranslationTranslate.request.encode(r);
  for (const auto& [key, value] : payload.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"requestId", "attemptId", "parentRequestId", "deadlineAtMs", "trigger", "text",
                                            "source", "target", "profile", "modelId", "lastExplicitNonChineseTarget",
                                            "translationContext", "segmentIndex", "segmentCount", "workloadClass",
                                            "modelStrategy"}));
  TranslationRequest bare;
  bare.requestId = "w2";
  bare.translationContext = TranslationContext{.requirements = QString()}.requestText();
  EXPECT_FALSE(kTranslationTranslate.request.encode(bare).contains("translationContext")) << "an empty context is left out";
}

TEST_F(TranslationGatewayTest, CancelActiveTargetsTheRunningKindAndASecondCancelWaitsForTheFirst) {
  Completion<Json> recognition;
  main.registry.add(MessageName{"ocr.recognizeRequested"}, [recognition](MessageContext) -> QCoro::Task<Json> {
    Json reply = co_await recognition.result();
    co_return reply;
  });
  Completion<Json> cancelAnswer;
  main.registry.add(MessageName{"ocr.cancelRequested"}, [cancelAnswer](MessageContext) -> QCoro::Task<Json> {
    Json reply = co_await cancelAnswer.result();
    co_return reply;
  });
  auto ocr = gateway.ocrRecognizeWithContext("w:ocr-1", "/tmp/a.png", "dock-1", "w");
  settle();
  ASSERT_EQ(gateway.activeRequestId(), "w");
  bool firstDone = false, secondDone = false;
  // Named, so that the captures outlive the suspended coroutines.
  const auto cancelThenMark = [this](bool& done) -> QCoro::Task<void> {
    co_await gateway.cancelActive();
    done = true;
  };
  auto first = cancelThenMark(firstDone);
  auto second = cancelThenMark(secondDone);
  settle();
  ASSERT_EQ(main.payloadsOf("ocr.cancelRequested").size(), 1u);
  EXPECT_EQ(main.payloadsOf("ocr.cancelRequested")[0], (Json{{"requestId", "w"}}));
  EXPECT_EQ(main.calls.back().requestId, "w");
  EXPECT_FALSE(secondDone) << "the second waits for the first's answer";
  cancelAnswer.complete(Json{{"cancelled", true}});
  settle();
  EXPECT_TRUE(firstDone);
  EXPECT_TRUE(secondDone);
  EXPECT_EQ(main.payloadsOf("ocr.cancelRequested").size(), 1u);
  EXPECT_TRUE(main.payloadsOf("translation.cancelRequested").empty());
  recognition.complete(Json{{"ok", true}, {"text", "x"}});
  EXPECT_EQ(waitForTask(std::move(ocr)).wireMap["text"], "x");
}

// The window's one gateway also serves its agent: the agent's translations keep their payloads and
// the main window's whole reply, and the window's cancellation leaves them running.
TEST_F(TranslationGatewayTest, TheAgentsTranslationsAreNeverTheWindowsActiveRequest) {
  main.installDefaults();
  main.holdTranslations = true;
  auto named = gateway.translateForAgent("translation/hy-mt2-7b-q4", "professional", "zh-Hans", "en", "你好", "agent-1");
  auto byProfile = gateway.translateForAgent(std::nullopt, "regular", "zh-Hans", "en", "世界", "agent-2");
  settle();
  EXPECT_FALSE(gateway.activeRequestId().has_value());
  waitForTask(gateway.cancelActive());
  EXPECT_TRUE(main.payloadsOf("translation.cancelRequested").empty()) << "nothing of the window's was running";

  ASSERT_EQ(main.translations().size(), 2u);
  const Json first = main.translations()[0];
  EXPECT_EQ(first["requestId"], "agent-1");
  EXPECT_EQ(first["modelId"], "translation/hy-mt2-7b-q4");
  EXPECT_EQ(first["profile"], "professional");
  const Json second = main.translations()[1];
  EXPECT_FALSE(second.contains("modelId")) << "the profile's default model answers";
  EXPECT_NE(second["requestId"], "agent-2") << "under a request id of the gateway's";
  EXPECT_EQ(second["profile"], "regular");

  const Json answer = {{"ok", true}, {"text", "hello"}, {"provenanceOnly", {{"kept", true}}}};
  main.held[0].complete(answer);
  main.held[1].complete(Json::array());
  EXPECT_EQ(waitForTask(std::move(named)).wireMap, answer) << "the agent's tool result passes the map on whole";
  EXPECT_EQ(waitForTask(std::move(byProfile)).wireMap["nativeStatus"], "gateway_unavailable");
}

// The window goes (and its gateway with it) while its translation and the cancel of it are still on
// the way to the main window: the replies that come afterwards touch nothing of the gateway (what
// they would read of it is freed memory, which a sanitizer build reports).
TEST_F(TranslationGatewayTest, RepliesAfterTheGatewayWentTouchNothingOfIt) {
  main.holdTranslations = true;
  Completion<Json> cancelled;
  main.registry.add(MessageName{"translation.cancelRequested"}, [cancelled](MessageContext) -> QCoro::Task<Json> {
    Json value = co_await cancelled.result();
    co_return value;
  });
  auto owned = std::make_unique<TranslationGateway>(main.call());
  TranslationGateway& window = *owned;
  TranslationRequest request;
  request.requestId = QStringLiteral("window-1");
  request.modelId = QStringLiteral("translation/hy-mt2-1.8b-q4");
  request.source = QStringLiteral("zh-Hans");
  request.target = QStringLiteral("en");
  request.text = QStringLiteral("你好");
  auto translating = window.translateWithContext(request);
  settle();
  ASSERT_EQ(gateway.activeRequestId(), std::nullopt);
  ASSERT_EQ(window.activeRequestId(), QStringLiteral("window-1"));
  auto cancelling = window.cancelActive();
  settle();
  ASSERT_EQ(main.payloadsOf("translation.cancelRequested").size(), 1u);
  owned.reset();
  cancelled.complete(Json{{"cancelled", true}});
  main.held.at(0).complete(main.translatedReply(main.translations().at(0)));
  EXPECT_EQ(waitForTask(std::move(translating)).wireMap["ok"], true);
  waitForTask(std::move(cancelling));
}

TEST_F(TranslationGatewayTest, FastCloudRefusalsAndTheCloudModelList) {
  const Json fast = waitForTask(gateway.translateCloudFast({"hy-mt2", "tencent-tokenhub-cn", "c1", " AUTO ", "en", "你好"})).wireMap;
  EXPECT_EQ(fast["code"], "sourceLanguageRequired");
  EXPECT_EQ(fast["cloudMode"], "fast");
  EXPECT_EQ(waitForTask(gateway.translateCloudFast({"m", "other", "c2", "zh-Hans", "en", "你好"})).wireMap["code"],
            "unsupportedProvider");
  EXPECT_TRUE(main.calls.empty()) << "nothing was sent";

  main.registry.add(MessageName{"aiChat.configRequested"}, MessageRegistry::replyWith(Json::parse(R"({"providers":[
      {"id":"ready","name":"Ready","credential_ready":true,"capabilities":["aiChat","translation"],"models":[
        {"id":"m1","name":"M1","capabilities":["textInput","translation"]},
        {"id":" TextTranslate ","capabilities":["textInput","translation"]},
        {"id":"chat","capabilities":["textInput","aiChat"]}]},
      {"id":"nokey","credential_ready":false,"models":[{"id":"m","capabilities":["textInput","translation"]}]},
      {"id":"off","enabled":false,"credential_ready":true,"models":[{"id":"m","capabilities":["textInput","translation"]}]},
      {"id":"chatonly","credential_ready":true,"models":[{"id":"c","capabilities":["textInput","aiChat"]}]}],
      "active_provider_id":"ready"})")));
  const std::vector<TranslationCloudProviderRow> providers = waitForTask(gateway.cloudModels());
  ASSERT_EQ(providers.size(), 1u);
  EXPECT_EQ(providers[0].providerId, "ready");
  ASSERT_EQ(providers[0].models.size(), 1u);
  EXPECT_EQ(providers[0].models[0], (TranslationCloudModelRow{.id = QStringLiteral("m1"), .name = QStringLiteral("M1"),
                                                              .supportsTranslation = true,
                                                              .capabilities = {"textInput", "translation"}}));
  EXPECT_EQ(main.calls.back().method, "aiChat.configRequested");
  EXPECT_EQ(main.calls.back().kind, "translation");
}

void expectSameEntry(const TranslationModelStatusEntry& typed, const TranslationModelStatusEntry& read,
                     const std::string& payload) {
  EXPECT_EQ(typed.modelId, read.modelId) << payload;
  EXPECT_EQ(typed.id, read.id) << payload;
  EXPECT_EQ(typed.installed, read.installed) << payload;
  EXPECT_EQ(typed.downloadState, read.downloadState) << payload;
  EXPECT_EQ(typed.progress, read.progress) << payload;
  EXPECT_EQ(typed.remainingSeconds, read.remainingSeconds) << payload;
  EXPECT_EQ(typed.errorCode, read.errorCode) << payload;
  EXPECT_EQ(typed.errorMessage, read.errorMessage) << payload;
}

// The tab reads a status change that arrives typed as it read the payload itself: what the main
// window sends, and partial payloads (a missing list and download state still ask for a refresh).
TEST(TranslationStatusChangeTest, TypedStatusChangesReadAsTheirPayloads) {
  for (const char* payload :
       {R"({"profile":"professional","modelId":"translation/hy-mt2-7b-q4","status":"downloading","downloadState":"downloading","installed":false,"progress":0.25,"remainingSeconds":12,"errorCode":null,"errorMessage":null,"models":null})",
        R"({"profile":null,"modelId":"ocr/ppocrv6-medium","status":null,"downloadState":null,"installed":null,"progress":null,"remainingSeconds":null,"errorCode":null,"errorMessage":null,"models":null})",
        R"({"profile":null,"modelId":"translation/core/small100-int8","status":"installed","downloadState":"installed","installed":true,"progress":1.0,"remainingSeconds":0,"errorCode":null,"errorMessage":null,"models":[{"modelId":"translation/core/small100-int8","installed":true},3]})",
        R"({"modelId":"translation/hy-mt2-7b-q4","downloadState":"failed","errorCode":"disk"})",
        R"({"modelId":7,"installed":"yes","progress":"half"})",
        R"({"reason":"packsChanged"})"}) {
    const Json map = Json::parse(payload);
    const TranslationModelStatusUpdate read = decodeTranslationStatusChanged(map);
    const TranslationModelStatusUpdate typed = translationStatusUpdateOf(kTranslationStatus.request.decode(map));
    EXPECT_EQ(typed.asksForRefresh, read.asksForRefresh) << payload;
    ASSERT_EQ(typed.models.has_value(), read.models.has_value()) << payload;
    if (read.models) {
      ASSERT_EQ(typed.models->size(), read.models->size()) << payload;
      for (std::size_t i = 0; i < read.models->size(); ++i) expectSameEntry((*typed.models)[i], (*read.models)[i], payload);
    } else {
      expectSameEntry(typed.change, read.change, payload);
    }
  }
}

}  // namespace
}  // namespace app
