// The coordinator against group windows in engines of their own, in one process. The group
// windows are either the real group window (with its received calls logged) or the stand-in
// module of testing/, which can also misbehave: stay silent, fail a stage, hang or refuse.
#include "app/core/tool_windows/coordinator/tool_window_coordinator.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include <optional>

#include <sys/stat.h>

#include "app/core/history/ai_chat_messages.h"
#include "app/core/history/history_messages.h"
#include "app/core/history/history_query.h"
#include "app/core/history/history_service.h"
#include "app/core/history/history_test_support.h"
#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/foundation/storage/input_file_rule.h"
#include "app/core/agent/visual/ai_agent_cancel_message.h"
#include "app/core/tool_windows/coordinator/testing/tool_window_coordinator_fixture.h"
#include "app/core/tool_windows/coordinator/testing/tool_window_test_host.h"
#include "app/core/tool_windows/coordinator/tool_window_capture_hand_off.h"
#include "app/core/tool_windows/coordinator/tool_window_coordinator_messages.h"
#include "app/core/tool_windows/groups/tool_window_group_messages.h"
#include "app/core/tool_windows/groups/tool_window_group_store.h"
#include "app/core/tool_windows/coordinator/tool_window_input_file_messages.h"
#include "app/core/foundation/channel/channel_error.h"
#include "app/main/main_window_messages.h"
#include "app/core/history/history_record_messages.h"
#include "common/async_event.h"
#include "common/timeout.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;
using testing::ToolWindowTestHost;
using Kind = DesktopWindowKind;

using testing::realWindow;

// A main window whose services have not started: every service message keeps its reservation.
class ToolWindowCoordinatorTest : public testing::ToolWindowCoordinatorTest {
 protected:
  void prepare(ToolWindowCoordinator& created) override { reserveMainWindowMessages(created.messages()); }
  ToolWindowCaptureHandOff& capture() { return coordinator().captureHandOff(); }
};

TEST_F(ToolWindowCoordinatorTest, ShowOnAFreshStartCreatesOneStoredGroupAtTheDefaultFrame) {
  const QString window = waitForTask(coordinator().show(Kind::ocr));
  const ToolWindowGroup& group = onlyGroup();
  EXPECT_TRUE(group.id().startsWith("group-")) << group.id().toStdString();
  EXPECT_TRUE(group.id().endsWith("-ocr"));
  EXPECT_EQ(group.bounds(), QRectF(685, 560, 550, 380)) << "centred, 100 px above the work area's bottom";
  EXPECT_TRUE(group.pinned());
  // The real window places itself on the test display's own monitors.
  if (!realWindow()) {
    EXPECT_EQ(group.displayId(), "DP-1");
  }
  EXPECT_EQ(coordinator().groupWindow(group.id()), window);
  EXPECT_TRUE(host().host().find(window)->window()->isVisible());

  const ToolWindowGroupStoreState saved = stored();
  ASSERT_EQ(saved.groups.size(), 1u);
  EXPECT_EQ(saved.groups.front(), group);
  EXPECT_EQ(saved.primaryGroupId, group.id());

  const Json launch = host().call(window, "test.launch").value();
  EXPECT_EQ(launch["windowType"], "toolGroup");
  EXPECT_EQ(launch["mainWindowId"], host().mainWindow().windowId().toStdString());
  EXPECT_EQ(launch["payload"]["appearance"], (Json{{"transparencyEnabled", false}, {"opacity", 1.0}}));
  EXPECT_EQ(launch["payload"]["themeId"], "deep_space_blue");
  EXPECT_FALSE(launch["payload"].contains("snapshots"));
  ASSERT_EQ(host().received(window, "toolWindow.transfer").size(), 1u);
  EXPECT_EQ(host().received(window, "toolWindow.groupPresent").size(), 1u);
}

TEST_F(ToolWindowCoordinatorTest, TwoShowsAtOnceShareOneGroupAndOneWindow) {
  auto ocr = coordinator().show(Kind::ocr);
  auto translation = coordinator().show(Kind::translation);
  const QString first = waitForTask(std::move(ocr));
  const QString second = waitForTask(std::move(translation));
  EXPECT_EQ(first, second);
  const ToolWindowGroup& group = onlyGroup();
  ASSERT_EQ(group.tabs().size(), 2u);
  EXPECT_EQ(group.activeTab().kind, Kind::translation);
  // The window learnt both tabs, from its launch text or from the group applied to it afterwards.
  const Json applied = host().received(first, "toolWindow.groupApplyState");
  const Json known = applied.empty() ? host().call(first, "test.launch").value()["group"] : applied.back()["payload"]["group"];
  EXPECT_EQ(known["tabs"].size(), 2u);
}

TEST_F(ToolWindowCoordinatorTest, StoredGroupsMergeIntoThePrimaryAtRestore) {
  auto tab = [](const char* kind) { return Json{{"id", std::string(kind) + ":default"}, {"kind", kind}, {"instanceId", "default"}, {"pinned", false}}; };
  auto group = [](const char* id, Json tabs, bool pinned, int revision) {
    const Json active = tabs.front()["id"];
    return Json{{"id", id}, {"tabs", tabs}, {"activeTabId", active},
                {"bounds", {{"left", 40}, {"top", 50}, {"width", 300}, {"height", 2000}}}, {"pinned", pinned}, {"revision", revision}};
  };
  const Json document = {{"version", 3},
                         {"groups", Json::array({group("a", Json::array({tab("ocr"), tab("translation")}), true, 1),
                                                 group("b", Json::array({tab("translation"), tab("history")}), false, 7)})},
                         {"primaryGroupId", "b"},
                         {"pinnedToolKinds", Json::array({"history", "NotAKind"})}};
  waitForTask(host().prefs().setStringChecked(ToolWindowGroupStore::key(), QString::fromStdString(document.dump())));
  host().restart();
  waitForTask(coordinator().initialize());

  const ToolWindowGroup& merged = onlyGroup();
  EXPECT_EQ(merged.id(), "b");
  std::vector<QString> ids;
  for (const ToolTabRef& t : merged.tabs()) ids.push_back(t.id);
  EXPECT_EQ(ids, (std::vector<QString>{"translation:default", "history:default", "ocr:default"}));
  EXPECT_EQ(merged.revision(), 8);
  EXPECT_TRUE(merged.pinned());
  EXPECT_EQ(merged.bounds(), QRectF(40, 50, 550, 900)) << "clamped to the least group size and the tabs' largest";
  EXPECT_EQ(coordinator().pinnedToolKinds(), std::vector<Kind>{Kind::history});
  EXPECT_EQ(stored().groups.size(), 1u);

  // disposeAll forgets everything but what was saved; the next start restores it.
  waitForTask(coordinator().disposeAll());
  EXPECT_TRUE(coordinator().groupIds().empty());
  waitForTask(coordinator().initialize());
  EXPECT_EQ(onlyGroup().id(), "b");
}

