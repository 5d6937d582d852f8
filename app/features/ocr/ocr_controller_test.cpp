// The OCR window's controller against a scripted gateway: the recognition flow, stale replies,
// the faults of malformed replies, model choice with its preferences, cloud codes and consent,
// sessions, transfers and the agent result bridge.
#include "app/features/ocr/ocr_controller.h"
#include "app/features/ocr/cloud_ocr_consent.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "app/core/inference/completion.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/core/agent/visual/ai_agent_visual_ocr.h"
#include "app/features/ocr/ocr_agent_result_bridge.h"
#include "app/features/ocr/ocr_session_codec.h"
#include "app/features/ocr/ocr_test_gateway.h"
#include "common/testing/wiped_room.h"
#include "common/wait_for_task.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;

using testing::ScriptedGateway;
using testing::settle;

class ScriptedCloud : public CloudOcrGateway {
 public:
  QCoro::Task<CloudOcrResult> recognize(common::CancelToken token, ToolInput, QString model, QString provider) override {
    ++calls;
    lastToken = token;
    lastModel = model;
    lastProvider = provider;
    if (failure) throw *failure;
    co_return result;
  }
  QCoro::Task<std::vector<CloudOcrModelOption>> availableModels() override { co_return options; }

  int calls = 0;
  std::optional<common::CancelToken> lastToken;
  QString lastModel;
  QString lastProvider;
  std::optional<CloudOcrFailure> failure;
  CloudOcrResult result{"云端文字", "provider-a", "Vision A", 900};
  std::vector<CloudOcrModelOption> options;
};

ToolInput imageInput(const QString& id = QStringLiteral("shot-1"), std::int64_t revision = 7) {
  ToolInput input;
  input.assetId = id;
  input.path = QStringLiteral("/tmp/") + id + QStringLiteral(".png");
  input.revision = revision;
  input.width = 200;
  input.height = 100;
  return input;
}

class OcrControllerTest : public ::testing::Test {
 protected:
  // Owned here so that preference writes still running can finish before the store goes.
  OcrController* make(bool withGateway = true) {
    OcrControllerDependencies d;
    d.gateway = withGateway ? &gateway_ : nullptr;
    d.prefs = &prefs_;
    d.cloud = cloud_ ? &*cloud_ : nullptr;
    d.askCloudConsent = [this](QString provider, QString) -> QCoro::Task<bool> {
      asked_.push_back(provider);
      co_return consent_;
    };
    d.clock = &clock_;
    d.recognizeLimit = limit_;
    controllers_.push_back(std::make_unique<OcrController>(std::move(d)));
    settle();
    return controllers_.back().get();
  }
  void TearDown() override {
    for (const auto& controller : controllers_) waitForTask(controller->preferenceWritesDone());
    controllers_.clear();
    settle();
  }
  std::optional<QString> pref(const char* key) { return store_.getString(QString::fromLatin1(key)); }
  void setPref(const char* key, const char* value) { waitForTask(prefs_.setString(QString::fromLatin1(key), QString::fromUtf8(value))); }
  // Starts a recognition of a fresh image input and returns the call it made.
  void acceptImage(OcrController& c, const ToolInput& input = imageInput()) {
    c.acceptInput(input);
    settle();
  }

  QTemporaryDir folder_;
  platform::PreferenceStore store_{folder_.filePath("preferences.json")};
  Prefs prefs_{[this] { return &store_; }};
  common::ManualClock clock_;
  ScriptedGateway gateway_;
  std::optional<ScriptedCloud> cloud_;
  std::vector<QString> asked_;
  bool consent_ = true;
  std::chrono::milliseconds limit_{120000};
  std::vector<std::unique_ptr<OcrController>> controllers_;
};

