// The page's own operations, offscreen: merged bounds reports, the choice of display, tab
// operations and the messages they send, the agent's waits and a failed start-up.
#include "app/tool_group_window_page/tool_group_window_page.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "app/core/annotation/color_sample.h"
#include "app/core/agent/visual/ai_agent_visual_hubs.h"
#include "app/core/foundation/channel/channel_error.h"
#include "app/core/foundation/theme/theme_messages.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/core/tool_windows/coordinator/tool_window_message.h"
#include "common/async_event.h"
#include "common/wait_for_task.h"
#include "platform/engine/engine.h"
#include "platform/plugins/multi_window/multi_window.h"
#include "platform/plugins/multi_window/multi_window_host.h"
#include "platform/plugins/window_manager/window_manager.h"

namespace app {
namespace {

using common::Json;
using Kind = DesktopWindowKind;

struct Sent {
  QString method;
  Json payload;
};

class ToolGroupWindowPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<QWidget>();
    window_->resize(600, 400);
    windowManager_ = std::make_unique<platform::WindowManager>(window_.get());
    ToolWindowGroup group = ToolWindowGroup::single("group-1", ToolTabRef::primary(Kind::ocr), QRectF(100, 100, 600, 400), "DP-1", false)
                                .appendTab(ToolTabRef::primary(Kind::translation));
    ToolGroupWindowPageDependencies d;
    d.windowManager = windowManager_.get();
    d.displays = [] { return QList<platform::Display>{{"DP-1", QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), 1.0, true}}; };
    d.primaryDisplay = [] { return platform::Display{"DP-1", QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), 1.0, true}; };
    d.invokeMain = [this](Kind, MessageName method, Json payload) -> QCoro::Task<Json> {
      return send(method.toQString(), payload);
    };
    d.afterNextFrame = [](std::function<void()> done) { QMetaObject::invokeMethod(qApp, std::move(done), Qt::QueuedConnection); };
    d.appearance = &appearance_;
    d.theme = &theme_;
    d.sessions = &sessions_;
    page_ = new ToolGroupWindowPage({"main", group, Json::object()}, std::move(d), window_.get());
    page_->resize(600, 400);
  }

  QCoro::Task<Json> send(QString method, Json payload) {
    sent_.push_back({method, payload});
    if (holdReplies_) co_await release_.wait();
    co_return Json();
  }
  std::vector<Sent> sentOf(const char* method) const {
    std::vector<Sent> matching;
    for (const Sent& s : sent_)
      if (s.method == QLatin1String(method)) matching.push_back(s);
    return matching;
  }
  static void settle() {
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
  }

  std::unique_ptr<QWidget> window_;
  std::unique_ptr<platform::WindowManager> windowManager_;
  ToolWindowAppearanceController appearance_;
  SecondaryThemeUpdates theme_;
  ToolSessions sessions_;
  ToolGroupWindowPage* page_ = nullptr;
  std::vector<Sent> sent_;
  bool holdReplies_ = false;
  common::AsyncEvent release_;
};

TEST_F(ToolGroupWindowPageTest, TenMovesDuringOneReportGiveOneFurtherReport) {
  holdReplies_ = true;
  page_->queueReportBounds();
  ASSERT_EQ(sentOf("toolWindow.groupBoundsChanged").size(), 1u);
  for (int i = 0; i < 10; ++i) page_->queueReportBounds(i == 4, false);
  settle();
  EXPECT_EQ(sentOf("toolWindow.groupBoundsChanged").size(), 1u) << "one report at a time";
  holdReplies_ = false;
  release_.set();
  settle();
  const auto reports = sentOf("toolWindow.groupBoundsChanged");
  ASSERT_EQ(reports.size(), 2u);
  const Json& payload = reports[1].payload;
  EXPECT_EQ(payload["groupId"], "group-1");
  EXPECT_EQ(payload["displayId"], "DP-1");
  EXPECT_EQ(payload["residentMode"], false);
  EXPECT_EQ(payload["expandedBounds"], payload["bounds"]);
}

