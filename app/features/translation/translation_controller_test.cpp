// The translation window's controller through its real gateway to a scripted main window: the
// translate flow, segments with retries and partial success, the final gate, stale replies, mixed
// languages, images, choices and preferences, sessions and model status.
#include "app/features/translation/translation_controller.h"
#include "app/features/translation/translation_agent_result_codec.h"
#include "app/features/translation/translation_session_codec.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/core/ai/gateway/testing/gateway_test_support.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/features/translation/translation_test_gateway.h"
#include "common/json_fields.h"
#include "common/wait_for_task.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;
using testing::chineseArticle;
using testing::pseudoEnglish;
using testing::ScriptedMainWindow;
using testing::settle;

ToolInput textInput(const QString& text, std::int64_t revision = 1) {
  ToolInput input;
  input.assetId = QStringLiteral("text-1");
  input.kind = ToolInputKind::text;
  input.revision = revision;
  input.text = text;
  return input;
}

ToolInput imageInput() {
  ToolInput input;
  input.assetId = QStringLiteral("shot-1");
  input.path = QStringLiteral("/tmp/shot-1.png");
  input.revision = 4;
  return input;
}

class TranslationControllerTest : public ::testing::Test {
 protected:
  TranslationController* make(std::chrono::milliseconds ocrLimit = std::chrono::milliseconds(120000),
                              std::chrono::milliseconds debounce = std::chrono::milliseconds(60000)) {
    main.installDefaults();
    TranslationControllerDependencies d;
    d.gateway = &gateway;
    d.prefs = &prefs;
    d.clock = &clock;
    d.ocrLimit = ocrLimit;
    d.sourceEditDebounce = debounce;
    controllers.push_back(std::make_unique<TranslationController>(std::move(d)));
    TranslationController* c = controllers.back().get();
    waitForTask(c->initialized());
    QObject::connect(c, &TranslationController::stateChanged,
                     [this](const TranslationState&, const TranslationState& next) { history.push_back(next); });
    return c;
  }
  // A text that waits in the window; translate() then sends it.
  void give(TranslationController& c, const QString& text) { waitForTask(c.acceptInput(textInput(text))); }
  void setPref(const char* key, const char* value) { waitForTask(prefs.setString(QString::fromLatin1(key), QString::fromUtf8(value))); }
  std::optional<QString> pref(const char* key) { return store.getString(QString::fromLatin1(key)); }
  void TearDown() override {
    controllers.clear();
    settle();
  }

  ScriptedMainWindow main;
  ai::testing::MemoryKeys keys;
  TranslationGateway gateway{main.call(), &keys};
  QTemporaryDir folder;
  platform::PreferenceStore store{folder.filePath("preferences.json")};
  Prefs prefs{[this] { return &store; }};
  common::ManualClock clock;
  std::vector<TranslationState> history;
  std::vector<std::unique_ptr<TranslationController>> controllers;
};