TEST_F(OcrControllerTest, InputsWithoutAnImageFileNeedNoRequest) {
  auto c = make();
  waitForTask(c->recognize());
  EXPECT_EQ(c->state().status, OcrStatus::idle) << "no input: nothing happens";

  ToolInput text = imageInput();
  text.text = QStringLiteral("  word  ");
  c->acceptInput(text);
  settle();
  EXPECT_EQ(c->state().status, OcrStatus::success);
  EXPECT_EQ(c->state().recognizedText, "word");
  EXPECT_EQ(c->state().editedText, "word");
  EXPECT_EQ(c->state().source, OcrSource::local);

  ToolInput nothing = imageInput("blank");
  nothing.path.clear();
  c->acceptInput(nothing);
  settle();
  EXPECT_EQ(c->state().status, OcrStatus::empty);
  EXPECT_TRUE(gateway_.calls.empty());

  c->editText(QStringLiteral("by hand"));
  const std::int64_t serial = c->requestSerial();
  waitForTask(c->recognize());
  EXPECT_EQ(c->requestSerial(), serial) << "a corrected text is kept unless overwriting is asked for";
  EXPECT_EQ(c->state().editedText, "by hand");
}

TEST_F(OcrControllerTest, ALocalReplyFillsTheResultWithItsProvenance) {
  auto c = make();
  acceptImage(*c);
  ASSERT_EQ(gateway_.calls.size(), 1u);
  EXPECT_EQ(c->state().status, OcrStatus::recognizing);
  EXPECT_EQ(gateway_.calls[0].pipelineId, "ocr/ppocrv6-small");
  EXPECT_EQ(gateway_.calls[0].requestId, c->state().sessionId + ":" + QString::number(c->requestSerial()));
  gateway_.answer(0, QStringLiteral("  你好 OCR \n"));
  const OcrState& s = c->state();
  EXPECT_EQ(s.status, OcrStatus::success);
  EXPECT_EQ(s.recognizedText, "你好 OCR");
  EXPECT_EQ(s.completedPipelineId, "ocr/ppocrv6-small");
  EXPECT_EQ(s.completedModelVersion, "1.0.0");
  EXPECT_EQ(s.completedRequestId, gateway_.calls[0].requestId);
  EXPECT_EQ(s.durationMs, 42) << "read from the reply's elapsedMs";
  EXPECT_EQ(c->agentTextLines().size(), 1u);
}

TEST_F(OcrControllerTest, OnlyTheNewestRequestIsShown) {
  auto c = make();
  acceptImage(*c);
  c->recognize();
  settle();
  ASSERT_EQ(gateway_.calls.size(), 2u);
  gateway_.answer(0, QStringLiteral("old"));
  EXPECT_EQ(c->state().status, OcrStatus::recognizing) << "the first reply is stale";
  gateway_.answer(1, QStringLiteral("new"));
  EXPECT_EQ(c->state().recognizedText, "new");

  // A new input makes the running request stale too.
  c->recognize();
  settle();
  acceptImage(*c, imageInput("shot-2", 8));
  gateway_.answer(2, QStringLiteral("from the old input"));
  EXPECT_EQ(c->state().status, OcrStatus::recognizing);
  gateway_.answer(3, QStringLiteral("second image"));
  EXPECT_EQ(c->state().recognizedText, "second image");
}

TEST_F(OcrControllerTest, AMalformedReplyEndsTheRequestAsFailed) {
  struct Case {
    const char* name;
    Json extra;
  };
  for (const Case& k : {Case{"another request id", {{"requestId", "someone-else"}}},
                        Case{"another pipeline", {{"pipelineId", "ocr/ppocrv5-server"}}},
                        Case{"an empty model version", {{"modelVersion", ""}}}}) {
    gateway_.calls.clear();
    auto c = make();
    acceptImage(*c);
    const std::int64_t serial = c->requestSerial();
    gateway_.answer(0, QStringLiteral("text"), k.extra);
    EXPECT_EQ(c->state().status, OcrStatus::failed) << k.name;
    EXPECT_EQ(c->state().error, "OCR 识别失败，请重试。") << k.name;
    EXPECT_GT(c->requestSerial(), serial) << k.name << ": the request is closed";
    EXPECT_EQ(c->state().recognizedText, "") << k.name;
  }
}

TEST_F(OcrControllerTest, RepliedTimesAreClampedAndOnlyNumbersCount) {
  for (const auto& [value, expected] : std::vector<std::pair<Json, std::optional<std::int64_t>>>{
           {Json(-5), 0}, {Json(3e10), 2147483647}, {Json("12"), std::nullopt}, {Json(12.9), 12}}) {
    gateway_.calls.clear();
    auto c = make();
    acceptImage(*c);
    gateway_.answer(0, QStringLiteral("t"), {{"elapsedMs", value}, {"durationMs", 5}});
    EXPECT_EQ(c->state().durationMs, expected) << value.dump();
  }
}

