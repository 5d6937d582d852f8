// The coordinator's pushes, service dispatch and group merges against stand-in group windows that
// can refuse: merges that roll back, broadcasts that reach every window, the timing ledger.
#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>

#include "app/core/history/ai_chat_messages.h"
#include "app/core/history/history_messages.h"
#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/ocr/local/ocr_messages.h"
#include "app/core/tool_windows/coordinator/testing/tool_window_coordinator_fixture.h"
#include "app/core/tool_windows/coordinator/tool_window_coordinator_messages.h"
#include "app/core/tool_windows/dock_timing/dock_timing_messages.h"
#include "app/core/tool_windows/dock_timing/tool_window_dock_timings.h"
#include "app/core/tool_windows/groups/tool_window_group_messages.h"
#include "app/core/translation/text/translation_messages.h"
#include "common/log_capture.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;
using testing::ToolWindowTestHost;
using Kind = DesktopWindowKind;

struct LedgerEvent {
  QString requestId;
  QString event;
  Json fields;
};

// The OCR service as its messages reach it; each call not set here fails the test.
struct FakeOcr : OcrMessageTarget {
  std::function<QCoro::Task<Json>(OcrRecognizeRequest)> recognizeWith;
  std::function<QCoro::Task<void>(QString)> installWith, uninstallWith;
  QCoro::Task<OcrRecognizeAnswer> recognize(OcrRecognizeRequest request) override {
    QCoro::Task<Json> answering = recognizeWith(std::move(request));
    Json answer = co_await std::move(answering);
    co_return OcrRecognizeAnswer{.wireMap = std::move(answer)};
  }
  QCoro::Task<void> cancel(QString) override { co_return; }
  QCoro::Task<Json> pipelines() override { co_return Json::array(); }
  QCoro::Task<Json> models() override { co_return Json::array(); }
  QCoro::Task<void> installModel(QString id) override { return installWith(std::move(id)); }
  QCoro::Task<void> cancelModel(QString) override { co_return; }
  QCoro::Task<void> uninstallModel(QString id) override { return uninstallWith(std::move(id)); }
  QCoro::Task<void> selectModel(QString) override { co_return; }
};

class ToolWindowCoordinationTest : public testing::ToolWindowCoordinatorTest {
 protected:
  void prepare(ToolWindowCoordinator& created) override {
    reserveOcrMessages(created.messages());
    reserveTranslationMessages(created.messages());
    reserveAiChatMessages(created.messages());
  }
  // The OCR service registered as the main window registers it, on the fake.
  FakeOcr& startOcr() {
    registerOcrMessages(coordinator().messages(), ocr_);
    return *ocr_;
  }
  // A group of its own window beside the primary one, as a window reports it.
  QString startSecondGroup(const QString& primaryWindow, Kind kind, QRectF bounds) {
    const Json other = {{"id", "g-other"}, {"tabs", Json::array({toJson(ToolTabRef::primary(kind))})},
                        {"activeTabId", ToolTabRef::primaryId(kind).toStdString()}, {"bounds", groupRectToJson(bounds)},
                        {"pinned", false}};
    EXPECT_TRUE(fromWindow(primaryWindow, "toolWindow.groupReady", kind, {{"group", other}, {"firstFrameRendered", true}}).isSuccess());
    const QString window = waitForTask(coordinator().ensure(kind));
    EXPECT_NE(window, primaryWindow);
    return window;
  }
  void configure(const QString& window, Json options) { host().call(window, "fake.configure", options); }
  std::size_t count(const QString& window, const char* method) { return host().received(window, method).size(); }
  void recordLedger() {
    coordinator().dockTimingMessages().setLedgerRecorder([this](QString id, QString event, Json fields) {
      ledger_.push_back({std::move(id), std::move(event), std::move(fields)});
    });
  }
  static QString codeOf(const platform::MethodResult& r) { return r.isError() ? r.error().code : QStringLiteral("<success>"); }

  std::vector<LedgerEvent> ledger_;
  std::shared_ptr<FakeOcr> ocr_ = std::make_shared<FakeOcr>();
};