TEST_F(TranslationControllerTest, AnArticleTravelsInSegmentsWithProgressContextAndJoins) {
  TranslationController* c = make();
  const QString article = chineseArticle(5000);
  give(*c, article);
  waitForTask(c->translate());

  const TranslationState& s = c->state();
  ASSERT_EQ(s.status, TranslationStatus::success) << s.error.value_or(QString()).toStdString();
  const std::vector<Json> sent = main.translations();
  ASSERT_GT(sent.size(), 1u);
  ASSERT_EQ(s.progressive.segmentCount, static_cast<int>(sent.size()));
  EXPECT_EQ(s.progressive.overallStatus, TranslationProgressStatus::succeeded);
  EXPECT_EQ(s.progressive.acceptedSegments.size(), sent.size());
  const QString workflow = *c->lastWorkflowRequestId();
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i]["segmentIndex"], i);
    EXPECT_EQ(sent[i]["segmentCount"], sent.size());
    EXPECT_EQ(common::readText(sent[i], "requestId"), workflow);
    EXPECT_TRUE(common::readText(sent[i], "attemptId").endsWith(QStringLiteral(":segment-") + QString::number(i)));
    EXPECT_TRUE(sent[i].contains("deadlineAtMs"));
    EXPECT_EQ(sent[i]["target"], "自动");
    EXPECT_EQ(sent[i]["source"], "zh-Hans");
    EXPECT_FALSE(common::readText(sent[i], "translationContext").isEmpty());
  }
  EXPECT_EQ(main.payloadsOf("translation.prewarmRequested").at(0)["requestId"], (workflow + ":prewarm").toStdString());
  // The second request carries the tail of the first segment's translation.
  EXPECT_TRUE(
      common::readText(sent[1], "translationContext").contains(pseudoEnglish(common::readText(sent[0], "text")).right(12)));

  // Each segment's translation reached the window in order, the text growing as they came.
  QString joinedOutputs;
  for (const Json& payload : sent) joinedOutputs += pseudoEnglish(common::readText(payload, "text"));
  QString remaining = s.machineTranslation;
  remaining.remove(QLatin1Char(' ')).remove(QLatin1Char('\n'));
  EXPECT_EQ(remaining, joinedOutputs.remove(QLatin1Char(' ')).remove(QLatin1Char('\n')));
  qsizetype shown = 0;
  int growths = 0;
  for (const TranslationState& step : history)
    if (step.machineTranslation.size() > shown) {
      shown = step.machineTranslation.size();
      ++growths;
    }
  EXPECT_GE(growths, static_cast<int>(sent.size()));
  EXPECT_EQ(s.targetLanguage, "英语") << "the automatic target shows the reply's resolved language";
  EXPECT_EQ(s.provenanceTargetLanguage, "en");
  EXPECT_EQ(s.translatedFromRevision, s.sourceRevision);
  EXPECT_FALSE(s.canTranslate());
  EXPECT_EQ(encodeTranslationTiming(*c->lastTranslationTiming())["success"], true);
}

TEST_F(TranslationControllerTest, TruncatedAndOversizedSegmentsAreRetriedInPieces) {
  TranslationController* c = make();
  const QString article = chineseArticle(260);
  main.answer = [this](const Json& payload) -> Json {
    if (common::readText(payload, "text").size() > 70)
      return Json{{"ok", false}, {"code", "generationFailed"}, {"reachedTokenLimit", true}, {"error", "cut"}};
    return main.translatedReply(payload);
  };
  give(*c, article);
  waitForTask(c->translate());
  ASSERT_EQ(c->state().status, TranslationStatus::success) << c->state().error.value_or(QString()).toStdString();
  QStringList attempts;
  for (const Json& payload : main.translations()) attempts << common::readText(payload, "attemptId").section(QLatin1Char(':'), 2);
  EXPECT_TRUE(attempts.contains(QStringLiteral("segment-0:retry-0"))) << attempts.join(' ').toStdString();
  EXPECT_TRUE(attempts.contains(QStringLiteral("segment-0:retry-0-1")) || attempts.contains(QStringLiteral("segment-0:retry-1-0")))
      << attempts.join(' ').toStdString();
  for (const Json& payload : main.translations())
    EXPECT_EQ(payload["segmentIndex"], common::readText(payload, "attemptId").section(QLatin1Char(':'), 2, 2).mid(8).toInt())
        << "pieces stay parts of their segment";

  main.calls.clear();
  main.answer = [this](const Json& payload) -> Json {
    if (common::readText(payload, "text").size() > 70) return Json{{"ok", false}, {"failureCode", "sourceTokenLimitExceeded"}};
    return main.translatedReply(payload);
  };
  c->editSource(chineseArticle(260, 11));
  waitForTask(c->translate());
  ASSERT_EQ(c->state().status, TranslationStatus::success) << c->state().error.value_or(QString()).toStdString();
  attempts.clear();
  for (const Json& payload : main.translations()) attempts << common::readText(payload, "attemptId").section(QLatin1Char(':'), 2);
  EXPECT_TRUE(attempts.contains(QStringLiteral("segment-0:source-limit:0-0"))) << attempts.join(' ').toStdString();
  EXPECT_TRUE(attempts.contains(QStringLiteral("segment-0:source-limit:0-0:1-0"))) << attempts.join(' ').toStdString();
}