TEST_F(OcrControllerTest, FailureCodesAndUnreachableServices) {
  auto c = make();
  acceptImage(*c);
  gateway_.calls[0].reply.complete(Json{{"ok", false}, {"code", "modelMissing"}});
  settle();
  EXPECT_EQ(c->state().status, OcrStatus::modelMissing);
  EXPECT_FALSE(c->state().error.has_value());

  c->recognize();
  settle();
  gateway_.calls[1].reply.complete(Json{{"ok", false}, {"code", "modelLoadFailed"}});
  settle();
  EXPECT_EQ(c->state().status, OcrStatus::failed);
  EXPECT_EQ(c->state().error, "OCR 模型加载失败，请在模型管理中校验或重新下载。");

  c->recognize();
  settle();
  gateway_.calls[2].reply.fail(std::runtime_error("no main window"));
  settle();
  EXPECT_EQ(c->state().error, "识别服务暂不可用，请重试。");

  limit_ = std::chrono::milliseconds(30);
  auto slow = make();
  waitForTask(slow->acceptInput(imageInput()));
  EXPECT_EQ(slow->state().status, OcrStatus::failed);
  EXPECT_EQ(slow->state().error, "当前选区识别超时，请重试。");

  auto alone = make(false);
  waitForTask(alone->acceptInput(imageInput()));
  EXPECT_EQ(alone->state().error, "OCR 服务不可用");
}

TEST_F(OcrControllerTest, AModelKnownToBeMissingIsNotAsked) {
  auto c = make();
  c->applyModelStatusSnapshot(testing::modelEntries({Json{{"pipelineId", "ocr/ppocrv6-small"}, {"installed", false}}}));
  waitForTask(c->acceptInput(imageInput()));
  EXPECT_EQ(c->state().status, OcrStatus::modelMissing);
  EXPECT_TRUE(gateway_.calls.empty());
  c->applyModelStatusSnapshot({});
  acceptImage(*c);
  EXPECT_EQ(gateway_.calls.size(), 1u) << "an absent entry sends the request";
}

TEST_F(OcrControllerTest, TheStoredChoiceIsRestoredAndMigrated) {
  setPref("settings.ocrModel", "fast");
  auto a = make();
  EXPECT_EQ(a->state().modelId, "standard");
  waitForTask(a->preferenceWritesDone());
  EXPECT_EQ(pref("settings.ocrModel"), "standard");

  setPref("settings.ocrModel", "rapidocr-server");
  EXPECT_EQ(make()->state().modelId, "high-accuracy");

  setPref("settings.ocrSource", "cloud");
  setPref("settings.ocrCloudProvider", "provider-a");
  setPref("settings.ocrCloudModel", "");
  EXPECT_EQ(make()->state().source, OcrSource::local) << "an empty cloud model restores no cloud selection";
  setPref("settings.ocrCloudModel", "vision-1");
  setPref("settings.ocrCloudTier", "strange");
  auto cloud = make();
  EXPECT_EQ(cloud->state().source, OcrSource::cloud);
  EXPECT_EQ(cloud->state().cloudTier, OcrCloudTier::intelligent);
  EXPECT_EQ(cloud->state().modelAlias, "vision-1") << "no alias: the cloud model id";
  ASSERT_TRUE(cloud->cloudOption().has_value());
  EXPECT_FALSE(cloud->cloudOption()->credentialReady);
}