// Tests that need a window that stays silent, fails a stage, hangs or refuses: only the stand-in
// does, so the real window's run leaves them out.
// An agent's result as a tool window sends it, with a key the main window does not read.
const Json kAgentResult = {{"agentRequestId", "agent-1"}, {"ok", false},       {"text", ""},
                           {"status", "failed"},          {"code", "translationFailed"}, {"extra", {{"n", 1}}}};

class StandInOnlyTest : public ToolWindowCoordinatorTest {};

TEST_F(StandInOnlyTest, AWindowThatNeverReportsReadyFailsAfterFiveSecondsAndIsEnded) {
  qputenv("FAKE_TOOL_GROUP_STARTUP", "silent");
  QElapsedTimer clock;
  clock.start();
  EXPECT_THROW(waitForTask(coordinator().show(Kind::ocr)), common::TimeoutError);
  EXPECT_GE(clock.elapsed(), 4500) << "the ready wait is 5 s (timers may fire a little early)";
  const ToolWindowGroup& group = onlyGroup();
  EXPECT_FALSE(coordinator().groupWindow(group.id())) << "no window stays registered";
  ToolWindowTestHost::waitFor([&] { return host().host().find("1") == nullptr; }, 200);
  EXPECT_EQ(host().host().find("1"), nullptr) << "the silent window's engine is ended";

  // The group stays; the next show starts a new window.
  qunsetenv("FAKE_TOOL_GROUP_STARTUP");
  EXPECT_FALSE(waitForTask(coordinator().show(Kind::ocr)).isEmpty());
}

TEST_F(StandInOnlyTest, AFailedStageIsRetriedOnceWithANewWindow) {
  qputenv("FAKE_TOOL_GROUP_STARTUP", "failStage");
  EXPECT_THROW(waitForTask(coordinator().show(Kind::ocr)), ToolWindowInitializationException);
  EXPECT_EQ(host().host().find("1"), nullptr);
  EXPECT_EQ(host().host().find("2"), nullptr) << "both the first window and its one retry are ended";
}

TEST_F(StandInOnlyTest, PresentTriesFourTimesWithItsPausesThenShowFails) {
  const QString window = waitForTask(coordinator().ensure(Kind::ocr));
  host().call(window, "fake.configure", {{"presentVisible", false}});
  QElapsedTimer clock;
  clock.start();
  try {
    waitForTask(coordinator().show(Kind::ocr));
    ADD_FAILURE() << "shown";
  } catch (const std::exception& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()), "Tool window group did not become visible: " + onlyGroup().id());
  }
  EXPECT_GE(clock.elapsed(), 120) << "three pauses of 24, 48 and 72 ms (timers may fire a little early)";
  EXPECT_EQ(host().received(window, "toolWindow.groupPresent").size(), 4u);
}

TEST_F(ToolWindowCoordinatorTest, AClosedTabComesBackWithItsRetainedState) {
  const QString window = waitForTask(coordinator().show(Kind::ocr));
  waitForTask(coordinator().show(Kind::translation));
  const QString groupId = onlyGroup().id();
  // The stand-in names its states; the real window's translation tab exports the text it was given.
  Json state = {{"fakeStateOf", "translation:default"}};
  if (realWindow()) {
    const Json transfer = {{"transferId", "t-1"}, {"target", "translation"}, {"text", "hello"}};
    host().call(window, "toolWindow.transfer",
                {{"protocolVersion", 1}, {"requestId", "1-0"}, {"kind", "translation"}, {"method", "toolWindow.transfer"},
                 {"payload", {{"transfer", transfer}}}});
  }

  waitForTask(coordinator().closeTab(groupId, "translation:default"));
  ASSERT_EQ(onlyGroup().tabs().size(), 1u);
  ASSERT_TRUE(ToolWindowCoordinatorMessages::retainedModuleState(coordinator(), Kind::translation));
  if (realWindow()) {
    state = *ToolWindowCoordinatorMessages::retainedModuleState(coordinator(), Kind::translation);
    EXPECT_EQ(state["editedSourceText"], "hello") << state.dump();
  }
  EXPECT_EQ(host().received(window, "toolWindow.groupSnapshotRequested").back()["kind"], "translation");

  waitForTask(coordinator().show(Kind::translation));
  EXPECT_EQ(host().received(window, "toolWindow.groupApplyState").back()["payload"]["snapshots"],
            (Json{{"translation:default", state}}));
  EXPECT_FALSE(ToolWindowCoordinatorMessages::retainedModuleState(coordinator(), Kind::translation));

  // A pinned tab is not closed.
  waitForTask(coordinator().setTabPinned(groupId, "ocr:default", true));
  waitForTask(coordinator().closeTab(groupId, "ocr:default"));
  EXPECT_EQ(onlyGroup().tabs().size(), 2u);
  EXPECT_EQ(stored().pinnedToolKinds, QStringList{"ocr"});
}

TEST_F(ToolWindowCoordinatorTest, ClosingThePrimaryGroupsLastTabKeepsItsWindowForTheNextTool) {
  const QString window = waitForTask(coordinator().show(Kind::ocr));
  const QString groupId = onlyGroup().id();
  waitForTask(coordinator().closeTab(groupId, "ocr:default"));
  EXPECT_TRUE(coordinator().groupIds().empty());
  EXPECT_FALSE(host().host().find(window)->window()->isVisible());

  EXPECT_EQ(waitForTask(coordinator().show(Kind::history)), window);
  EXPECT_EQ(onlyGroup().id(), groupId);
  EXPECT_EQ(onlyGroup().bounds(), QRectF(685, 560, 550, 380));
  const Json applied = host().received(window, "toolWindow.groupApplyState").back()["payload"];
  EXPECT_EQ(applied["group"]["tabs"].size(), 1u);
  EXPECT_EQ(applied["group"]["activeTabId"], "history:default");
}