TEST_F(TranslationControllerTest, RetryPiecesNeverSplitACharacter) {
  TranslationController* c = make();
  main.answer = [](const Json&) { return Json{{"ok", false}, {"code", "token_limit"}}; };
  QString astral;
  for (int i = 0; i < 9; ++i) astral += QString::fromUcs4(U"\U00020000") + QChar(0x4E00 + i);
  give(*c, astral);
  waitForTask(c->translate());
  EXPECT_EQ(c->state().status, TranslationStatus::failed);
  ASSERT_GT(main.translations().size(), 3u) << "the pieces were retried";
  for (const Json& payload : main.translations()) {
    const QString text = common::readText(payload, "text");
    EXPECT_FALSE(!text.isEmpty() && (text.front().isLowSurrogate() || text.back().isHighSurrogate())) << text.toStdString();
  }
}

TEST_F(TranslationControllerTest, ALaterSegmentFailureKeepsTheEarlierOnesAsAPartialResult) {
  TranslationController* c = make();
  main.answer = [this](const Json& payload) -> Json {
    if (payload.value("segmentIndex", 0) == 2) return Json{{"ok", false}, {"code", "generationFailed"}, {"error", "boom"}};
    return main.translatedReply(payload);
  };
  give(*c, chineseArticle(5000));
  waitForTask(c->translate());
  const TranslationState& s = c->state();
  ASSERT_EQ(s.status, TranslationStatus::success);
  EXPECT_EQ(main.translations().size(), 3u) << "nothing after the failed segment is sent";
  ASSERT_TRUE(s.qualityWarning.has_value());
  EXPECT_TRUE(s.qualityWarning->startsWith(QStringLiteral("partial_segment_retained")));
  EXPECT_EQ(s.progressive.failureSegmentId.value_or(QString()).toStdString(), s.progressive.plan->segments[2].id.toStdString());
  EXPECT_FALSE(s.machineTranslation.isEmpty());
  const Json agent = agentTranslationResultPayload(s, QStringLiteral("agent-1"));
  EXPECT_EQ(agent["ok"], false) << "a part of the text is no whole translation for the agent";
  EXPECT_EQ(agent["code"], "partialTranslation");
  EXPECT_EQ(agent["text"], s.editedTranslation.toStdString());

  // The first segment failing leaves nothing to keep.
  main.calls.clear();
  main.answer = [](const Json&) { return Json{{"ok", false}, {"code", "generationFailed"}}; };
  c->editSource(chineseArticle(5000, 3));
  waitForTask(c->translate());
  EXPECT_EQ(c->state().status, TranslationStatus::failed);
  EXPECT_EQ(c->state().error, "第1段翻译失败，可重试本段。");
  EXPECT_EQ(agentTranslationResultPayload(c->state(), "a")["code"], "translationFailed");
}

TEST_F(TranslationControllerTest, TheFinalGateAndTheAssemblerRejectWholeTexts) {
  TranslationController* c = make();
  main.answer = [this](const Json& payload) {
    Json reply = main.translatedReply(payload);
    reply["stopReason"] = "token_limit";
    return reply;
  };
  give(*c, chineseArticle(400));
  waitForTask(c->translate());
  EXPECT_EQ(c->state().status, TranslationStatus::failed);
  EXPECT_EQ(c->state().error.value_or(QString()).toStdString(), "译文被长度限制截断，请重试。");
  EXPECT_EQ(c->state().progressive.failureReason, "truncated");

  main.answer = [](const Json& payload) { return Json{{"ok", true}, {"text", "  "}, {"requestId", payload["requestId"]}}; };
  c->editSource(chineseArticle(400, 5));
  waitForTask(c->translate());
  EXPECT_EQ(c->state().status, TranslationStatus::failed);
  EXPECT_EQ(c->state().progressive.failureReason, "translation_segment_empty");
}

TEST_F(TranslationControllerTest, AnEditDuringAReplyDiscardsTheReply) {
  TranslationController* c = make();
  main.holdTranslations = true;
  give(*c, QStringLiteral("你好，世界。"));
  auto running = c->translate();
  settle();
  ASSERT_EQ(main.held.size(), 1u);
  const Json request = main.translations().at(0);
  c->editSource(QStringLiteral("新的原文。"));
  settle();
  main.held[0].complete(main.translatedReply(request));
  waitForTask(std::move(running));
  EXPECT_EQ(c->state().editedSourceText, "新的原文。");
  EXPECT_TRUE(c->state().machineTranslation.isEmpty()) << "the reply for the older text is dropped";
  EXPECT_EQ(main.translations().size(), 1u);
  ASSERT_FALSE(main.payloadsOf("translation.cancelRequested").empty());
  EXPECT_EQ(main.payloadsOf("translation.cancelRequested").back()["requestId"], request["requestId"]);
}