TEST_F(ToolGroupWindowPageTest, DisplaysArePreferredByIdThenByCentreThenByDistance) {
  const platform::Display left{"L", QRect(0, 0, 1000, 800), QRect(0, 0, 1000, 800), 1.0, true};
  const platform::Display right{"R", QRect(2000, 0, 1000, 800), QRect(2000, 0, 1000, 800), 1.0, false};
  const platform::Display primary{"P", QRect(0, 0, 10, 10), QRect(0, 0, 10, 10), 1.0, true};
  EXPECT_EQ(ToolGroupWindowPage::displayForBounds(QRectF(0, 0, 100, 100), {}, primary).id, "P");
  EXPECT_EQ(ToolGroupWindowPage::displayForBounds(QRectF(0, 0, 100, 100), {left, right}, primary, "R").id, "R");
  EXPECT_EQ(ToolGroupWindowPage::displayForBounds(QRectF(2100, 100, 100, 100), {left, right}, primary, "gone").id, "R");
  // The centre (1500, 50) lies 500 from each: the first listed wins.
  EXPECT_EQ(ToolGroupWindowPage::displayForBounds(QRectF(1450, 0, 100, 100), {left, right}, primary).id, "L");
  // Right and bottom edges are outside: (1000, 50) belongs to no display and is nearest to the left one.
  EXPECT_EQ(ToolGroupWindowPage::displayForBounds(QRectF(950, 0, 100, 100), {right, left}, primary).id, "L");
}

TEST_F(ToolGroupWindowPageTest, TabOperationsChangeTheRecordAndTellTheMainWindow) {
  common::waitForTask(page_->activate("translation:default"));
  EXPECT_TRUE(sentOf("toolWindow.groupActivateRequested").empty()) << "already active";
  common::waitForTask(page_->activate("ocr:default"));
  ASSERT_EQ(sentOf("toolWindow.groupActivateRequested").size(), 1u);
  EXPECT_EQ(page_->group().activeTabId(), "ocr:default");
  EXPECT_EQ(page_->activeTabPage()->objectName(), "tool-group-page-ocr:default");

  const std::int64_t revision = page_->group().revision();
  for (const std::vector<QString>& bad : std::vector<std::vector<QString>>{
           {"ocr:default"}, {"ocr:default", "ocr:default"}, {"ocr:default", "translation:default", "history:default"},
           {"ocr:default", "translation:default"}}) {
    common::waitForTask(page_->reorderTabs(bad));
  }
  EXPECT_TRUE(sentOf("toolWindow.groupTabsReordered").empty());
  common::waitForTask(page_->reorderTabs({"translation:default", "ocr:default"}));
  ASSERT_EQ(sentOf("toolWindow.groupTabsReordered").size(), 1u);
  EXPECT_EQ(sentOf("toolWindow.groupTabsReordered")[0].payload["tabIds"], (Json{"translation:default", "ocr:default"}));
  EXPECT_EQ(page_->group().revision(), revision + 1);
}

TEST_F(ToolGroupWindowPageTest, TwoQuickPinPressesMakeOneToggle) {
  holdReplies_ = true;
  auto first = page_->togglePin();
  auto second = page_->togglePin();
  holdReplies_ = false;
  release_.set();
  common::waitForTask(std::move(first));
  common::waitForTask(std::move(second));
  const auto changes = sentOf("toolWindow.pinChanged");
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].payload["pinned"], true);
  EXPECT_TRUE(windowManager_->isAlwaysOnTop());
  EXPECT_TRUE(page_->group().pinned());
}

}  // namespace
}  // namespace app

namespace app {
namespace {

// The agent's waits as the main window's messages settle them.
class AgentMessagesTest : public ToolGroupWindowPageTest {
 protected:
  void SetUp() override {
    window_ = std::make_unique<QWidget>();
    windowManager_ = std::make_unique<platform::WindowManager>(window_.get());
    window_->show();
    ToolGroupWindowPageDependencies d;
    d.windowManager = windowManager_.get();
    d.invokeMain = [this](Kind, MessageName name, Json payload) -> QCoro::Task<Json> {
      const QString method = name.toQString();
      sent_.push_back({method, payload});
      co_return Json::object();
    };
    d.afterNextFrame = [](std::function<void()> done) { QMetaObject::invokeMethod(qApp, std::move(done), Qt::QueuedConnection); };
    d.appearance = &appearance_;
    d.theme = &theme_;
    d.sessions = &sessions_;
    d.visualTranslation = &translation_;
    d.visualCapture = &capture_;
    d.visualColor = &color_;
    const ToolWindowGroup group = ToolWindowGroup::single("group-a", ToolTabRef::primary(Kind::aiChat), QRectF(0, 0, 800, 600), "DP-1", false);
    page_ = new ToolGroupWindowPage({"main", group, Json::object()}, std::move(d), window_.get());
  }
  Json call(const char* method, Json payload = Json::object()) {
    const ToolWindowMessage message = codec_.message(Kind::aiChat, MessageName{method}, std::move(payload));
    return common::waitForTask(page_->handleMainMessage(message.method, ToolWindowMessageCodec::encode(message)));
  }
  template <class T>
  static std::string failureOf(QCoro::Task<T> task) {
    try {
      common::waitForTask(std::move(task));
    } catch (const std::exception& e) {
      return e.what();
    }
    return "no failure";
  }

