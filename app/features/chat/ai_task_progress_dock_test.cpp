#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "app/core/chat/session/ai_chat_controller_test_support.h"
#include "app/core/chat/session/ai_task_step_label.h"
#include "app/features/chat/ai_chat_window_page.h"
#include "app/features/chat/ai_conversation_pane.h"
#include "app/features/chat/ai_task_progress_dock.h"
#include "app/features/chat/ai_workspace_frame.h"
#include "common/async_event.h"
#include "tests/support/http/loopback_http_server.h"

// The task progress dock alone, and on the chat page over the real controller while the agent
// runs tools that a loopback provider asks for.
namespace app {
using tolvane::test::HttpReply;
using tolvane::test::LoopbackHttpServer;
namespace {

using common::Json;

AiTaskStep step(const QString& id, AiTaskStepStatus status, std::optional<QString> detail = std::nullopt) {
  return {id, QStringLiteral("步骤 ") + id, status, std::move(detail)};
}

AiTaskProgressDockView viewOf(std::vector<AiTaskStep> steps, bool sending = false, bool cancelled = false) {
  AiTaskProgressDockView view;
  view.progress.steps = std::move(steps);
  view.progress.cancelled = cancelled;
  view.sending = sending;
  return view;
}

void settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

TEST(AiTaskProgressDockTest, PercentAndFooterFollowTheView) {
  using S = AiTaskStepStatus;
  struct Case {
    const char* name;
    AiTaskProgressDockView view;
    QString percent;
    QStringList footer;  // button texts; empty: no footer
  };
  AiTaskProgressDockView paused = viewOf({step("a", S::complete), step("b", S::active)}, true);
  paused.paused = true;
  const std::vector<Case> cases{
      {"one of three", viewOf({step("a", S::complete), step("b", S::active), step("c", S::pending)}, true), "33%",
       {"暂停", "停止"}},
      {"two of three", viewOf({step("a", S::complete), step("b", S::complete), step("c", S::pending)}), "67%",
       {"暂停", "停止"}},
      {"none done", viewOf({step("a", S::pending), step("b", S::pending), step("c", S::pending)}), "0%", {"暂停", "停止"}},
      {"all ended, idle", viewOf({step("a", S::complete), step("b", S::failed)}), "50%", {}},
      {"all ended, still sending", viewOf({step("a", S::complete)}, true), "100%", {"暂停", "停止"}},
      {"cancelled while sending", viewOf({step("a", S::active)}, true, true), "0%", {"已停止"}},
      {"paused", paused, "50%", {"继续", "停止"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AiTaskProgressDock dock({});
    dock.setView(c.view);
    ASSERT_NE(dock.percentLabel(), nullptr);
    EXPECT_EQ(dock.percentLabel()->text(), c.percent);
    QStringList footer;
    for (QToolButton* button : {dock.pauseButton(), dock.stopButton()})
      if (button) footer << button->text();
    EXPECT_EQ(footer, c.footer);
    if (c.view.progress.cancelled) {
      EXPECT_FALSE(dock.stopButton()->isEnabled());
    } else if (dock.stopButton()) {
      EXPECT_TRUE(dock.stopButton()->isEnabled() && dock.pauseButton()->isEnabled());
    }
    const auto* bar = dock.findChild<AiTaskProgressBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_DOUBLE_EQ(bar->fraction(), c.view.progress.fraction());
  }
}

TEST(AiTaskProgressDockTest, TheFormsTogglesAndButtonsCallTheirActions) {
  QStringList calls;
  AiTaskProgressDockActions actions;
  actions.onToggle = [&] { calls << "toggle"; };
  actions.onPause = [&] { calls << "pause"; };
  actions.onResume = [&] { calls << "resume"; };
  actions.onStop = [&] { calls << "stop"; };
  AiTaskProgressDock dock(actions);
  AiTaskProgressDockView view =
      viewOf({step("a", AiTaskStepStatus::complete, QStringLiteral("1 KB")), step("b", AiTaskStepStatus::pending)}, true);
  dock.setView(view);
  EXPECT_EQ(dock.toggleButton()->toolTip(), "折叠执行详情");
  EXPECT_EQ(dock.stepLabels(), (QStringList{"步骤 a", "步骤 b"}));
  const auto rows = dock.findChildren<AiTaskStepRow*>();
  ASSERT_EQ(rows.size(), 2);
  ASSERT_NE(rows[0]->detail(), nullptr);
  EXPECT_EQ(rows[0]->detail()->text(), "1 KB");
  EXPECT_EQ(rows[1]->detail(), nullptr);
  dock.pauseButton()->click();
  dock.stopButton()->click();
  dock.toggleButton()->click();
  view.paused = true;
  dock.setView(view);
  dock.pauseButton()->click();
  EXPECT_EQ(calls, (QStringList{"pause", "stop", "toggle", "resume"}));

  view.collapsed = true;
  dock.setView(view);
  EXPECT_EQ(dock.toggleButton()->toolTip(), "展开执行详情");
  EXPECT_EQ(dock.percentLabel(), nullptr) << "collapsed: only the bar and the toggle";
  EXPECT_EQ(dock.pauseButton(), nullptr);
  EXPECT_TRUE(dock.stepLabels().isEmpty());
  EXPECT_EQ(dock.card()->objectName(), "ai-task-progress-card");
}

TEST(AiTaskProgressDockTest, TheLayeredDockNarrowsWithTheContentArea) {
  struct Case {
    int contentWidth;
    bool collapsed;
    int width;
  };
  for (const Case& c : {Case{600, false, 286}, Case{309, false, 285}, Case{600, true, 180}, Case{203, true, 179},
                        Case{23, true, 0}, Case{10, false, 0}}) {
    const QRect box = AiConversationPane::taskDockGeometry(QSize(c.contentWidth, 400), c.collapsed, 40);
    EXPECT_EQ(box.width(), c.width) << c.contentWidth << (c.collapsed ? " collapsed" : " expanded");
    EXPECT_EQ(box.top(), 12);
    EXPECT_EQ(box.right() + 1, c.contentWidth - 12);
    EXPECT_EQ(box.height(), c.collapsed ? 40 : 376);
  }
}

// A tool that runs until the test lets it end, or the task is stopped.
class GatedTool final : public AiAgentToolExecutor {
 public:
  QCoro::Task<AiAgentToolResult> execute(AiAgentToolCall call, const AiAgentToolExecutionContext& context) override {
    common::AsyncEvent gate;
    gates.push_back(gate);
    common::CancelToken cancellation = context.cancellation;  // copies share the token
    const int stopping = cancellation.onCancel([gate](const QString&) { gate.set(); });
    co_await gate.wait();
    cancellation.removeCallback(stopping);
    co_return AiAgentToolResult{call.id, call.name, true, Json{{"text", "内容"}}};
  }
  std::vector<common::AsyncEvent> gates;
};

QByteArray toolCalls(const std::vector<std::pair<std::string, std::string>>& calls) {
  Json list = Json::array();
  for (const auto& [id, name] : calls)
    list.push_back({{"id", id},
                    {"type", "function"},
                    {"function", {{"name", aiAgentToolWireName(QString::fromStdString(name)).toStdString()}, {"arguments", "{}"}}}});
  return QByteArray::fromStdString(
      Json{{"choices", Json::array({{{"message", {{"role", "assistant"}, {"content", ""}, {"tool_calls", list}}}}})}}.dump());
}

QByteArray answer(const std::string& text) {
  return QByteArray::fromStdString(
      Json{{"choices", Json::array({{{"message", {{"role", "assistant"}, {"content", text}}}}})}}.dump());
}

class AiTaskDockPageTest : public ::testing::Test, public testing::ChatFixture {
 protected:
  void SetUp() override {
    tool = std::make_shared<GatedTool>();
    registry.registerTool({"file.read", "读取", Json{{"type", "object"}}, AiAgentToolRisk::readOnly}, tool);
    registry.registerTool({"history.search", "搜索历史", Json{{"type", "object"}}, AiAgentToolRisk::readOnly}, tool);
    catalog.catalog.providers = {testing::chatProvider("local", server.baseUrl(), {testing::chatModel("tiny")})};
    catalog.catalog.activeProviderId = "local";
    start();
    controller->setPermissionMode(PermissionMode::always);
    AiChatWindowPageDependencies d;
    d.controller = controller.get();
    page = new AiChatWindowPage(std::move(d), &window);
    window.resize(900, 640);
    page->resize(900, 640);
    window.show();
    settle();
  }
  void TearDown() override {
    for (const common::AsyncEvent& gate : tool->gates) gate.set();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !controller->state().sending; }, 5'000));
    common::waitForTask(controller->flushPreferences());
  }
  // Sends a work task whose first answer asks for two tools, and waits for the first to run.
  void startTask() {
    controller->setMode(AiChatMode::work);
    server.enqueue(HttpReply::json(200, toolCalls({{"c1", "file.read"}, {"c2", "history.search"}})));
    server.enqueue(HttpReply::json(200, answer("完成")));
    type(QStringLiteral("读文件再搜索"));
    sending = std::make_unique<QCoro::Task<void>>(controller->send());
    ASSERT_TRUE(QTest::qWaitFor([this] { return tool->gates.size() == 1; }, 10'000));
    settle();
  }
  AiTaskProgressDock* sideDock() const { return page->workspace()->sideTaskDock(); }
  AiTaskProgressDock* layeredDock() const { return page->workspace()->pane()->taskDock(); }
  bool waitFor(std::function<bool()> condition) {
    const bool met = QTest::qWaitFor([&] {
      QCoreApplication::processEvents();
      return condition();
    }, 10'000);
    settle();
    return met;
  }

  LoopbackHttpServer server;
  std::shared_ptr<GatedTool> tool;
  QWidget window;
  AiChatWindowPage* page = nullptr;
  std::unique_ptr<QCoro::Task<void>> sending;
};

TEST_F(AiTaskDockPageTest, StepsAppearAndTheDockFollowsPauseResumeAndTheEnd) {
  // Question mode shows no dock, whatever the progress holds.
  AiTaskProgress leftOver;
  leftOver.steps = {step("x", AiTaskStepStatus::complete)};
  controller->replaceState(controller->state().copyWith({.taskProgress = leftOver}));
  settle();
  EXPECT_EQ(sideDock(), nullptr);
  EXPECT_EQ(layeredDock(), nullptr);

  startTask();
  AiTaskProgressDock* dock = sideDock();
  ASSERT_NE(dock, nullptr) << "wide and expanded: the side column";
  EXPECT_EQ(layeredDock(), nullptr);
  EXPECT_EQ(dock->width(), AiWorkspaceFrame::kTaskColumnWidth);
  EXPECT_EQ(dock->geometry().right(), page->workspace()->width() - 1);
  EXPECT_EQ(dock->stepLabels(), (QStringList{aiTaskStepLabel("file.read"), aiTaskStepLabel("history.search")}));
  EXPECT_EQ(dock->percentLabel()->text(), "0%");
  EXPECT_EQ(dock->pauseButton()->text(), "暂停");

  QTest::mouseClick(dock->pauseButton(), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return sideDock()->pauseButton()->text() == "继续"; }));
  EXPECT_EQ(controller->state().taskRunStatus, AiTaskRunStatus::paused);
  QTest::mouseClick(sideDock()->pauseButton(), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return sideDock()->pauseButton()->text() == "暂停"; }));
  EXPECT_EQ(controller->state().taskRunStatus, AiTaskRunStatus::running);

  // Collapsing moves the dock over the messages; expanding brings it back.
  QTest::mouseClick(sideDock()->toggleButton(), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return layeredDock() != nullptr; }));
  EXPECT_EQ(sideDock(), nullptr);
  EXPECT_EQ(layeredDock()->objectName(), "ai-task-content-overlay");
  EXPECT_EQ(layeredDock()->width(), 180);
  EXPECT_GE(layeredDock()->height(), 30) << "as high as its bar and toggle";
  EXPECT_LT(layeredDock()->height(), 60);
  EXPECT_EQ(layeredDock()->toggleButton()->toolTip(), "展开执行详情");
  QTest::mouseClick(layeredDock()->toggleButton(), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return sideDock() != nullptr; }));
  EXPECT_EQ(layeredDock(), nullptr);

  tool->gates[0].set();
  ASSERT_TRUE(waitFor([&] { return tool->gates.size() == 2; }));
  EXPECT_EQ(sideDock()->percentLabel()->text(), "50%");

  // Narrow: the expanded dock lies over the messages.
  window.resize(620, 640);
  page->resize(620, 640);
  ASSERT_TRUE(waitFor([&] { return layeredDock() != nullptr; }));
  EXPECT_EQ(sideDock(), nullptr);
  EXPECT_EQ(layeredDock()->width(), 286);
  EXPECT_EQ(layeredDock()->height(), page->workspace()->pane()->contentArea()->height() - 24);

  tool->gates[1].set();
  ASSERT_TRUE(waitFor([&] { return !controller->state().sending; }));
  EXPECT_EQ(controller->state().activeConversation().messages.back().content, "完成");
  ASSERT_NE(layeredDock(), nullptr) << "the last task stays in view";
  EXPECT_EQ(layeredDock()->percentLabel()->text(), "100%");
  EXPECT_EQ(layeredDock()->stopButton(), nullptr) << "nothing left to run: no footer";
}

TEST_F(AiTaskDockPageTest, StopMarksTheTaskStopped) {
  startTask();
  ASSERT_NE(sideDock(), nullptr);
  QTest::mouseClick(sideDock()->stopButton(), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return !controller->state().sending; }));
  ASSERT_NE(sideDock(), nullptr);
  EXPECT_EQ(sideDock()->stopButton()->text(), "已停止");
  EXPECT_FALSE(sideDock()->stopButton()->isEnabled());
  EXPECT_EQ(sideDock()->pauseButton(), nullptr);
  EXPECT_EQ(controller->state().activeConversation().messages.back().status, ChatMessageStatus::cancelled);
  EXPECT_EQ(tool->gates.size(), 1u) << "the second tool never ran";
}

}  // namespace
}  // namespace app