TEST_F(TranslationControllerTest, LanguageChecksPrewarmOutcomesAndTriggers) {
  TranslationController* c = make();
  waitForTask(c->setSourceLanguage(QStringLiteral("简体中文")));
  waitForTask(c->setTargetLanguage(QStringLiteral("简体中文")));
  EXPECT_EQ(c->state().status, TranslationStatus::idle) << "no source: nothing is translating";
  give(*c, QStringLiteral("你好。"));
  waitForTask(c->translate());
  EXPECT_EQ(c->state().error, "源语言和目标语言相同，无法翻译");
  EXPECT_TRUE(main.calls.empty() || main.payloadsOf("translation.prewarmRequested").empty());
  EXPECT_TRUE(main.translations().empty());
  EXPECT_EQ(pref("translation.lastExplicitNonChineseTarget"), std::nullopt) << "a Chinese target is not remembered";

  waitForTask(c->setTargetLanguage(QStringLiteral("英语")));
  settle();
  EXPECT_EQ(pref("translation.lastExplicitNonChineseTarget"), "en");
  ASSERT_FALSE(main.translations().empty());
  EXPECT_EQ(main.translations().back()["trigger"], "languageSwitch");
  EXPECT_FALSE(main.translations().back().contains("deadlineAtMs")) << "a language switch has no deadlines";
  EXPECT_EQ(c->state().status, TranslationStatus::success);

  main.prewarmReply = {{"ok", false}, {"code", "not_supported"}};
  c->editSource(QStringLiteral("再见。"));
  waitForTask(c->translate());
  EXPECT_EQ(c->state().status, TranslationStatus::success);
  main.prewarmReply = {{"ok", false}, {"failureCode", "packageMissing"}};
  c->editSource(QStringLiteral("谢谢。"));
  waitForTask(c->translate());
  EXPECT_EQ(c->state().status, TranslationStatus::packageMissing);
  EXPECT_EQ(encodeTranslationTiming(*c->lastTranslationTiming())["success"], false);
}

TEST_F(TranslationControllerTest, ImagesAreRecognisedFirstWithinTheirTimeLimit) {
  Completion<Json> never;
  bool answerOcr = true;
  main.registry.add(MessageName{"ocr.recognizeRequested"}, [&, never](MessageContext) -> QCoro::Task<Json> {
    if (!answerOcr) co_await never.result();
    co_return Json{{"ok", true}, {"text", "你好世界。"}, {"languageReliable", true}, {"detectedLanguage", "zh-Hans"},
                   {"lines", Json::array({Json{{"text", "你好世界。"}}})}};
  });
  TranslationController* c = make(std::chrono::milliseconds(200));
  waitForTask(c->acceptInput(imageInput(), QStringLiteral("dock-1"), QStringLiteral("wf-7")));
  EXPECT_EQ(c->state().status, TranslationStatus::success);
  EXPECT_EQ(c->state().editedSourceText, "你好世界。");
  ASSERT_GE(main.calls.size(), 3u);
  const auto ocr = std::find_if(main.calls.begin(), main.calls.end(), [](const MessageContext& m) { return m.method == "ocr.recognizeRequested"; });
  const auto prewarm = std::find_if(main.calls.begin(), main.calls.end(), [](const MessageContext& m) { return m.method == "translation.prewarmRequested"; });
  ASSERT_NE(ocr, main.calls.end());
  EXPECT_LT(ocr, prewarm) << "the model is prewarmed only after recognition";
  EXPECT_TRUE(common::readText(ocr->payload, "attemptId").startsWith(QStringLiteral("wf-7:ocr-")));
  EXPECT_EQ(ocr->payload["parentRequestId"], "dock-1");
  EXPECT_EQ(ocr->payload["requestId"], "wf-7");
  EXPECT_EQ(main.translations().at(0)["requestId"], "wf-7");

  answerOcr = false;
  waitForTask(c->restoreOriginalInput());
  EXPECT_EQ(c->state().status, TranslationStatus::failed);
  EXPECT_EQ(c->state().error, "当前选区识别超时，请重试。");
}