TEST_F(OcrControllerTest, LocalChoicesFromThePickerWriteThePreferencesInOrder) {
  auto c = make();
  waitForTask(c->selectCloudModel("provider-a", "vision-1", "Vision", false));
  EXPECT_EQ(pref("settings.ocrCloudAlias"), "Vision");
  EXPECT_EQ(pref("settings.ocrSource"), "cloud");

  waitForTask(c->selectModelAndRecognize("high-accuracy"));
  EXPECT_EQ(c->state().source, OcrSource::local);
  EXPECT_FALSE(c->state().cloudTier.has_value());
  EXPECT_EQ(pref("settings.ocrModel"), "high-accuracy");
  EXPECT_EQ(pref("settings.ocrSource"), "local");
  EXPECT_FALSE(pref("settings.ocrCloudProvider").has_value());
  EXPECT_FALSE(pref("settings.ocrCloudAlias").has_value());

  // With an input: an absent status entry means missing here; a true one recognises.
  c->acceptInput(imageInput());
  settle();
  waitForTask(c->selectModelAndRecognize("chinese-enhanced"));
  EXPECT_EQ(c->state().status, OcrStatus::modelMissing);
  c->applyModelStatusSnapshot(testing::modelEntries({Json{{"pipelineId", "ocr/ppocrv6-small"}, {"installed", true}}}));
  const std::size_t before = gateway_.calls.size();
  c->selectModelAndRecognize("standard");
  waitForTask(c->preferenceWritesDone());
  settle();
  EXPECT_EQ(gateway_.calls.size(), before + 1);
  const std::int64_t serial = c->requestSerial();
  waitForTask(c->selectModelAndRecognize("standard"));
  EXPECT_EQ(c->requestSerial(), serial) << "the same local choice does nothing";

  // A corrected text survives a model change.
  gateway_.answer(gateway_.calls.size() - 1, QStringLiteral("x"));
  c->editText(QStringLiteral("mine"));
  waitForTask(c->selectModelAndRecognize("high-accuracy"));
  EXPECT_EQ(c->state().editedText, "mine");
  EXPECT_EQ(c->state().status, OcrStatus::success);
  EXPECT_EQ(gateway_.calls.size(), before + 1);
}

TEST_F(OcrControllerTest, SnapshotsFallBackAndBroadcastsClamp) {
  auto c = make();
  c->applyModelStatusSnapshot(testing::modelEntries({Json{{"pipelineId", "ocr/ppocrv6-small"}, {"installed", true}},
                               Json{{"id", "ocr/ppocrv6-medium"}, {"installed", true}},
                               Json{{"pipelineId", "ocr/other"}, {"installed", true}}}));
  EXPECT_EQ(c->state().pipelineInstalled.size(), 2u) << "pipelines outside the catalog are ignored";
  c->applyModelStatusSnapshot(testing::modelEntries({Json{{"pipelineId", "ocr/ppocrv6-small"}, {"installed", false}},
                               Json{{"pipelineId", "ocr/ppocrv6-medium"}, {"installed", true}}}));
  EXPECT_EQ(c->state().modelId, "high-accuracy") << "falls back to the first installed choice";
  waitForTask(c->preferenceWritesDone());
  EXPECT_EQ(pref("settings.ocrModel"), "high-accuracy");
  c->applyModelStatusSnapshot(testing::modelEntries({Json{{"pipelineId", "ocr/ppocrv6-medium"}, {"installed", false}}}));
  EXPECT_EQ(c->state().modelId, "high-accuracy") << "none installed: the choice stays";

  c->applyModelStatusBroadcast(decodeOcrStatusChanged(Json{{"pipelineId", "ocr/ppocrv5-server"}, {"progress", 1.7}, {"remainingSeconds", -3},
                                {"downloadState", "downloading"}, {"errorMessage", nullptr}})->change);
  EXPECT_EQ(c->state().modelProgress.at("ocr/ppocrv5-server"), 1.0);
  EXPECT_EQ(c->state().modelRemainingSeconds.at("ocr/ppocrv5-server"), 0);
  c->applyModelStatusBroadcast(decodeOcrStatusChanged(Json{{"pipelineId", "ocr/ppocrv5-server"}, {"progress", -0.2}})->change);
  EXPECT_EQ(c->state().modelProgress.at("ocr/ppocrv5-server"), 0.0);
  const auto states = c->state().modelDownloadStates;
  c->applyModelStatusBroadcast(decodeOcrStatusChanged(Json{{"selectionId", "fast-zh"}, {"progress", 0.5}})->change);
  EXPECT_EQ(c->state().modelDownloadStates, states) << "no pipeline id: no map changes";
  EXPECT_EQ(c->state().modelId, "high-accuracy") << "an unknown selection changes no choice";
  c->applyModelStatusBroadcast(decodeOcrStatusChanged(Json{{"selectionId", "chinese-enhanced"}, {"pipelineId", "ocr/ppocrv5-server"}})->change);
  EXPECT_EQ(c->state().modelId, "chinese-enhanced");
}