TEST_F(ToolWindowCoordinationTest, AMergeChangesNothingUnlessEveryStepSucceeds) {
  const QString primary = waitForTask(coordinator().show(Kind::ocr));
  const QString primaryId = onlyGroup().id();
  const QString second = startSecondGroup(primary, Kind::aiChat, QRectF(0, 0, 600, 400));
  auto unchanged = [&](const char* why) {
    EXPECT_EQ(coordinator().groupIds().size(), 2u) << why;
    EXPECT_EQ(coordinator().groupWindow("g-other"), second) << why;
    EXPECT_EQ(coordinator().group(primaryId)->tabs().size(), 1u) << why;
  };

  configure(second, {{"snapshotsMissing", true}});
  waitForTask(coordinator().merge("g-other", primaryId));
  unchanged("a snapshot without the moved tab");
  EXPECT_EQ(count(primary, "toolWindow.groupApplyState"), 0u);

  configure(second, {{"snapshotsMissing", false}});
  configure(primary, {{"applyRefused", true}});
  waitForTask(coordinator().merge("g-other", primaryId));
  unchanged("an apply reply without applied true");

  configure(primary, {{"applyRefused", false}});
  configure(second, {{"hideFails", true}});
  const std::size_t presentsBefore = count(second, "toolWindow.groupPresent");
  waitForTask(coordinator().merge("g-other", primaryId));
  unchanged("an absorbed window that does not hide");
  EXPECT_EQ(count(second, "toolWindow.groupPresent"), presentsBefore + 1) << "shown again";
  const Json reapplied = host().received(primary, "toolWindow.groupApplyState").back()["payload"]["group"];
  EXPECT_EQ(reapplied["tabs"].size(), 1u) << "the keeper's own group is applied again";

  configure(second, {{"hideFails", false}});
  waitForTask(coordinator().merge("g-other", primaryId));
  ASSERT_EQ(coordinator().groupIds(), std::vector<QString>{primaryId});
  const ToolWindowGroup& merged = onlyGroup();
  ASSERT_EQ(merged.tabs().size(), 2u);
  EXPECT_EQ(merged.activeTabId(), "aiChat:default") << "the dragged group's active tab";
  EXPECT_EQ(stored().groups.size(), 1u);
  EXPECT_EQ(host().received(primary, "toolWindow.groupApplyState").back()["payload"]["snapshots"],
            (Json{{"aiChat:default", {{"fakeStateOf", "aiChat:default"}}}}));
  EXPECT_TRUE(ToolWindowTestHost::waitFor([&] { return host().host().find(second) == nullptr; }));
  // The chat now lives in the primary window.
  EXPECT_EQ(waitForTask(coordinator().show(Kind::aiChat)), primary);
}

TEST_F(ToolWindowCoordinationTest, AChangeToTheKeeperWhileAMergeWaitsIsKept) {
  const QString primary = waitForTask(coordinator().show(Kind::ocr));
  const QString primaryId = onlyGroup().id();
  startSecondGroup(primary, Kind::aiChat, QRectF(0, 0, 600, 400));
  auto merging = coordinator().merge("g-other", primaryId);  // now waiting for the chat's state
  waitForTask(coordinator().setTabPinned(primaryId, "ocr:default", true));
  waitForTask(std::move(merging));
  const ToolWindowGroup& merged = onlyGroup();
  ASSERT_EQ(merged.tabs().size(), 2u);
  EXPECT_TRUE(merged.tabs().front().pinned) << "the pin set during the merge survives its commit";
  EXPECT_TRUE(stored().groups.front().tabs().front().pinned);
  EXPECT_EQ(host().received(primary, "toolWindow.groupApplyState").back()["payload"]["group"], toJson(merged))
      << "the window shows the committed group";
}