// Short waits for the tests that provoke time-outs on purpose.
class ToolWindowCoordinatorQuickTest : public ToolWindowCoordinatorTest {
 protected:
  ToolWindowCoordinatorTimings timings() const override {
    ToolWindowCoordinatorTimings t;
    t.readyTimeout = std::chrono::milliseconds(300);
    t.captureCallTimeout = std::chrono::milliseconds(100);
    return t;
  }
};
class StandInOnlyQuickTest : public ToolWindowCoordinatorQuickTest {};

TEST_F(StandInOnlyQuickTest, RetainedStatesGoIntoTheLaunchPayloadAndComeBackWhenTheStartFails) {
  const QString window = waitForTask(coordinator().show(Kind::ocr));
  waitForTask(coordinator().show(Kind::aiChat));
  waitForTask(coordinator().closeTab(onlyGroup().id(), "aiChat:default"));
  ASSERT_TRUE(ToolWindowCoordinatorMessages::retainedModuleState(coordinator(), Kind::aiChat));
  // A window reports a group of its own that holds the chat: that group has no window yet.
  const Json other = {{"id", "g-other"}, {"tabs", Json::array({toJson(ToolTabRef::primary(Kind::aiChat))})},
                      {"activeTabId", "aiChat:default"}, {"bounds", {{"left", 0}, {"top", 0}, {"width", 600}, {"height", 400}}},
                      {"pinned", false}};
  ASSERT_TRUE(fromWindow(window, "toolWindow.groupReady", Kind::aiChat, {{"group", other}, {"firstFrameRendered", true}}).isSuccess());

  qputenv("FAKE_TOOL_GROUP_STARTUP", "silent");
  EXPECT_THROW(waitForTask(coordinator().show(Kind::aiChat)), common::TimeoutError);
  ASSERT_TRUE(ToolWindowCoordinatorMessages::retainedModuleState(coordinator(), Kind::aiChat))
      << "the state taken for the failed start is back";

  qunsetenv("FAKE_TOOL_GROUP_STARTUP");
  const QString started = waitForTask(coordinator().show(Kind::aiChat));
  EXPECT_NE(started, window);
  EXPECT_EQ(host().call(started, "test.launch").value()["payload"]["snapshots"],
            (Json{{"aiChat:default", {{"fakeStateOf", "aiChat:default"}}}}));
  EXPECT_FALSE(ToolWindowCoordinatorMessages::retainedModuleState(coordinator(), Kind::aiChat));
}

TEST_F(StandInOnlyQuickTest, ANonPrimaryGroupLosingItsLastTabIsDestroyedWithRetries) {
  const QString window = waitForTask(coordinator().show(Kind::ocr));
  const Json other = {{"id", "g-other"}, {"tabs", Json::array({toJson(ToolTabRef::primary(Kind::aiChat))})},
                      {"activeTabId", "aiChat:default"}, {"bounds", {{"left", 0}, {"top", 0}, {"width", 600}, {"height", 400}}},
                      {"pinned", false}};
  ASSERT_TRUE(fromWindow(window, "toolWindow.groupReady", Kind::aiChat, {{"group", other}, {"firstFrameRendered", true}}).isSuccess());
  const QString second = waitForTask(coordinator().ensure(Kind::aiChat));
  ASSERT_NE(second, window);
  host().call(second, "fake.configure", {{"destroyHidden", false}});

  waitForTask(coordinator().closeTab("g-other", "aiChat:default"));
  EXPECT_FALSE(coordinator().group("g-other")) << "forgotten at once";
  EXPECT_FALSE(coordinator().groupWindow("g-other"));
  // The first attempt and three retries after 80, 240 and 600 ms.
  EXPECT_TRUE(ToolWindowTestHost::waitFor([&] { return host().received(second, "toolWindow.groupDestroy").size() == 4; }, 3000));
  EXPECT_EQ(coordinator().groupIds().size(), 1u);
}

TEST_F(StandInOnlyQuickTest, AHungToolWindowCannotHoldACaptureUp) {
  const QString window = waitForTask(coordinator().show(Kind::ocr));
  host().call(window, "fake.configure", {{"hang", true}});
  QElapsedTimer clock;
  clock.start();
  const ToolWindowCaptureSnapshot snapshot = waitForTask(coordinator().prepareForCapture());
  ASSERT_EQ(snapshot.entries.size(), 1u);
  EXPECT_TRUE(snapshot.entries.front().visible) << "a window that does not answer counts as visible";
  waitForTask(coordinator().restoreAfterCapture(snapshot));
  EXPECT_LT(clock.elapsed(), 3000) << "each call is bounded";
}

TEST_F(ToolWindowCoordinatorTest, CaptureHidesTheVisibleUnpinnedGroupAndBringsItBack) {
  const QString window = waitForTask(coordinator().show(Kind::ocr));
  host().call(window, "fake.configure", {});
  fromWindow(window, "toolWindow.pinChanged", Kind::ocr, {{"groupId", onlyGroup().id().toStdString()}, {"pinned", false}});
  QWidget* frame = host().host().find(window)->window();
  const ToolWindowCaptureSnapshot snapshot = waitForTask(coordinator().prepareForCapture());
  ASSERT_EQ(snapshot.entries.size(), 1u);
  EXPECT_TRUE(snapshot.entries.front().visible);
  EXPECT_FALSE(snapshot.entries.front().pinned);
  EXPECT_FALSE(frame->isVisible());
  waitForTask(coordinator().restoreAfterCapture(snapshot));
  EXPECT_TRUE(frame->isVisible());

  // The requester's own window is left to the delivery.
  ASSERT_TRUE(capture().gate().tryAcquire(Kind::ocr));
  const ToolWindowCaptureSnapshot again = waitForTask(coordinator().prepareForCapture());
  waitForTask(coordinator().restoreAfterCapture(again));
  EXPECT_FALSE(frame->isVisible());
  waitForTask(coordinator().restoreCaptureRequester());
  EXPECT_TRUE(frame->isVisible());
  EXPECT_FALSE(coordinator().captureRequester());
}