TEST_F(OcrControllerTest, CloudChoicesWithoutAGatewayAnswerTheirFailure) {
  auto c = make();
  c->acceptInput(imageInput());
  settle();
  gateway_.answer(0, QStringLiteral("local"));
  waitForTask(c->selectCloudModel("provider-a", "vision-1", "Vision"));
  EXPECT_EQ(c->state().status, OcrStatus::failed);
  EXPECT_EQ(c->state().error, "请先选择可用的云端 OCR 模型");
  EXPECT_EQ(c->state().recognizedText, "") << "never a fake result";

  waitForTask(c->selectCloudModel("tencent-cloud-professional-cn", "GeneralAccurateOCR", "腾讯云专业 OCR", true,
                                  OcrCloudTier::professional));
  EXPECT_EQ(c->state().status, OcrStatus::failed);
  EXPECT_EQ(c->state().error, "腾讯云专业 OCR 服务暂不可用，请前往设置配置供应商");
  EXPECT_TRUE(asked_.empty()) << "nothing to upload, nothing to ask";

  const std::int64_t serial = c->requestSerial();
  waitForTask(c->selectCloudModel("tencent-cloud-professional-cn", "GeneralAccurateOCR", "腾讯云专业 OCR", false,
                                  OcrCloudTier::professional));
  EXPECT_EQ(c->requestSerial(), serial) << "the same cloud choice without recognising does nothing";
  EXPECT_EQ(gateway_.calls.size(), 1u);
}

TEST_F(OcrControllerTest, CloudRecognitionAsksForConsentOnceAndMapsItsCodes) {
  cloud_.emplace();
  consent_ = false;
  auto c = make();
  c->acceptInput(imageInput());
  settle();
  gateway_.answer(0, QStringLiteral("local"));
  waitForTask(c->selectCloudModel("provider-a", "vision-1", "Vision"));
  EXPECT_EQ(asked_, std::vector<QString>{"provider-a"});
  EXPECT_EQ(cloud_->calls, 0) << "nothing is sent without consent";
  EXPECT_EQ(c->state().status, OcrStatus::failed);
  EXPECT_FALSE(pref("settings.ocrCloudConsent").has_value());

  consent_ = true;
  waitForTask(c->recognize());
  EXPECT_EQ(cloud_->calls, 1);
  EXPECT_EQ(c->state().status, OcrStatus::success);
  EXPECT_EQ(c->state().recognizedText, "云端文字");
  EXPECT_EQ(c->state().modelAlias, "Vision A");
  EXPECT_EQ(c->state().durationMs, 900);
  waitForTask(c->recognize());
  EXPECT_EQ(asked_.size(), 2u) << "consent is remembered";
  EXPECT_EQ(pref("settings.ocrCloudConsent"), "[\"provider-a\"]");

  cloud_->failure = CloudOcrFailure(CloudOcrFailureCode::emptyResponse, QStringLiteral("供应商未返回文字"));
  waitForTask(c->recognize());
  EXPECT_EQ(c->state().status, OcrStatus::empty);
  EXPECT_EQ(c->state().error, "供应商未返回文字");

  const ai::AiGatewayFailure provider(ai::AiFailureCode::rateLimited, "too many", true,
                                     {.statusCode = 429, .providerResponseBody = QStringLiteral("{\"error\":1}")});
  cloud_->failure = CloudOcrFailure(CloudOcrFailureCode::rateLimited, QStringLiteral("请求过于频繁"), provider);
  waitForTask(c->recognize());
  EXPECT_EQ(c->state().status, OcrStatus::failed);
  ASSERT_TRUE(c->state().requestFailure.has_value());
  EXPECT_EQ(c->state().requestFailure->statusCode(), 429);

  const OcrState before = c->state();
  cloud_->failure = CloudOcrFailure(CloudOcrFailureCode::cancelled, QStringLiteral("cancelled"));
  waitForTask(c->recognize());
  EXPECT_EQ(c->state().status, OcrStatus::recognizing) << "a cancelled request shows nothing";
}