  ToolWindowMessageCodec codec_;
  AiAgentVisualTranslationHub translation_;
  AiAgentVisualCaptureHub capture_;
  AiAgentVisualColorHub color_;
};

TEST_F(AgentMessagesTest, ResultsCancelsAndCapturesReachTheirWaits) {
  translation_.begin("agent-1");
  call("agent.translationResult", {{"agentRequestId", "agent-1"}, {"text", "你好"}});
  // The slot was completed and removed: the answer is gone with it unless a wait held it.
  EXPECT_EQ(failureOf(translation_.wait("agent-1")), "没有正在等待结果的可视化翻译任务");
  translation_.begin("agent-2");
  auto waiting = translation_.wait("agent-2");
  call("agent.translationResult", {{"agentRequestId", "agent-2"}, {"text", "你好"}});
  EXPECT_EQ(common::waitForTask(std::move(waiting)).answer["text"], "你好");

  capture_.begin("agent-capture-1");
  auto cancelled = capture_.wait();
  call("toolWindow.captureCancelled");
  EXPECT_EQ(failureOf(std::move(cancelled)), "截图操作已取消");

  capture_.begin("agent-capture-2");
  auto confirmed = capture_.wait();
  ToolTransfer transfer = ToolTransferCodec::fromCapture(Kind::aiChat, QString("/tmp/other.png"), 40, 30);
  call("toolWindow.transfer", {{"transfer", toJson(transfer)}});
  EXPECT_TRUE(capture_.pending()) << "a capture without the agent's tag is only the chat's";
  transfer = ToolTransferCodec::fromCapture(Kind::aiChat, QString("/tmp/crop.png"), 40, 30);
  transfer.modulePayload[AiAgentVisualCaptureHub::kTagKey] = "agent-capture-2";
  call("toolWindow.transfer", {{"transfer", toJson(transfer)}});
  EXPECT_EQ(common::waitForTask(std::move(confirmed)).input->path, "/tmp/crop.png");
}

// The main window's calls as the page answers them: what each gives back, and what it leaves alone.
TEST_F(AgentMessagesTest, CallsOfTheMainWindowAnswerAsTheyAlwaysDid) {
  const Json theme = {{"themeId", "deep_space_blue"}, {"themeMode", "dark"}, {"extra", 1}};
  EXPECT_EQ(call("toolWindow.themeChanged", theme), Json());
  ASSERT_TRUE(theme_.value());
  EXPECT_EQ(*theme_.value(), theme) << "the theme is kept whole, keys the window does not know included";

  // A tab the group does not have gives no state; without a list every tab's is given.
  EXPECT_EQ(call("toolWindow.groupSnapshotRequested", {{"tabIds", {"ocr:default"}}}), (Json{{"snapshots", Json::object()}}));
  EXPECT_EQ(call("toolWindow.groupSnapshotRequested", {{"tabIds", {"aiChat:default", 7}}}),
            (Json{{"snapshots", {{"aiChat:default", Json::object()}}}}));
  EXPECT_EQ(call("toolWindow.groupSnapshotRequested"), (Json{{"snapshots", {{"aiChat:default", Json::object()}}}}));

  const Json state = call("toolWindow.groupVisibilityRequested");
  ASSERT_TRUE(state.is_object());
  EXPECT_TRUE(state["visible"].is_boolean());
  EXPECT_TRUE(state["alwaysOnTop"].is_boolean());

  // Neither a preview without a flag nor a pick without a sample changes anything or fails.
  EXPECT_EQ(call("toolWindow.groupMergePreview", {{"visible", "yes"}}), Json());
  EXPECT_EQ(call("colorPicker.globalSamplePicked"), Json());
  EXPECT_EQ(call("toolWindow.transfer", {{"transfer", {{"target", "ocr"}}}}), Json()) << "no transfer id: nothing to open";

  // An unreadable group is refused before the window changes.
  try {
    call("toolWindow.groupApplyState", {{"group", {{"id", "group-b"}}}});
    ADD_FAILURE() << "an unreadable group was applied";
  } catch (const ChannelError& e) {
    EXPECT_EQ(e.code(), QStringLiteral("INVALID_TOOL_WINDOW_GROUP"));
    EXPECT_EQ(e.message(), QStringLiteral("the group record cannot be read"));
  }
  EXPECT_EQ(page_->group().id(), QStringLiteral("group-a"));
}

TEST_F(AgentMessagesTest, APickedSampleIsCheckedBeforeTheAgentGetsIt) {
  color_.begin();
  auto refused = color_.wait();
  EXPECT_THROW(call("colorPicker.globalSamplePicked", {{"sample", {{"id", "s1"}, {"argb", "red"}}}}), ColorSampleFormatError);
  EXPECT_NE(failureOf(std::move(refused)).find("argb"), std::string::npos) << "the agent hears why at once";

  color_.begin();
  auto picked = color_.wait();
  const Json sample = {{"id", "s2"}, {"argb", 0xFF112233}, {"screenX", 10}, {"screenY", 20}, {"pixelX", 10}, {"pixelY", 20},
                       {"createdAt", "2026-01-02T03:04:05.000Z"}};
  call("colorPicker.globalSamplePicked", {{"sample", sample}});
  const Json result = common::waitForTask(std::move(picked)).answer;
  EXPECT_EQ(result["ok"], true);
  EXPECT_EQ(result["argb"], 0xFF112233);
  EXPECT_EQ(result["id"], "s2");
}

// A start-up whose first frame never comes: the main window hears the stage, nothing of a ready
// window, and the window hides and lets itself be closed before it goes.
TEST(ToolGroupWindowStartupTest, AFirstFrameThatNeverComesReportsTheStageAndTheWindowGoes) {
  platform::EngineProject project;
  platform::MultiWindowHost host(project);
  platform::Engine engine(project);
  platform::MultiWindow* windows = host.attach(engine);
  QWidget window;
  platform::WindowManager windowManager(&window);
  ToolWindowAppearanceController appearance;
  SecondaryThemeUpdates theme;
  ToolSessions sessions;
  std::vector<QString> sent;
  Json failure;
  ToolGroupWindowPageDependencies d;
  d.windows = windows;
  d.windowManager = &windowManager;
  d.invokeMain = [&](Kind, MessageName name, Json payload) -> QCoro::Task<Json> {
    const QString method = name.toQString();
    sent.push_back(method);
    if (method == QLatin1String("toolWindow.groupInitFailed")) failure = payload;
    co_return Json();
  };
  d.afterNextFrame = [](std::function<void()>) {};  // no frame is ever rendered
  d.appearance = &appearance;
  d.theme = &theme;
  d.sessions = &sessions;
  d.frameWait = std::chrono::milliseconds(50);
  d.destroyPauses = {std::chrono::milliseconds(0), std::chrono::milliseconds(1), std::chrono::milliseconds(1)};
  const ToolWindowGroup group = ToolWindowGroup::single("group-f", ToolTabRef::primary(Kind::ocr), QRectF(0, 0, 700, 500), "DP-1", false);
  auto* page = new ToolGroupWindowPage({"main", group, Json::object()}, std::move(d), &window);
  common::waitForTask(page->initializeWindowLifecycle());
  EXPECT_EQ(sent, std::vector<QString>{"toolWindow.groupInitFailed"}) << "no ready report";
  EXPECT_EQ(failure, (Json{{"groupId", "group-f"}, {"stage", "firstFrame"}, {"errorCode", "TOOL_WINDOW_INITIALIZATION_FAILED"}}));
  EXPECT_EQ(page->phase(), ToolWindowPhase::failed);
  EXPECT_FALSE(windowManager.isVisible());
  EXPECT_FALSE(windowManager.isPreventClose());
}

}  // namespace
}  // namespace app