TEST_F(ToolWindowCoordinationTest, ReorderKeepsPinnedTabsFirstAndDetachOnlyActivates) {
  waitForTask(coordinator().show(Kind::ocr));
  waitForTask(coordinator().show(Kind::translation));
  const QString window = waitForTask(coordinator().show(Kind::history));
  const QString groupId = onlyGroup().id();
  waitForTask(coordinator().setTabPinned(groupId, "history:default", true));
  const std::int64_t revision = onlyGroup().revision();
  const std::size_t applied = host().received(window, "toolWindow.groupApplyState").size();
  waitForTask(coordinator().reorderTabs(groupId, {"translation:default", "history:default", "ocr:default"}));
  std::vector<QString> order;
  for (const ToolTabRef& tab : onlyGroup().tabs()) order.push_back(tab.id);
  EXPECT_EQ(order, (std::vector<QString>{"history:default", "translation:default", "ocr:default"}));
  EXPECT_EQ(onlyGroup().revision(), revision + 1);
  EXPECT_EQ(host().received(window, "toolWindow.groupApplyState").size(), applied + 1);
  waitForTask(coordinator().reorderTabs(groupId, {"history:default", "translation:default", "ocr:default"}));
  EXPECT_EQ(onlyGroup().revision(), revision + 1) << "the same order changes nothing";
  EXPECT_EQ(host().received(window, "toolWindow.groupApplyState").size(), applied + 1);

  fromWindow(window, "toolWindow.groupDetachRequested", Kind::ocr,
             {{"groupId", groupId.toStdString()}, {"tabId", "ocr:default"}, {"x", 5}, {"y", 6}});
  EXPECT_EQ(coordinator().groupIds().size(), 1u) << "no group is made";
  EXPECT_EQ(onlyGroup().activeTabId(), "ocr:default");
}

TEST_F(ToolWindowCoordinationTest, ADragThatEndsOverACandidateMergesAfterOnePreview) {
  const QString primary = waitForTask(coordinator().show(Kind::ocr));
  const QString primaryId = onlyGroup().id();  // at (685, 560) 550 x 380
  const QString second = startSecondGroup(primary, Kind::history, QRectF(0, 0, 600, 400));
  auto phase = [&](const QString& window, const QString& groupId, const char* name) {
    fromWindow(window, "toolWindow.groupMovePhase", Kind::history, {{"groupId", groupId.toStdString()}, {"phase", name}});
  };
  auto moveTo = [&](QRectF bounds) {
    fromWindow(second, "toolWindow.groupBoundsChanged", Kind::history, {{"groupId", "g-other"}, {"bounds", groupRectToJson(bounds)}});
  };
  phase(second, "g-other", "started");
  EXPECT_FALSE(coordinator().mergeCandidate());
  moveTo(QRectF(75, 560, 600, 400));  // 10 left of the primary window
  ASSERT_EQ(coordinator().mergeCandidate(), primaryId);
  ASSERT_TRUE(ToolWindowTestHost::waitFor([&] { return count(primary, "toolWindow.groupMergePreview") == 1; }));
  const Json moving = host().received(second, "toolWindow.groupMergePreview");
  ASSERT_EQ(moving.size(), 1u);
  EXPECT_EQ(moving[0]["payload"], (Json{{"visible", true}, {"snapBounds", {{"left", 85.0}, {"top", 560.0}, {"width", 600.0}, {"height", 400.0}}}}));
  EXPECT_EQ(host().received(primary, "toolWindow.groupMergePreview")[0]["payload"], (Json{{"visible", true}}));

  moveTo(QRectF(75, 560, 600, 400));
  ToolWindowTestHost::waitFor([] { return false; }, 100);
  EXPECT_EQ(count(second, "toolWindow.groupMergePreview"), 1u) << "the same candidate sends nothing more";

  phase(second, "g-other", "ended");
  EXPECT_EQ(coordinator().groupIds(), std::vector<QString>{primaryId});
  EXPECT_EQ(onlyGroup().tabs().back().kind, Kind::history);
  EXPECT_TRUE(ToolWindowTestHost::waitFor([&] { return host().host().find(second) == nullptr; }));

  // An end without a shown preview merges nothing.
  phase(primary, primaryId, "started");
  phase(primary, primaryId, "ended");
  EXPECT_EQ(coordinator().groupIds().size(), 1u);
}