TEST_F(OcrControllerTest, ASessionRoundTripsAndRestoresSafely) {
  auto c = make();
  c->acceptInput(imageInput(), std::nullopt, HistoryToolContext{"rec-1", 3, true});
  settle();
  gateway_.answer(0, QStringLiteral("session text"));
  c->acceptCroppedInput(imageInput("crop-1", 9), QRectF(10, 20, 30, 40));
  settle();
  gateway_.answer(1, QStringLiteral("crop text"));
  c->editText(QStringLiteral("edited"));
  c->selectLanguage(QStringLiteral("English"));
  const Json session = exportOcrSession(*c);
  EXPECT_EQ(session["cropRect"], (Json{{"left", 10.0}, {"top", 20.0}, {"width", 30.0}, {"height", 40.0}}));

  auto d = make();
  d->applyModelStatusSnapshot(testing::modelEntries({Json{{"pipelineId", "ocr/ppocrv6-small"}, {"installed", true}},
                               Json{{"pipelineId", "ocr/ppocrv5-server"}, {"downloadState", "downloading"}}}));
  restoreOcrSession(*d, session);
  EXPECT_EQ(exportOcrSession(*d), session);
  EXPECT_EQ(d->state().pipelineInstalled.size(), 2u) << "the install state stays";
  EXPECT_TRUE(d->state().modelDownloadStates.empty());

  Json running = session;
  running["status"] = "recognizing";
  running["modelId"] = "fast";
  running["completedPipelineId"] = "ocr/ppocrv6-medium";
  running["cropRect"]["left"] = "10";
  restoreOcrSession(*d, running);
  EXPECT_EQ(d->state().status, OcrStatus::idle) << "a recognition does not come back";
  EXPECT_EQ(d->state().modelId, "standard");
  EXPECT_FALSE(d->state().completedPipelineId.has_value()) << "another model's provenance";
  EXPECT_FALSE(d->state().cropRectOnOriginal.has_value());
  waitForTask(d->preferenceWritesDone());
  EXPECT_EQ(pref("settings.ocrModel"), "standard");

  Json broken = session;
  broken["requestRevision"] = "3";
  const OcrState kept = d->state();
  EXPECT_THROW(restoreOcrSession(*d, broken), common::JsonTypeError);
  EXPECT_EQ(exportOcrSession(*d), exportOcrSession(*d));
  EXPECT_EQ(d->state().status, kept.status);
  EXPECT_EQ(d->state().editedText, kept.editedText);

  Json cloud = session;
  cloud["source"] = "cloud";
  cloud["providerId"] = "provider-a";
  cloud["cloudModelId"] = "";
  restoreOcrSession(*d, cloud);
  EXPECT_EQ(d->state().source, OcrSource::cloud);
  EXPECT_FALSE(d->cloudOption().has_value());
  waitForTask(d->recognize(true));
  EXPECT_EQ(d->state().error, "请先选择可用的云端 OCR 模型");
}