// Tool windows start pinned: a pinned one steps aside too, so that nothing of ours is in the frozen
// desktop or over the overlay, and comes back pinned; a hidden one stays hidden.
TEST_F(ToolWindowCoordinatorTest, CaptureHidesAPinnedGroupTooAndBringsItBackPinned) {
  const QString window = waitForTask(coordinator().show(Kind::ocr));
  host().call(window, "fake.configure", {});
  ASSERT_TRUE(onlyGroup().pinned()) << "a new tool window is pinned";
  QWidget* frame = host().host().find(window)->window();
  const ToolWindowCaptureSnapshot snapshot = waitForTask(coordinator().prepareForCapture());
  ASSERT_EQ(snapshot.entries.size(), 1u);
  EXPECT_TRUE(snapshot.entries.front().pinned);
  EXPECT_FALSE(frame->isVisible());
  const auto presents = host().received(window, "toolWindow.groupPresent").size();
  waitForTask(coordinator().restoreAfterCapture(snapshot));
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(host().received(window, "toolWindow.groupPresent").size(), presents + 1) << "presented, which sets the pin";
  EXPECT_TRUE(onlyGroup().pinned());

  waitForTask(coordinator().hide(Kind::ocr));
  ASSERT_FALSE(frame->isVisible());
  const ToolWindowCaptureSnapshot closed = waitForTask(coordinator().prepareForCapture());
  waitForTask(coordinator().restoreAfterCapture(closed));
  EXPECT_FALSE(frame->isVisible()) << "a closed window stays closed";
}

TEST_F(ToolWindowCoordinatorTest, CaptureRequestsGoThroughTheGate) {
  const QString window = waitForTask(coordinator().show(Kind::ocr));
  auto request = [&](Kind kind) { return fromWindow(window, "toolWindow.requestCapture", kind).value(); };
  EXPECT_EQ(request(Kind::ocr), (Json{{"accepted", false}, {"reason", "capture_handler_unavailable"}}));
  EXPECT_FALSE(coordinator().captureRequester());

  bool answer = false;
  capture().setToolWindowStarter([&](Kind) -> QCoro::Task<bool> { co_return answer; });
  EXPECT_EQ(request(Kind::ocr), (Json{{"accepted", false}, {"reason", "capture_start_failed"}}));
  EXPECT_FALSE(coordinator().captureRequester());
  answer = true;
  EXPECT_EQ(request(Kind::ocr), (Json{{"accepted", true}}));
  EXPECT_EQ(request(Kind::aiChat), (Json{{"accepted", false}, {"reason", "capture_in_progress"}}));
  EXPECT_EQ(coordinator().captureRequester(), Kind::ocr);
  coordinator().failCaptureRequest();
  EXPECT_FALSE(coordinator().captureRequester());

  capture().setToolWindowStarter([](Kind) -> QCoro::Task<bool> {
    throw std::runtime_error("no screen");
    co_return true;
  });
  EXPECT_EQ(request(Kind::ocr), (Json{{"accepted", false}, {"reason", "capture_start_failed"}}));
  EXPECT_FALSE(coordinator().captureRequester());
}

// A dock hand-off of a capture that no tool asked for must not free a gate that a tool window
// took while the hand-off was showing its target.
TEST_F(ToolWindowCoordinatorTest, AHandOffWithoutRequesterLeavesALaterRequesterHoldingTheGate) {
  const QString window = waitForTask(coordinator().show(Kind::ocr));
  capture().setToolWindowStarter([](Kind) -> QCoro::Task<bool> { co_return true; });
  ASSERT_FALSE(coordinator().captureRequester());
  auto handOff = coordinator().openCapturedTransfer(
      ToolTransferCodec::fromCapture(Kind::translation, QStringLiteral("/tmp/crop.png"), 10, 10));
  EXPECT_EQ(fromWindow(window, "toolWindow.requestCapture", Kind::aiChat).value(), (Json{{"accepted", true}}));
  waitForTask(std::move(handOff));
  EXPECT_EQ(coordinator().captureRequester(), Kind::aiChat);
  EXPECT_EQ(onlyGroup().activeTab().kind, Kind::translation);
}

TEST_F(ToolWindowCoordinatorTest, ADeliveryToTheChatCarriesTheOriginalAndTheResult) {
  const QString window = waitForTask(coordinator().show(Kind::aiChat));
  ASSERT_TRUE(capture().gate().tryAcquire(Kind::aiChat));
  CaptureOutput output{QStringLiteral("capture-42"), QByteArray("crop"), QByteArray("result"),
                       {MarkSnapshot{{{"id", "m1"}}}, MarkSnapshot{{{"id", "m2"}}}}, 30, 20};
  waitForTask(coordinator().deliverCapturedInput(QStringLiteral("/tmp/session-crop.png"), 12.5, output));
  EXPECT_FALSE(coordinator().captureRequester());
  const QString original = QDir(host().picturesFolder()).filePath("capture-42-original.png");
  const QString result = QDir(host().picturesFolder()).filePath("capture-42-result.png");
  EXPECT_TRUE(QFile::exists(original));
  EXPECT_TRUE(QFile::exists(result));
  const Json payload = host().received(window, "toolWindow.transfer").back()["payload"];
  EXPECT_EQ(payload["transfer"]["input"]["path"], original.toStdString());
  EXPECT_EQ(payload["transfer"]["input"]["captureEndToEndMs"], 12.5);
  EXPECT_EQ(payload["modulePayload"], (Json{{"originalPath", original.toStdString()}, {"resultPath", result.toStdString()}}));

  // Other requesters get the plain crop file written for the capture.
  ASSERT_TRUE(capture().gate().tryAcquire(Kind::ocr));
  waitForTask(coordinator().deliverCapturedInput(QStringLiteral("/tmp/session-crop.png"), std::nullopt, output));
  const Json ocr = host().received(window, "toolWindow.transfer").back()["payload"]["transfer"];
  EXPECT_EQ(ocr["target"], "ocr");
  EXPECT_EQ(ocr["input"]["path"], "/tmp/session-crop.png");
  EXPECT_EQ(ocr["input"]["revision"], 1);
  EXPECT_EQ(ocr["sourceLabel"], "当前截图");
}

// An agent's result reaches the AI chat's window whole, keys the main window does not read included.
TEST_F(ToolWindowCoordinatorTest, AgentResultsReachTheChatWindowWhole) {
  const QString chat = waitForTask(coordinator().show(Kind::aiChat));
  for (const char* method : {"agent.translationResult", "agent.ocrResult"}) {
    const platform::MethodResult reply = fromWindow(chat, method, Kind::translation, kAgentResult);
    ASSERT_TRUE(reply.isSuccess()) << method;
    EXPECT_EQ(reply.value(), Json()) << method;
    const Json forwarded = host().received(chat, method).back();
    EXPECT_EQ(forwarded["payload"], kAgentResult) << method;
    EXPECT_EQ(forwarded["kind"], "aiChat") << method;
  }
}