TEST_F(ToolWindowCoordinationTest, AppearanceIsClampedAndReachesEveryWindowOnceAlsoPastOneThatFails) {
  const QString primary = waitForTask(coordinator().show(Kind::ocr));
  const QString second = startSecondGroup(primary, Kind::history, QRectF(0, 0, 600, 400));
  configure(primary, {{"failing", "toolWindow.appearanceChanged"}});
  for (int i = 0; i < 2; ++i) waitForTask(coordinator().setToolWindowAppearance({true, 0.05}));
  EXPECT_EQ(coordinator().toolWindowAppearance(), (ToolWindowAppearance{true, 0.1}));
  const Json expected = {{"appearance", {{"transparencyEnabled", true}, {"opacity", 0.1}}}};
  for (const QString& window : {primary, second}) {
    const Json sent = host().received(window, "toolWindow.appearanceChanged");
    ASSERT_EQ(sent.size(), 1u) << window.toStdString();
    EXPECT_EQ(sent[0]["payload"], expected);
  }
  EXPECT_EQ(host().received(second, "toolWindow.appearanceChanged")[0]["kind"], "history");
}

TEST_F(ToolWindowCoordinationTest, AFailedBroadcastIsLoggedAsTheLineOfItsKind) {
  const QString primary = waitForTask(coordinator().show(Kind::translation));
  const QString second = startSecondGroup(primary, Kind::history, QRectF(0, 0, 600, 400));
  configure(primary, {{"failing", "translation.statusChanged"}});
  configure(second, {{"failing", "history.changed"}});
  common::LogCapture log;
  waitForTask(sendTranslationStatusChanged(coordinator().broadcaster(), {.status = "missing"}));
  waitForTask(sendHistoryChanged(coordinator().broadcaster(), std::nullopt));
  const auto logged = [&](const char* start) {
    return std::count_if(log.lines.begin(), log.lines.end(), [&](const QString& line) { return line.startsWith(start); });
  };
  EXPECT_EQ(logged("[translation] status broadcast failed: "), 1) << log.lines.join('|').toStdString();
  EXPECT_EQ(logged("[history] refresh broadcast failed: "), 1) << log.lines.join('|').toStdString();
}

TEST_F(ToolWindowCoordinationTest, StatusGoesOnlyToWindowsWithThatTabAndTheThemeToEveryWindow) {
  const QString primary = waitForTask(coordinator().show(Kind::ocr));
  const QString second = startSecondGroup(primary, Kind::history, QRectF(0, 0, 600, 400));
  waitForTask(sendOcrStatusChanged(coordinator().broadcaster(), {.pipelineId = "pp-ocr", .status = "ready", .installed = true}));
  waitForTask(sendTranslationStatusChanged(coordinator().broadcaster(), {.status = "missing"}));
  waitForTask(sendHistoryChanged(coordinator().broadcaster(), std::nullopt));
  const Json ocr = host().received(primary, "ocr.statusChanged");
  ASSERT_EQ(ocr.size(), 1u);
  std::vector<std::string> keys;
  for (const auto& item : ocr[0]["payload"].items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"selectionId", "pipelineId", "status", "downloadState", "installed", "progress",
                                            "remainingSeconds", "errorCode", "errorMessage", "models"}));
  EXPECT_EQ(ocr[0]["payload"]["pipelineId"], "pp-ocr");
  EXPECT_TRUE(ocr[0]["payload"]["progress"].is_null());
  EXPECT_EQ(count(second, "ocr.statusChanged"), 0u);
  EXPECT_EQ(count(primary, "translation.statusChanged") + count(second, "translation.statusChanged"), 0u);
  EXPECT_EQ(host().received(second, "history.changed").back()["payload"], Json::object());
  EXPECT_EQ(count(primary, "history.changed"), 0u);

  const Json theme = {{"themeId", "no-such-theme"}, {"themeMode", "dark"}};
  waitForTask(ToolWindowCoordinatorMessages::setTheme(coordinator(), theme));
  EXPECT_EQ(coordinator().themeId(), "deep_space_blue");
  for (const QString& window : {primary, second}) {
    const Json sent = host().received(window, "toolWindow.themeChanged");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["payload"], theme);
    EXPECT_EQ(sent[0]["kind"], "history");
  }
}