TEST_F(OcrControllerTest, TransfersInAndOut) {
  auto c = make();
  ToolTransfer dock;
  dock.transferId = "t-1";
  dock.input = imageInput();
  dock.modulePayload = {{"dockRequestId", "dock-ocr-17-0"}, {"modelId", "high-accuracy"}};
  c->acceptTransfer(dock);
  settle();
  ASSERT_EQ(gateway_.calls.size(), 1u);
  EXPECT_EQ(gateway_.calls[0].requestId, "dock-ocr-17-0");
  EXPECT_EQ(gateway_.calls[0].pipelineId, "ocr/ppocrv6-medium");

  ToolTransfer agent = dock;
  agent.modulePayload = {{"dockRequestId", ""}, {"agentRequestId", "agent-5"}};
  c->acceptTransfer(agent);
  settle();
  EXPECT_EQ(gateway_.calls[1].requestId, "agent-5");
  EXPECT_EQ(c->state().agentRequestId, "agent-5");
  gateway_.calls[1].reply.complete(Json{{"ok", true}, {"text", ""}});
  settle();
  EXPECT_EQ(c->state().status, OcrStatus::empty);

  const ToolTransfer toTranslation = c->toTranslation("dock-translation-1");
  EXPECT_EQ(toTranslation.target, DesktopWindowKind::translation);
  EXPECT_FALSE(toTranslation.input.has_value());
  EXPECT_FALSE(toTranslation.text.has_value());
  EXPECT_EQ(toTranslation.modulePayload["parentRequestId"], "dock-translation-1");
  EXPECT_EQ(toTranslation.modulePayload["translationRequestId"], "dock-translation-1");
  const ToolTransfer toChat = c->toAiChat();
  EXPECT_EQ(toChat.target, DesktopWindowKind::aiChat);
  EXPECT_EQ(toChat.text, "");
  EXPECT_EQ(toChat.sourceLabel, "OCR 修订文本");

  ToolTransfer restored;
  restored.transferId = "t-3";
  restored.modulePayload = {{"moduleState", exportOcrSession(*c)}};
  restored.history = HistoryToolContext{"rec-9", 4, true};
  auto d = make();
  waitForTask(d->acceptTransfer(restored));
  EXPECT_EQ(d->state().history->recordId, "rec-9");
  EXPECT_EQ(d->state().status, OcrStatus::empty);
}

TEST_F(OcrControllerTest, TheAgentBridgeAnswersOnceAndReportsReplacedRequests) {
  AiAgentVisualOcrHub hub(std::chrono::milliseconds(2000));
  auto c = make();
  OcrAgentResultBridge bridge(*c, hub);

  hub.begin("agent-1");
  QCoro::Task<AiAgentWindowAnswer> first = hub.wait("agent-1");
  c->acceptInput(imageInput(), QStringLiteral("agent-1"));
  settle();
  gateway_.answer(0, QStringLiteral("agent text"));
  const Json result = waitForTask(std::move(first)).answer;
  EXPECT_EQ(result["ok"], true);
  EXPECT_EQ(result["text"], "agent text");
  EXPECT_EQ(result["coordinateSpace"], "imagePixels");
  EXPECT_EQ(result["lines"].size(), 1u);
  EXPECT_FALSE(c->state().agentRequestId.has_value());

  hub.begin("agent-2");
  QCoro::Task<AiAgentWindowAnswer> second = hub.wait("agent-2");
  c->acceptInput(imageInput("shot-2", 8), QStringLiteral("agent-2"));
  settle();
  c->acceptCroppedInput(imageInput("crop-2", 10), QRectF(0, 0, 5, 5));
  settle();
  const Json replaced = waitForTask(std::move(second)).answer;
  EXPECT_EQ(replaced["code"], "ocrRequestReplaced");
  EXPECT_EQ(replaced["error"], "OCR 请求已取消或被新输入替换");
  gateway_.answer(2, QStringLiteral("crop result"));
  EXPECT_EQ(c->state().status, OcrStatus::success);
  EXPECT_FALSE(c->state().agentRequestId.has_value()) << "answered once; the crop's result goes nowhere";
}

// The window goes while the user is asked for consent: the answer that comes afterwards touches
// nothing of the consent, whose memory is overwritten as a reused allocation would be, and counts
// as no.
TEST(CloudOcrConsentTest, AnAnswerAfterTheConsentWentIsNo) {
  QTemporaryDir folder;
  platform::PreferenceStore store{folder.filePath("preferences.json")};
  Prefs prefs{[&store] { return &store; }};
  Completion<bool> answer;
  common::testing::WipedRoom<CloudOcrConsent> room(0xA5);
  CloudOcrConsent& gone = room.make(&prefs, [answer](QString, QString) { return answer.result(); });
  QCoro::Task<bool> asking = gone.ensure(QStringLiteral("provider-1"), QStringLiteral("Provider"));
  QCoreApplication::processEvents();
  room.end();
  answer.complete(true);
  EXPECT_FALSE(waitForTask(std::move(asking)));
  EXPECT_FALSE(waitForTask(prefs.getString(QStringLiteral("settings.ocrCloudConsent"))));
}

}  // namespace
}  // namespace app