// The chat window's refusal of an agent's result reaches the window that sent it.
TEST_F(StandInOnlyTest, AChatWindowsRefusalOfAnAgentResultReachesItsSender) {
  const QString chat = waitForTask(coordinator().show(Kind::aiChat));
  host().call(chat, "fake.configure", {{"failing", "agent.ocrResult"}});
  const platform::MethodResult refused = fromWindow(chat, "agent.ocrResult", Kind::ocr, kAgentResult);
  ASSERT_TRUE(refused.isError());
  EXPECT_EQ(refused.error().code, "FAKE_REFUSED");
}

TEST_F(ToolWindowCoordinatorTest, DispatchAnswersWithTheCodesOfItsTables) {
  const QString window = waitForTask(coordinator().show(Kind::history));
  auto code = [](const platform::MethodResult& r) { return r.isError() ? r.error().code : QStringLiteral("<success>"); };
  EXPECT_EQ(code(fromWindowRaw(window, "toolWindow.hidden", Json::array())), "INVALID_TOOL_WINDOW_MESSAGE");
  EXPECT_EQ(code(fromWindow(window, "history.query", Kind::history, {}, {{"protocolVersion", 2}})), "UNSUPPORTED_TOOL_WINDOW_PROTOCOL");
  EXPECT_EQ(code(fromWindow(window, "history.query", Kind::history, {}, {{"kind", "History"}})), "INVALID_TOOL_WINDOW_MESSAGE");
  EXPECT_EQ(code(fromWindow(window, "ocr.notAMessage", Kind::ocr)), "TOOL_WINDOW_DELEGATE_NOT_FOUND");
  struct Case {
    const char* method;
    Json payload;
    const char* code;
  };
  const Case unavailable[] = {
      {"history.query", Json::object(), "HISTORY_SERVICE_UNAVAILABLE"},
      {"history.deleteRequested", Json::object(), "HISTORY_SERVICE_UNAVAILABLE"},
      {"history.clearRequested", Json::object(), "HISTORY_SERVICE_UNAVAILABLE"},
      {"history.saveRequested", Json::object(), "HISTORY_SERVICE_UNAVAILABLE"},
      {"history.semanticRebuildRequested", Json::object(), "HISTORY_SERVICE_UNAVAILABLE"},
      {"history.semanticCancelRequested", Json::object(), "HISTORY_SERVICE_UNAVAILABLE"},
      {"history.settingsRequested", Json::object(), "HISTORY_SETTINGS_UNAVAILABLE"},
      {"history.openRequested", {{"recordId", " "}}, "HISTORY_LOADER_UNAVAILABLE"},
      {"history.openRequested", {{"recordId", ""}}, "INVALID_HISTORY_RECORD_ID"},
      {"annotationEditor.openHistory", {{"recordId", " "}}, "INVALID_HISTORY_RECORD_ID"},
      {"agent.taskCancelRequested", {{"reason", "user"}}, "AGENT_CANCEL_UNAVAILABLE"},
      {"toolWindow.openTarget", {{"transfer", {{"transferId", "t"}, {"target", "ocr"}}}}, "TOOL_TARGET_OPENER_UNAVAILABLE"},
      {"toolWindow.openTarget", {{"transfer", 5}}, "INVALID_TOOL_TRANSFER"},
      {"toolWindow.groupActivateRequested", {{"groupId", 5}, {"tabId", "x"}}, "INVALID_ARGUMENT"},
      {"toolWindow.groupReady", {{"group", 1}}, "TOOL_WINDOW_FIRST_FRAME_MISSING"},
      {"toolWindow.groupReady", {{"firstFrameRendered", true}}, "INVALID_TOOL_WINDOW_GROUP"},
      {"toolWindow.groupInitFailed", {{"groupId", 1}}, "INVALID_TOOL_WINDOW_FAILURE"},
  };
  for (const Case& c : unavailable) EXPECT_EQ(code(fromWindow(window, c.method, Kind::history, c.payload)), c.code) << c.method;

  // A bounds report whose size is not positive is refused, and the stored group keeps its frame.
  const QString groupId = onlyGroup().id();
  const QRectF before = onlyGroup().bounds();
  EXPECT_EQ(code(fromWindow(window, "toolWindow.groupBoundsChanged", Kind::history,
                            {{"groupId", groupId.toStdString()}, {"bounds", {{"left", 0}, {"top", 0}, {"width", -3}, {"height", 10}}}})),
            "INVALID_TOOL_WINDOW_BOUNDS");
  EXPECT_EQ(onlyGroup().bounds(), before);
  EXPECT_EQ(code(fromWindow(window, "toolWindow.groupBoundsChanged", Kind::history,
                            {{"groupId", groupId.toStdString()}, {"bounds", {{"left", 5}, {"top", 6}, {"width", 700}, {"height", 500}}}})),
            "<success>");
  EXPECT_EQ(stored().groups.front().bounds(), QRectF(5, 6, 700, 500));

  // A started history service answers with its fixed replies; non-text ids are dropped.
  QTemporaryDir historyFolder;
  HistoryServiceConfig config;
  config.historyDirectory = historyFolder.path();
  HistoryService history(config);
  waitForTask(history.initialize(std::nullopt));
  registerHistoryMessages(coordinator().messages(), history, [this](std::optional<HistoryRecord> record) {
    return sendHistoryChanged(coordinator().broadcaster(), record);
  });
  auto archived = [&] {
    HistoryArchiveInput input;
    input.draft.fields = testing::sampleRecord(QString(), 1000);
    input.draft.fields.width = 8;
    input.draft.fields.height = 8;
    input.originalBytes = testing::pngBytes(8, 8);
    return waitForTask(history.archive(input)).id;
  };
  const QString first = archived(), second = archived();
  auto remaining = [&] { return waitForTask(history.query(historyQueryFromJson(Json::object()))).records.size(); };
  EXPECT_EQ(fromWindow(window, "history.deleteRequested", Kind::history).value(), (Json{{"deleted", true}}));
  EXPECT_EQ(remaining(), 2u) << "no ids, nothing deleted";
  EXPECT_EQ(fromWindow(window, "history.deleteRequested", Kind::history,
                       {{"recordIds", Json::array({first.toStdString(), 2, second.toStdString()})}})
                .value(),
            (Json{{"deleted", true}}));
  EXPECT_EQ(remaining(), 0u);
  history.dispose();
  EXPECT_TRUE(fromWindow(window, "toolWindow.groupTabsReordered", Kind::history, {{"groupId", groupId.toStdString()}, {"tabIds", 3}})
                  .value()
                  .is_null());
}