TEST_F(ToolWindowCoordinationTest, RecognitionWritesTheLedgerForTheTranslationItServes) {
  recordLedger();
  Json answer = {{"ok", true}, {"totalElapsedMs", 12.5}};
  // A copy: this compiler moves from a captured variable named in co_return.
  startOcr().recognizeWith = [&](OcrRecognizeRequest) -> QCoro::Task<Json> { co_return Json(answer); };
  const QString window = waitForTask(coordinator().show(Kind::ocr));

  const platform::MethodResult handOff =
      fromWindow(window, "ocr.recognizeRequested", Kind::translation, {{"requestId", "ocr-7"}, {"parentRequestId", "tr-1"}});
  ASSERT_TRUE(handOff.isSuccess()) << handOff.error().code.toStdString() << " " << handOff.error().message.toStdString();
  EXPECT_EQ(handOff.value(), answer);
  ASSERT_EQ(ledger_.size(), 1u);
  EXPECT_EQ(ledger_[0].requestId, "tr-1");
  EXPECT_EQ(ledger_[0].event, "ocr_completed");
  EXPECT_EQ(ledger_[0].fields["attemptId"], "tr-1:ocr");
  EXPECT_EQ(ledger_[0].fields["success"], true);
  EXPECT_EQ(ledger_[0].fields["totalElapsedMs"], 12.5);

  fromWindow(window, "ocr.recognizeRequested", Kind::ocr);
  EXPECT_EQ(ledger_.size(), 1u) << "no id, no event";

  // From the dock: the stage marks of the running measurement go with the event.
  const QString dock = coordinator().dockTimings().beginOcr();
  ASSERT_EQ(ledger_.size(), 2u);
  EXPECT_EQ(ledger_[1].event, "dock_clicked");
  EXPECT_EQ(ledger_[1].fields, (Json{{"attemptId", (dock + ":ocr").toStdString()}}));
  waitForTask(ToolWindowCoordinatorMessages::show(coordinator(), Kind::ocr, {{"dockRequestId", dock.toStdString()}}));
  answer = {{"ok", false}, {"code", "noText"}};
  fromWindow(window, "ocr.recognizeRequested", Kind::ocr, {{"requestId", dock.toStdString()}});
  const Json& completed = ledger_.back().fields;
  EXPECT_EQ(ledger_.back().event, "ocr_completed");
  EXPECT_EQ(completed["success"], false);
  EXPECT_EQ(completed["failureCode"], "noText");
  EXPECT_TRUE(completed["dockToOcrWindowReadyMs"].is_number());
  EXPECT_TRUE(completed["screenshotHandoffMs"].is_number());
  EXPECT_TRUE(completed["ocrServiceMs"].is_number());

  const Json rendered = fromWindow(window, "ocr.resultRendered", Kind::ocr, {{"requestId", dock.toStdString()}}).value();
  EXPECT_EQ(rendered["requestId"], dock.toStdString());
  EXPECT_EQ(rendered["success"], true) << "an absent success counts as success";
  EXPECT_EQ(ledger_.back().event, "ocr_rendered");
  EXPECT_EQ(ledger_.back().fields["attemptId"], (dock + ":ocr-rendered").toStdString());
  const std::size_t events = ledger_.size();
  EXPECT_EQ(fromWindow(window, "ocr.resultRendered", Kind::ocr, {{"requestId", "dock-ocr-none"}}).value(),
            (Json{{"accepted", false}, {"reason", "unknown_request"}}));
  EXPECT_EQ(fromWindow(window, "ocr.resultRendered", Kind::ocr).value(), (Json{{"accepted", false}, {"reason", "missing_request_id"}}));
  EXPECT_EQ(ledger_.size(), events);

  // A failing service is recorded before its failure reaches the page.
  ocr_->recognizeWith = [](OcrRecognizeRequest) -> QCoro::Task<Json> {
    throw std::runtime_error("engine down");
    co_return Json();
  };
  const platform::MethodResult failed = fromWindow(window, "ocr.recognizeRequested", Kind::ocr, {{"requestId", "ocr-9"}});
  ASSERT_TRUE(failed.isError());
  EXPECT_EQ(failed.error().message, "engine down");
  EXPECT_EQ(ledger_.back().fields, (Json{{"attemptId", "ocr-9:ocr"}, {"success", false}, {"failureCode", "inferenceUnavailable"},
                                         {"failureStage", "unknown"}}));
}