TEST_F(TranslationControllerTest, MixedTextsTranslateOnlyTheRunsNotInTheTarget) {
  TranslationController* c = make();
  give(*c, QStringLiteral("今天天气很好，我们去公园散步吧。 The weather is lovely today, so we are walking in the park. "));
  waitForTask(c->translate());
  const TranslationState& s = c->state();
  ASSERT_EQ(s.status, TranslationStatus::success) << s.error.value_or(QString()).toStdString();
  for (const Json& payload : main.translations()) {
    EXPECT_FALSE(common::readText(payload, "text").contains(QStringLiteral("weather")));
    EXPECT_EQ(payload["source"], "zh-Hans");
    EXPECT_EQ(payload["target"], "en");
  }
  EXPECT_TRUE(s.machineTranslation.endsWith(QStringLiteral("The weather is lovely today, so we are walking in the park.")))
      << s.machineTranslation.toStdString();
  EXPECT_EQ(s.detectedLanguage, "多语言");
  EXPECT_EQ(s.languageDetectionMethod, "mixed");
  EXPECT_FALSE(s.provenanceSourceLanguage.has_value());
}

TEST_F(TranslationControllerTest, StoredChoicesAreRepairedAndACloudModeNeedsFreshConsent) {
  setPref("translation.qualityProfile", "professional");
  setPref("translation.selectedModelId.professional", "translation/hy-mt2-1.8b-q4");
  setPref("translation.cloudMode", "cloudSmart");
  setPref("translation.lastExplicitNonChineseTarget", "ja");
  TranslationController* c = make();
  EXPECT_EQ(c->state().profile, TranslationQualityProfile::professional);
  EXPECT_EQ(c->state().selectedModelId, "translation/hy-mt2-7b-q4");
  EXPECT_EQ(pref("translation.selectedModelId.professional"), "translation/hy-mt2-7b-q4") << "written back";
  EXPECT_EQ(c->state().translationMode, TranslationMode::local) << "a cloud mode without its ids";
  EXPECT_EQ(c->state().targetLanguageCode, "ja");
  EXPECT_TRUE(c->state().targetLanguageExplicit);

  setPref("translation.cloudProviderId", "p");
  setPref("translation.cloudModelId", "m");
  TranslationController* restarted = make();
  EXPECT_EQ(restarted->state().translationMode, TranslationMode::cloudSmart);
  give(*restarted, QStringLiteral("你好。"));
  waitForTask(restarted->translate());
  EXPECT_EQ(restarted->state().status, TranslationStatus::failed);
  EXPECT_EQ(restarted->state().error, "首次使用云端翻译前请确认上传文本和可能产生的费用");
  EXPECT_EQ(encodeTranslationTiming(*restarted->lastTranslationTiming())["failureCode"], "cloudConsentRequired");
}

TEST_F(TranslationControllerTest, SessionsRoundTripAndARestoreStopsTheRunningRequest) {
  TranslationController* c = make();
  give(*c, QStringLiteral("你好。"));
  waitForTask(c->translate());
  ASSERT_EQ(c->state().status, TranslationStatus::success);
  const Json exported = exportTranslationSession(c->state());
  EXPECT_EQ(exported["fallbackUsed"], exported["usedFallbackModel"]);

  main.holdTranslations = true;
  c->editSource(QStringLiteral("再见。"));
  auto running = c->translate();
  settle();
  const std::size_t cancelsBefore = main.payloadsOf("translation.cancelRequested").size();
  c->restoreSession(decodeTranslationSession(exported, c->state()));
  settle();
  EXPECT_EQ(main.payloadsOf("translation.cancelRequested").size(), cancelsBefore + 1) << "the old request is cancelled";
  main.held.back().complete(Json{{"ok", true}, {"text", "late"}});
  waitForTask(std::move(running));
  EXPECT_EQ(exportTranslationSession(c->state()), exported) << "restored as exported, and the late reply dropped";
  EXPECT_FALSE(c->state().pairsLoaded);

  Json automatic = exported;
  automatic["targetLanguage"] = "自动";
  automatic["translationMode"] = "cloudFast";
  automatic["cloudProviderId"] = "p";
  c->restoreSession(decodeTranslationSession(automatic, c->state()));
  EXPECT_EQ(c->state().targetLanguage, "英语");
  EXPECT_EQ(c->state().targetLanguageCode, "en");
  EXPECT_FALSE(c->state().targetLanguageExplicit);
  EXPECT_EQ(c->state().translationMode, TranslationMode::local);
  EXPECT_FALSE(c->state().cloudProviderId.has_value());
}