TEST_F(ToolWindowCoordinatorTest, AnAgentCancelReachesTheCaptureAndTheOcrRequestAndReturnsToTheChat) {
  // The agent's chat and the OCR it started share the group; the OCR tab is in front.
  waitForTask(coordinator().show(Kind::aiChat));
  const QString window = waitForTask(coordinator().show(Kind::ocr));
  ASSERT_EQ(onlyGroup().activeTab().kind, Kind::ocr);
  int captureCancels = 0;
  std::vector<QString> ocrCancels;
  AgentCancelTargets targets;
  targets.cancelCapture = [&] { ++captureCancels; };
  targets.cancelOcr = [&](QString id) -> QCoro::Task<void> {
    ocrCancels.push_back(std::move(id));
    co_return;
  };
  targets.restoreWindow = [this](Kind kind) { return coordinator().restoreAgentWindowAfterCancel(kind); };
  registerAgentCancelMessage(coordinator().messages(), std::move(targets));

  const Json cancel = {{"reason", "user"}, {"ocrRequestId", "ocr-1"}, {"translationRequestId", ""}};
  EXPECT_EQ(fromWindow(window, "agent.taskCancelRequested", Kind::aiChat, cancel).value(), (Json{{"cancelled", true}}));
  EXPECT_EQ(captureCancels, 1);
  EXPECT_EQ(ocrCancels, (std::vector<QString>{"ocr-1"}));
  EXPECT_EQ(onlyGroup().activeTab().kind, Kind::aiChat) << "the chat is in front again";
  EXPECT_TRUE(host().host().find(window)->window()->isVisible());
  // Without request ids only the capture is cancelled.
  EXPECT_EQ(fromWindow(window, "agent.taskCancelRequested", Kind::aiChat, {{"reason", "user"}}).value(),
            (Json{{"cancelled", true}}));
  EXPECT_EQ(captureCancels, 2);
  EXPECT_EQ(ocrCancels.size(), 1u);
}

TEST_F(ToolWindowCoordinatorTest, PaletteMessagesGoToItsDelegate) {
  struct Palette : ToolWindowDelegate {
    QCoro::Task<Json> handle(ToolWindowMessage message) override {
      if (message.method != QLatin1String("colorPalette.listSamples")) throw ChannelError("UNKNOWN_COLOR_PALETTE_METHOD", QString());
      co_return Json::array({1});
    }
  } palette;
  coordinator().registerPaletteDelegate(&palette);
  const QString window = waitForTask(coordinator().show(Kind::colorPalette));
  EXPECT_EQ(fromWindow(window, "colorPalette.listSamples", Kind::colorPalette).value(), Json::array({1}));
  EXPECT_EQ(fromWindow(window, "colorPalette.nope", Kind::colorPalette).error().code, "UNKNOWN_COLOR_PALETTE_METHOD");
  coordinator().registerPaletteDelegate(nullptr);
}

// What only the real group window does; the stand-in's run leaves these out.
class RealGroupWindowTest : public ToolWindowCoordinatorTest {
 protected:
  void SetUp() override {
    ToolWindowCoordinatorTest::SetUp();
  }
  platform::MethodResult toWindow(const QString& window, const QString& method, Json payload = Json::object()) {
    const Json envelope = {{"protocolVersion", 1}, {"requestId", "1-0"}, {"kind", "ocr"},
                           {"method", method.toStdString()}, {"payload", std::move(payload)}};
    return host().call(window, method, envelope);
  }
};

TEST_F(RealGroupWindowTest, TheSpawnedWindowReportsReadyAndPresentsItself) {
  const QString window = waitForTask(coordinator().show(Kind::ocr));
  EXPECT_TRUE(host().host().find(window)->window()->isVisible());
  const platform::MethodResult present = toWindow(window, "toolWindow.groupPresent");
  ASSERT_TRUE(present.isSuccess()) << present.error().message.toStdString();
  EXPECT_EQ(present.value()["visible"], true);
  EXPECT_EQ(present.value()["alwaysOnTop"], onlyGroup().pinned());
  const platform::MethodResult visibility = toWindow(window, "toolWindow.groupVisibilityRequested");
  EXPECT_EQ(visibility.value()["visible"], true);
  const platform::MethodResult hidden = toWindow(window, "toolWindow.groupHide");
  EXPECT_EQ(hidden.value()["hidden"], true);
}

TEST_F(RealGroupWindowTest, ASnapshotWhileATabIsBusyLeavesThatTabOut) {
  waitForTask(coordinator().show(Kind::ocr));
  const QString window = waitForTask(coordinator().show(Kind::translation));
  host().call(window, "test.setBusy", {{"kind", "ocr"}, {"busy", true}});
  const platform::MethodResult reply =
      toWindow(window, "toolWindow.groupSnapshotRequested", {{"tabIds", {"ocr:default", "translation:default"}}});
  ASSERT_TRUE(reply.isSuccess());
  EXPECT_FALSE(reply.value()["snapshots"].contains("ocr:default"));
  EXPECT_TRUE(reply.value()["snapshots"].contains("translation:default"));
  EXPECT_EQ(toWindow(window, "toolWindow.groupSnapshotRequested", {{"tabIds", Json::array()}}).value(),
            (Json{{"snapshots", Json::object()}}));
}

TEST_F(RealGroupWindowTest, ThePaletteTabTakesSamplesAndSamplingFromTheMainWindow) {
  const QString window = waitForTask(coordinator().show(Kind::colorPalette));
  const Json sample = {{"id", "color-1"}, {"argb", 4281558732u}, {"screenX", 1}, {"screenY", 2}, {"pixelX", 3},
                       {"pixelY", 4}, {"createdAt", "2026-01-02T03:04:05.000"}};
  const MessageName addSample{"colorPalette.addSample"};
  EXPECT_TRUE(
      waitForTask(ToolWindowCoordinatorMessages::invoke(coordinator(), Kind::colorPalette, addSample, {{"sample", sample}})).is_null());
  waitForTask(ToolWindowCoordinatorMessages::invoke(coordinator(), Kind::colorPalette, addSample, {{"sample", "not a map"}}));
  waitForTask(ToolWindowCoordinatorMessages::invoke(coordinator(), Kind::colorPalette, MessageName{"colorPalette.setSampling"},
                                                    {{"sampling", true}}));
  const Json listed =
      waitForTask(ToolWindowCoordinatorMessages::invoke(coordinator(), Kind::colorPalette, MessageName{"colorPalette.listSamples"}));
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["hex"], "#3366CC");
  const Json snapshot = toWindow(window, "toolWindow.groupSnapshotRequested", {{"tabIds", {"colorPalette:default"}}}).value();
  EXPECT_EQ(snapshot["snapshots"]["colorPalette:default"]["sampling"], true);
}