TEST_F(ToolWindowCoordinationTest, ATranslationThatInheritsTheOcrClockCarriesTheOcrStagesInItsEvidence) {
  recordLedger();
  // The translation service as it would add its message.
  coordinator().messages().add(MessageName{"translation.translateRequested"}, [](MessageContext) -> QCoro::Task<Json> {
    co_return Json{{"ok", true}, {"translationTiming", {{"totalElapsedMs", 4}}}};
  });
  std::optional<std::pair<QString, Json>> recorded;
  coordinator().dockTimingMessages().setRenderedRecorder([&](QString id, Json evidence) -> QCoro::Task<void> {
    recorded.emplace(std::move(id), std::move(evidence));
    co_return;
  });
  const QString window = waitForTask(coordinator().show(Kind::translation));
  const QString id = coordinator().dockTimings().beginOcr();
  ToolWindowTestHost::waitFor([] { return false; }, 30);
  EXPECT_EQ(coordinator().dockTimings().beginTranslation(id, true), id);
  fromWindow(window, "translation.translateRequested", Kind::translation, {{"parentRequestId", id.toStdString()}});
  ASSERT_GE(ledger_.size(), 3u);
  EXPECT_EQ(ledger_[ledger_.size() - 2].event, "translation_started");
  EXPECT_EQ(ledger_.back().event, "translation_completed");
  EXPECT_EQ(ledger_.back().fields["attemptId"], (id + ":translation").toStdString());
  EXPECT_EQ(ledger_.back().fields["totalElapsedMs"], 4);

  const Json ocr = fromWindow(window, "ocr.resultRendered", Kind::ocr, {{"requestId", id.toStdString()}}).value();
  const Json evidence = fromWindow(window, "translation.resultRendered", Kind::translation, {{"parentRequestId", id.toStdString()}}).value();
  EXPECT_GE(evidence["dockOcrClickToTranslationRenderedMs"].get<double>(), 30) << "counted from the OCR's dock click";
  EXPECT_EQ(evidence["dockClickToOcrRenderedMs"], ocr["dockClickToResultRenderedMs"]);
  EXPECT_TRUE(evidence["translationServiceMs"].is_number());
  ASSERT_TRUE(recorded);
  EXPECT_EQ(recorded->first, id);
  EXPECT_EQ(recorded->second, evidence);
  EXPECT_EQ(ledger_.back().event, "rendered");
  EXPECT_EQ(ledger_.back().fields["attemptId"], (id + ":rendered").toStdString());
}