TEST_F(TranslationControllerTest, TransfersCarryTheirIdsAndAgentOptions) {
  TranslationController* c = make();
  ToolTransfer transfer;
  transfer.transferId = QStringLiteral("t1");
  transfer.target = DesktopWindowKind::translation;
  transfer.text = QStringLiteral(" 你好。 ");
  transfer.modulePayload = {{"agentRequestId", "agent-9"}, {"source", "ZH_cn"}, {"target", "Klingon"}};
  c->acceptTransfer(transfer);
  settle(100);
  EXPECT_EQ(c->state().sourceLanguageCode, "zh-Hans");
  EXPECT_EQ(c->state().targetLanguage, "Klingon");
  EXPECT_FALSE(c->state().targetLanguageCode.has_value());
  EXPECT_TRUE(c->state().targetLanguageExplicit);
  EXPECT_EQ(c->state().agentRequestId, "agent-9");
  ASSERT_FALSE(main.translations().empty());
  EXPECT_EQ(main.translations().back()["requestId"], "agent-9") << "the agent request id serves as the workflow id";

  ToolTransfer restoring = transfer;
  restoring.modulePayload = {{"moduleState", exportTranslationSession(c->state())}};
  restoring.text = QStringLiteral("ignored");
  const std::size_t sent = main.translations().size();
  c->acceptTransfer(restoring);
  settle();
  EXPECT_EQ(main.translations().size(), sent) << "a module state restores the session only";
}

TEST_F(TranslationControllerTest, StatusSnapshotsAndPushedStates) {
  TranslationController* c = make();
  EXPECT_TRUE(c->state().pairsLoaded);
  EXPECT_TRUE(c->state().modelStates.at("translation/hy-mt2-1.8b-q4").installed);

  // A snapshot gathered across a model choice is dropped and fetched again.
  Completion<Json> held;
  bool hold = true;
  main.registry.wrap(MessageName{"translation.modelsRequested"},
                     [&, held](MessageContext context, MessageRegistry::Handler next) -> QCoro::Task<Json> {
                       if (hold) {
                         hold = false;
                         co_await held.result();
                       }
                       Json reply = co_await next(std::move(context));
                       co_return reply;
                     });
  main.models[1]["installed"] = true;
  auto refresh = c->refreshStatus();
  settle();
  waitForTask(c->selectModel(QStringLiteral("translation/hy-mt2-7b-q4")));
  const std::size_t asked = main.payloadsOf("translation.modelsRequested").size();
  held.complete(Json());
  waitForTask(std::move(refresh));
  EXPECT_EQ(main.payloadsOf("translation.modelsRequested").size(), asked + 1) << "another pass after the dropped one";
  EXPECT_EQ(c->state().selectedModelId, "translation/hy-mt2-7b-q4");
  EXPECT_EQ(c->state().profile, TranslationQualityProfile::professional);

  c->applyModelStatusBroadcast(
      decodeTranslationStatusChanged({{"modelId", "translation/hy-mt2-7b-q4"}, {"downloadState", "failed"}, {"errorCode", "disk"}})
          .change);
  c->applyModelStatusBroadcast(
      decodeTranslationStatusChanged({{"modelId", "translation/hy-mt2-7b-q4"}, {"downloadState", "failed"}}).change);
  EXPECT_EQ(c->state().modelStates.at("translation/hy-mt2-7b-q4").errorCode, "disk");
  c->applyModelStatusSnapshot(kTranslationModels.reply.decode(
      {{"models", {{{"id", "translation/hy-mt2-7b-q4"}, {"downloadState", "installed"}}, {{"id", "other/model"}}}}}).models);
  EXPECT_FALSE(c->state().modelStates.at("translation/hy-mt2-7b-q4").errorCode.has_value());
  EXPECT_FALSE(c->state().modelStates.count("other/model"));
}