TEST_F(RealGroupWindowTest, AgentAnnotationColoursAndToolsAreReadStrictly) {
  const QString window = waitForTask(coordinator().show(Kind::annotationEditor));
  const Json colour = toWindow(window, "annotationEditor.setColor", {{"color", "#11223380"}}).value();
  EXPECT_EQ(colour, (Json{{"ok", true}, {"tool", "rect"}, {"color", "#112233"}}));
  EXPECT_EQ(toWindow(window, "annotationEditor.setColor", {{"color", "abcdef"}}).value()["color"], "#ABCDEF");
  for (const Json& bad : {Json("#123"), Json("red"), Json(5)}) {
    EXPECT_EQ(toWindow(window, "annotationEditor.setColor", {{"color", bad}}).value()["code"], "invalidAnnotationColor");
  }
  EXPECT_EQ(toWindow(window, "annotationEditor.selectTool", {{"tool", "arrow"}}).value(), (Json{{"ok", true}, {"tool", "arrow"}}));
  EXPECT_EQ(toWindow(window, "annotationEditor.setColor", {{"color", "#FFFFFF"}}).value()["tool"], "arrow");
  for (const char* bad : {"Arrow", " arrow", "star"}) {
    EXPECT_EQ(toWindow(window, "annotationEditor.selectTool", {{"tool", bad}}).value()["code"], "invalidAnnotationTool");
  }
}

TEST_F(RealGroupWindowTest, AGroupThatCannotBeReadIsRefusedAndAnUnreadableCallFailsWithTheCodecsError) {
  const QString window = waitForTask(coordinator().show(Kind::ocr));
  const platform::MethodResult refused = toWindow(window, "toolWindow.groupApplyState", {{"group", "nope"}});
  ASSERT_TRUE(refused.isError());
  EXPECT_EQ(refused.error().code, "INVALID_TOOL_WINDOW_GROUP");
  const platform::MethodResult bare = host().call(window, "toolWindow.groupPresent", Json{{"nothing", 1}});
  ASSERT_TRUE(bare.isError());
  EXPECT_EQ(bare.error().code, "INVALID_TOOL_WINDOW_MESSAGE");
}

TEST_F(RealGroupWindowTest, AFileChosenInTheWindowsDialogIsAcceptedAndAnUnchosenOneRefused) {
  const auto rule = std::make_shared<InputFileRule>();
  registerInputFileMessages(coordinator().messages(), rule);
  const QString window = waitForTask(coordinator().show(Kind::ocr));
  QTemporaryDir outside;
  const QString chosen = outside.filePath("chosen.png"), other = outside.filePath("other.png");
  ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(chosen));
  ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(other));
  EXPECT_THROW(rule->vet(chosen), InputFileRefused) << "nothing chosen yet";

  const platform::MethodResult picked = host().call(window, "test.chooseFile", {{"path", chosen.toStdString()}});
  ASSERT_TRUE(picked.isSuccess()) << picked.error().message.toStdString();
  EXPECT_EQ(picked.value(), (Json{chosen.toStdString()}));
  // Registered before the dialog's answer was handed out: the next message naming it is accepted.
  EXPECT_EQ(rule->vet(chosen), QFileInfo(chosen).canonicalFilePath());
  EXPECT_THROW(rule->vet(other), InputFileRefused);

  // What a tool window is about to open is vetted by the same rule.
  const platform::MethodResult vetted =
      fromWindow(window, "toolWindow.inputFileVet", Kind::ocr, {{"path", chosen.toStdString()}});
  ASSERT_TRUE(vetted.isSuccess());
  EXPECT_EQ(vetted.value()["path"], QFileInfo(chosen).canonicalFilePath().toStdString());
  const platform::MethodResult refused =
      fromWindow(window, "toolWindow.inputFileVet", Kind::ocr, {{"path", other.toStdString()}});
  ASSERT_TRUE(refused.isError());
  EXPECT_EQ(refused.error().code, "inputRefused");
  const platform::MethodResult missing =
      fromWindow(window, "toolWindow.inputFileVet", Kind::ocr, {{"path", outside.filePath("gone.png").toStdString()}});
  ASSERT_TRUE(missing.isError());
  EXPECT_EQ(missing.error().code, "inputMissing");
}