TEST_F(ToolWindowCoordinationTest, ServicesThatAreNotInstalledAnswerWithTheirCodes) {
  const QString window = waitForTask(coordinator().show(Kind::ocr));
  struct Case {
    const char* method;
    Json payload;
    const char* code;
  };
  const Case cases[] = {
      {"ocr.recognizeRequested", Json::object(), "OCR_SERVICE_UNAVAILABLE"},
      {"ocr.cancelRequested", {{"requestId", "r"}}, "OCR_SERVICE_UNAVAILABLE"},
      {"ocr.pipelinesRequested", Json::object(), "OCR_SERVICE_UNAVAILABLE"},
      {"ocr.modelsRequested", Json::object(), "OCR_SERVICE_UNAVAILABLE"},
      {"ocr.modelDownloadRequested", {{"pipelineId", "p"}}, "OCR_MODEL_SERVICE_UNAVAILABLE"},
      {"ocr.modelUninstallRequested", {{"pipelineId", "p"}}, "OCR_MODEL_SERVICE_UNAVAILABLE"},
      {"ocr.modelSelectRequested", {{"selectionId", "s"}}, "OCR_MODEL_SERVICE_UNAVAILABLE"},
      {"translation.translateRequested", Json::object(), "TRANSLATION_SERVICE_UNAVAILABLE"},
      {"translation.cancelRequested", {{"requestId", "r"}}, "TRANSLATION_SERVICE_UNAVAILABLE"},
      {"translation.pairsRequested", Json::object(), "TRANSLATION_SERVICE_UNAVAILABLE"},
      {"translation.profilesRequested", Json::object(), "TRANSLATION_SERVICE_UNAVAILABLE"},
      {"translation.modelsRequested", Json::object(), "TRANSLATION_SERVICE_UNAVAILABLE"},
      {"translation.modelRetryRequested", {{"modelId", "m"}}, "TRANSLATION_MODEL_SERVICE_UNAVAILABLE"},
      {"aiChat.loadRequested", Json::object(), "AI_CHAT_STORE_UNAVAILABLE"},
      {"aiChat.saveRequested", Json::object(), "AI_CHAT_STORE_UNAVAILABLE"},
      {"aiChat.deleteRequested", {{"id", "c"}}, "AI_CHAT_STORE_UNAVAILABLE"},
      {"aiChat.configRequested", Json::object(), "AI_CHAT_CONFIG_UNAVAILABLE"},
      {"ocr.notAMessage", Json::object(), "TOOL_WINDOW_DELEGATE_NOT_FOUND"},
  };
  for (const Case& c : cases) EXPECT_EQ(codeOf(fromWindow(window, c.method, Kind::ocr, c.payload)), c.code) << c.method;
  EXPECT_EQ(fromWindow(window, "translation.prewarmRequested", Kind::translation).value(),
            (Json{{"ok", false}, {"code", "TRANSLATION_PREWARM_UNAVAILABLE"}}));
  EXPECT_EQ(fromWindow(window, "translation.filePrefetchRequested", Kind::translation).value(),
            (Json{{"ok", false}, {"code", "TRANSLATION_PREFETCH_UNAVAILABLE"}}));
  EXPECT_TRUE(fromWindow(window, "ocr.baselineAutorunFinished", Kind::ocr).value().is_null());

  // Registered: argument checks, background actions that answer at once, awaited uninstalls.
  bool downloadFailed = false;
  FakeOcr& ocr = startOcr();
  ocr.installWith = [&](QString) -> QCoro::Task<void> {
    co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    downloadFailed = true;
    throw std::runtime_error("network down");
  };
  ocr.uninstallWith = [](QString) -> QCoro::Task<void> {
    throw std::runtime_error("in use");
    co_return;
  };
  AiChatConversations conversations;
  conversations.remove = [](QString) -> QCoro::Task<void> { co_return; };
  registerAiChatMessages(coordinator().messages(), std::move(conversations));
  coordinator().messages().add(MessageName{"translation.modelsRequested"}, [](MessageContext) -> QCoro::Task<Json> {
    co_return Json{{"models", Json::array({{{"id", "m1"}}})}};
  });
  EXPECT_EQ(codeOf(fromWindow(window, "ocr.modelDownloadRequested", Kind::ocr, {{"pipelineId", "  "}})), "OCR_BAD_MODEL_ID");
  EXPECT_EQ(fromWindow(window, "ocr.modelDownloadRequested", Kind::ocr, {{"pipelineId", "pp"}}).value(), (Json{{"accepted", true}}));
  EXPECT_FALSE(downloadFailed) << "the reply does not wait for the download";
  EXPECT_TRUE(ToolWindowTestHost::waitFor([&] { return downloadFailed; }));
  const platform::MethodResult uninstall = fromWindow(window, "ocr.modelUninstallRequested", Kind::ocr, {{"pipelineId", "pp"}});
  ASSERT_TRUE(uninstall.isError());
  EXPECT_EQ(uninstall.error().message, "in use");
  EXPECT_EQ(codeOf(fromWindow(window, "ocr.cancelRequested", Kind::ocr)), "OCR_BAD_REQUEST_ID");
  EXPECT_EQ(codeOf(fromWindow(window, "aiChat.deleteRequested", Kind::aiChat)), "AI_CHAT_BAD_ARGS");
  EXPECT_EQ(codeOf(fromWindow(window, "aiChat.deleteRequested", Kind::aiChat, {{"id", 42}})), "INVALID_ARGUMENT");
  EXPECT_EQ(fromWindow(window, "translation.modelsRequested", Kind::translation).value(), (Json{{"models", {{{"id", "m1"}}}}}));
}

}  // namespace
}  // namespace app