TEST_F(TranslationControllerTest, ModelChoicesKeepTheLanguagesValid) {
  main.models[1]["installed"] = false;
  TranslationController* c = make();
  waitForTask(c->selectModel(QStringLiteral("translation/hy-mt2-7b-q4")));
  EXPECT_EQ(c->state().selectedModelId, "translation/hy-mt2-1.8b-q4") << "a model known not to be installed is not chosen";
  waitForTask(c->selectModel(QStringLiteral("translation/unknown")));
  EXPECT_EQ(c->state().selectedModelId, "translation/hy-mt2-1.8b-q4");

  waitForTask(c->setSourceLanguage(QStringLiteral("简体中文")));
  waitForTask(c->swapLanguages());
  EXPECT_EQ(c->state().sourceLanguage, "英语");
  EXPECT_EQ(c->state().sourceLanguageCode, "en");
  EXPECT_EQ(c->state().targetLanguage, "简体中文");
  waitForTask(c->setSourceLanguage(QStringLiteral("自动检测")));
  waitForTask(c->swapLanguages());
  EXPECT_EQ(c->state().sourceLanguage, "简体中文") << "the old target becomes the source";
  EXPECT_EQ(c->state().targetLanguage, "简体中文") << "with an automatic source the detected language is the new target";
  waitForTask(c->setTargetLanguage(QStringLiteral("自动")));
  waitForTask(c->swapLanguages());
  EXPECT_EQ(c->state().targetLanguage, "自动") << "nothing to swap with the automatic target";

  // A model choice resets a source it cannot take and keeps a target it offers.
  main.models[1]["installed"] = true;
  waitForTask(c->refreshStatus());
  waitForTask(c->setSourceLanguage(QStringLiteral("Klingon")));
  waitForTask(c->setTargetLanguage(QStringLiteral("日语")));
  waitForTask(c->selectModel(QStringLiteral("translation/hy-mt2-7b-q4")));
  EXPECT_EQ(c->state().sourceLanguage, "自动检测");
  EXPECT_FALSE(c->state().sourceLanguageCode.has_value());
  EXPECT_EQ(c->state().targetLanguageCode, "ja");
  EXPECT_EQ(c->state().profile, TranslationQualityProfile::professional);
  settle();
  EXPECT_EQ(pref("translation.selectedModelId.professional"), "translation/hy-mt2-7b-q4");
  EXPECT_EQ(pref("translation.selectedModelId"), "translation/hy-mt2-7b-q4");
  EXPECT_EQ(pref("translation.cloudMode"), "local");
}

TEST_F(TranslationControllerTest, EditsAreDebouncedAndAClearedImageTextIsRecognisedAgain) {
  int recognitions = 0;
  main.registry.add(MessageName{"ocr.recognizeRequested"}, [&](MessageContext) -> QCoro::Task<Json> {
    ++recognitions;
    co_return Json{{"ok", true}, {"text", "你好。"}, {"lines", Json::array()}};
  });
  TranslationController* c = make(std::chrono::milliseconds(120000), std::chrono::milliseconds(30));
  waitForTask(c->acceptInput(imageInput()));
  ASSERT_EQ(recognitions, 1);
  ASSERT_EQ(c->state().status, TranslationStatus::success);
  c->editSource(QStringLiteral("你好。再见。"));
  EXPECT_EQ(c->state().status, TranslationStatus::success) << "the older translation stays while the edit waits";
  EXPECT_NE(c->state().translatedFromRevision, c->state().sourceRevision);
  settle(200);
  EXPECT_EQ(main.translations().back()["trigger"], "sourceEdit");
  EXPECT_EQ(main.translations().back()["text"], "你好。再见。");
  c->editSource(QString());
  settle(200);
  EXPECT_EQ(recognitions, 2) << "an image without text is recognised again";
}

TEST_F(TranslationControllerTest, TheFirstSnapshotAfterARestoreReturnsAnUninstalledSourceToDetection) {
  TranslationController* c = make();
  Json session = exportTranslationSession(c->state());
  session["sourceLanguage"] = "德语";
  session["sourceLanguageCode"] = "de";
  session["provenanceSourceLanguage"] = "de";
  c->restoreSession(decodeTranslationSession(session, c->state()));
  EXPECT_EQ(c->state().sourceLanguageCode, "de");
  waitForTask(c->refreshStatus());
  EXPECT_EQ(c->state().sourceLanguage, "自动检测");
  EXPECT_FALSE(c->state().sourceLanguageCode.has_value());
  EXPECT_FALSE(c->state().provenanceSourceLanguage.has_value());
  EXPECT_TRUE(c->state().pairsLoaded);
}

}  // namespace
}  // namespace app