TEST_F(RealGroupWindowTest, AnAgentsVisualOcrIsVettedBeforeTheImageIsOpened) {
  registerInputFileMessages(coordinator().messages(), std::make_shared<InputFileRule>());
  const QString window = waitForTask(coordinator().show(Kind::aiChat));
  // A pipe outside every allowed place: opening it first would block this loop for good.
  QTemporaryDir outside;
  const QString pipe = outside.filePath("agent.png");
  ASSERT_EQ(::mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
  QElapsedTimer timer;
  timer.start();
  const platform::MethodResult result = host().call(window, "test.visualOcr", {{"imagePath", pipe.toStdString()}});
  ASSERT_TRUE(result.isError());
  EXPECT_EQ(result.error().message, QString::fromUtf8("OCR 原图不可读取：inputRefused"));
  EXPECT_LT(timer.elapsed(), 3000);
}

// Closing a chat window with conversations not yet saved: each is saved, none through a window
// that is gone (its saves start before the window goes, and the main window still receives them).
TEST_F(RealGroupWindowTest, ClosingAChatWindowSavesEveryUnsavedConversation) {
  auto saved = std::make_shared<std::vector<std::string>>();
  registerAiChatMessages(coordinator().messages(),
                         {.load = []() -> QCoro::Task<std::vector<Json>> { co_return std::vector<Json>{}; },
                          .save = [saved](Json conversation) -> QCoro::Task<void> {
                            saved->push_back(conversation.value("id", std::string()));
                            co_return;
                          },
                          .remove = [](QString) -> QCoro::Task<void> { co_return; }});
  const QString window = waitForTask(coordinator().show(Kind::aiChat));
  ASSERT_TRUE(ToolWindowTestHost::waitFor([&] { return !saved->empty(); })) << "the first conversation is stored at start";
  const Json ids = host().call(window, "test.newChats", {{"count", 2}}).value();
  ASSERT_EQ(ids.size(), 2u);
  ASSERT_NE(ids[0], ids[1]);
  ASSERT_TRUE(host().host().destroy(window));
  ASSERT_TRUE(ToolWindowTestHost::waitFor([&] { return host().host().find(window) == nullptr; }));
  const auto savedId = [&](const Json& id) { return std::count(saved->begin(), saved->end(), id.get<std::string>()) == 1; };
  EXPECT_TRUE(ToolWindowTestHost::waitFor([&] { return savedId(ids[0]) && savedId(ids[1]); }))
      << ids.dump() << " saved: " << Json(*saved).dump();
}

// A chat's tool set that outlives its window (an agent's turn still holding it) reaches nothing of
// the window that went: each of the window's agent services fails as closed. The test module
// overwrites the window's memory when it ends, so that a call reaching it crashes.
TEST_F(RealGroupWindowTest, AgentServicesThatOutliveTheirWindowReachNothingOfIt) {
  const QString window = waitForTask(coordinator().show(Kind::aiChat));
  QTemporaryDir folder;
  const QString endsFile = folder.filePath("ends.json");
  ASSERT_TRUE(host().call(window, "test.keepAgentServices", {{"endsFile", endsFile.toStdString()}}).isSuccess());
  ASSERT_TRUE(host().host().destroy(window));
  ASSERT_TRUE(ToolWindowTestHost::waitFor([&] { return QFileInfo::exists(endsFile); }));
  QFile file(endsFile);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const Json ends = Json::parse(file.readAll().toStdString());
  EXPECT_EQ(ends.size(), 9u) << ends.dump();
  for (const auto& [service, how] : ends.items()) EXPECT_EQ(how, "WINDOW_CLOSED") << service;
}

// The agent of a window's chat drives the annotation editor of another window through the main
// window: the image is loaded, a mark added and the editor's own state shows it.
TEST_F(RealGroupWindowTest, TheAgentsAnnotationToolsDriveTheEditorWindow) {
  const QString chat = waitForTask(coordinator().show(Kind::aiChat));
  QDir().mkpath(host().picturesFolder());
  const QString image = host().picturesFolder() + "/agent-annotate.png";
  ASSERT_TRUE(QImage(120, 80, QImage::Format_RGB32).save(image));
  const auto tool = [&](const char* name, Json arguments) {
    const platform::MethodResult result = host().call(chat, "test.agentTool", {{"name", name}, {"arguments", std::move(arguments)}});
    EXPECT_TRUE(result.isSuccess()) << name << ": " << (result.isError() ? result.error().message.toStdString() : "");
    return result.isSuccess() ? result.value() : Json();
  };
  const Json opened = tool("annotation.open", {{"imagePath", image.toStdString()}});
  ASSERT_EQ(opened["ok"], true) << opened.dump();
  EXPECT_EQ(opened["data"]["imagePath"], image.toStdString());
  const Json added = tool("annotation.addMark", {{"imagePath", image.toStdString()}, {"type", "rect"}, {"x", 10}, {"y", 8},
                                                 {"width", 40}, {"height", 30}, {"color", "#FF0000"}});
  ASSERT_EQ(added["ok"], true) << added.dump();
  EXPECT_EQ(added["data"]["markCount"], 1);
  const Json inspected = tool("annotation.inspect", Json::object());
  ASSERT_EQ(inspected["ok"], true) << inspected.dump();
  EXPECT_EQ(inspected["data"]["markCount"], 1);
  EXPECT_EQ(inspected["data"]["imagePath"], image.toStdString());
  const Json refused = tool("annotation.addMark", {{"imagePath", "/elsewhere.png"}, {"type", "rect"}, {"x", 1}, {"y", 1},
                                                   {"width", 4}, {"height", 4}});
  EXPECT_EQ(refused["code"], "annotationImageMismatch");
}

// The agent's visible capture from a chat window: refused while the main window cannot start one,
// then, once it can, an observation image of the test display.
TEST_F(RealGroupWindowTest, TheAgentsScreenshotStartReturnsAPictureOfTheTestDisplay) {
  const QString chat = waitForTask(coordinator().show(Kind::aiChat));
  const auto start = [&] {
    const platform::MethodResult result = host().call(chat, "test.agentTool", {{"name", "screenshot.start"}, {"arguments", Json::object()}});
    EXPECT_TRUE(result.isSuccess());
    return result.isSuccess() ? result.value() : Json();
  };
  const Json refused = start();
  EXPECT_EQ(refused["code"], "visualCaptureStartFailed");
  EXPECT_EQ(refused["error"], "截图界面启动失败：capture_handler_unavailable");

  capture().setToolWindowStarter([](Kind kind) -> QCoro::Task<bool> { co_return kind == Kind::aiChat; });
  const Json started = start();
  ASSERT_EQ(started["ok"], true) << started.dump();
  const QSize display = QGuiApplication::primaryScreen()->virtualGeometry().size();
  EXPECT_EQ(started["data"]["width"], display.width());
  EXPECT_EQ(started["data"]["height"], display.height());
  ASSERT_EQ(started["attachments"].size(), 1u);
  const QImage picture(QString::fromStdString(started["attachments"][0]["path"].get<std::string>()));
  EXPECT_EQ(picture.size(), display) << "the whole test display";
  capture().gate().reset();
}

TEST_F(RealGroupWindowTest, AVisualOcrWhoseTabCannotBeOpenedFailsAtOnce) {
  registerInputFileMessages(coordinator().messages(),
                            std::make_shared<InputFileRule>(std::vector<QString>{host().picturesFolder()}));
  const QString window = waitForTask(coordinator().show(Kind::aiChat));
  const QString image = host().picturesFolder() + "/agent.png";
  QDir().mkpath(host().picturesFolder());
  ASSERT_TRUE(QImage(30, 20, QImage::Format_RGB32).save(image));
  QElapsedTimer timer;
  timer.start();
  // No opener is installed in this main window: it answers with its "unavailable" code.
  const platform::MethodResult result = host().call(window, "test.visualOcr", {{"imagePath", image.toStdString()}});
  ASSERT_TRUE(result.isError());
  EXPECT_EQ(result.error().message, QString::fromUtf8("OCR 界面启动失败：TOOL_TARGET_OPENER_UNAVAILABLE"));
  EXPECT_LT(timer.elapsed(), 3000);
}

}  // namespace
}  // namespace app
