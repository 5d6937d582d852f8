// The chat page as a tab of a real tool-group window page: a tool of the agent brings another tab
// to the front (as OCR does), so the chat's page and its approval host go; the next approval
// still reaches the user once the chat is in front again, and is not refused in the meantime.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "app/core/chat/session/ai_chat_controller_test_support.h"
#include "app/core/foundation/theme/theme_messages.h"
#include "app/features/chat/ai_agent_approval_host.h"
#include "app/features/chat/ai_chat_window_page.h"
#include "app/shared/widgets/app_confirm_dialog.h"
#include "app/shared/widgets/app_modal_route.h"
#include "app/shared/widgets/text_block.h"
#include "app/shared/widgets/theme_primary_button.h"
#include "app/tool_group_window_page/tool_group_window_page.h"
#include "platform/plugins/window_manager/window_manager.h"
#include "tests/support/http/loopback_http_server.h"

namespace app {
namespace {

using common::Json;
using tolvane::test::HttpReply;
using tolvane::test::LoopbackHttpServer;
using Kind = DesktopWindowKind;

QByteArray toolCallReply(const std::string& id, const std::string& name) {
  const Json call = {{"id", id}, {"type", "function"}, {"function", {{"name", name}, {"arguments", "{}"}}}};
  return QByteArray::fromStdString(
      Json{{"choices", Json::array({{{"message", {{"role", "assistant"}, {"content", ""}, {"tool_calls", {call}}}}}})}}.dump());
}

QByteArray answer(const std::string& text) {
  return QByteArray::fromStdString(
      Json{{"choices", Json::array({{{"message", {{"role", "assistant"}, {"content", text}}}}})}}.dump());
}

// A tool that needs consent and runs `run`.
class RunningTool : public AiAgentToolExecutor {
 public:
  explicit RunningTool(std::function<void()> run) : run_(std::move(run)) {}
  QCoro::Task<AiAgentToolResult> execute(AiAgentToolCall call, const AiAgentToolExecutionContext&) override {
    run_();
    AiAgentToolResult result{call.id, call.name, true, Json{{"ran", call.name.toStdString()}}};
    co_return result;
  }

 private:
  std::function<void()> run_;
};

AiAgentToolDefinition consentTool(const QString& name) {
  AiAgentToolDefinition definition;
  definition.name = name;
  definition.description = name;
  definition.parameters = Json{{"type", "object"}, {"properties", Json::object()}};
  definition.risk = AiAgentToolRisk::localWrite;
  definition.capability = AiAgentCapability::files;
  return definition;
}

class AiChatGroupTabApprovalTest : public ::testing::Test, public testing::ChatFixture {
 protected:
  void SetUp() override {
    catalog.catalog.providers = {testing::chatProvider("local", server.baseUrl(), {testing::chatModel("tiny")})};
    catalog.catalog.activeProviderId = "local";
    registry.registerTool(consentTool("tab.front"), std::make_shared<RunningTool>([this] {
      QMetaObject::invokeMethod(page_, [this] { common::waitForTask(page_->activate("ocr:default")); }, Qt::QueuedConnection);
    }));
    registry.registerTool(consentTool("note.write"), std::make_shared<RunningTool>([this] { ++notes; }));
    start();
    controller->setMode(AiChatMode::work);
    controller->setPermissionMode(PermissionMode::ask);

    window_ = std::make_unique<QWidget>();
    window_->resize(1180, 760);
    windowManager_ = std::make_unique<platform::WindowManager>(window_.get());
    const ToolWindowGroup group =
        ToolWindowGroup::single("group-1", ToolTabRef::primary(Kind::aiChat), QRectF(0, 0, 1180, 760), "DP-1", false)
            .appendTab(ToolTabRef::primary(Kind::ocr));
    ToolGroupWindowPageDependencies d;
    d.windowManager = windowManager_.get();
    d.displays = [] { return QList<platform::Display>{{"DP-1", QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), 1.0, true}}; };
    d.primaryDisplay = [] { return platform::Display{"DP-1", QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), 1.0, true}; };
    d.invokeMain = [](Kind, MessageName, Json) -> QCoro::Task<Json> { co_return Json(); };
    d.afterNextFrame = [](std::function<void()> done) { QMetaObject::invokeMethod(qApp, std::move(done), Qt::QueuedConnection); };
    d.appearance = &appearance_;
    d.theme = &theme_;
    d.sessions = &sessions_;
    d.tabPages[Kind::aiChat] = [this](const ToolTabRef&, QWidget* parent) -> QWidget* {
      AiChatWindowPageDependencies chat;
      chat.controller = controller.get();
      chat.approvals = &broker;
      return new AiChatWindowPage(std::move(chat), parent);
    };
    page_ = new ToolGroupWindowPage({"main", group, Json::object()}, std::move(d), window_.get());
    page_->resize(1180, 760);
    window_->show();
    common::waitForTask(page_->activate("aiChat:default"));  // the tab appended last is in front
    QApplication::processEvents();
    ASSERT_NE(chatPage(), nullptr);
  }
  void TearDown() override { controller->stop(); }

  AiChatWindowPage* chatPage() const { return page_->findChild<AiChatWindowPage*>(); }
  // The approval dialog open on the window, once there is one.
  AppConfirmDialog* waitForDialog() {
    AppConfirmDialog* dialog = nullptr;
    QTest::qWaitFor([&] {
      const QList<AppModalRoute*> routes = AppModalRoute::openRoutes(window_.get());
      dialog = routes.isEmpty() ? nullptr : qobject_cast<AppConfirmDialog*>(routes.back()->content());
      return dialog != nullptr;
    }, 10'000);
    return dialog;
  }
  static void allow(AppConfirmDialog* dialog) {
    QTest::mouseClick(dialog->confirmButton()->findChild<ThemePrimaryButton*>(), Qt::LeftButton);
  }

  LoopbackHttpServer server;
  std::unique_ptr<QWidget> window_;
  std::unique_ptr<platform::WindowManager> windowManager_;
  ToolWindowAppearanceController appearance_;
  SecondaryThemeUpdates theme_;
  ToolSessions sessions_;
  ToolGroupWindowPage* page_ = nullptr;
  int notes = 0;
};

TEST_F(AiChatGroupTabApprovalTest, AToolThatBringsAnotherTabToTheFrontLeavesTheNextApprovalAsked) {
  server.enqueue(HttpReply::json(200, toolCallReply("call-1", "tab_front")));
  server.enqueue(HttpReply::json(200, toolCallReply("call-2", "note_write")));
  server.enqueue(HttpReply::json(200, answer("完成")));
  type(QStringLiteral("识别后翻译"));
  auto sending = controller->send();

  AppConfirmDialog* first = waitForDialog();
  ASSERT_NE(first, nullptr);
  allow(first);
  // The first tool brought the OCR tab to the front: the chat's page is gone with its host.
  ASSERT_TRUE(QTest::qWaitFor([this] { return chatPage() == nullptr && server.requests().size() == 2; }, 10'000));
  ASSERT_TRUE(QTest::qWaitFor([this] { return broker.unheardCount() == 1; }, 10'000)) << "the second approval waits";
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  EXPECT_TRUE(controller->state().sending) << "nothing refused it meanwhile";
  EXPECT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(notes, 0);

  // Back on the chat tab: its new host asks.
  common::waitForTask(page_->activate("aiChat:default"));
  AppConfirmDialog* second = waitForDialog();
  ASSERT_NE(second, nullptr);
  const QList<TextBlock*> texts = second->findChildren<TextBlock*>();
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const TextBlock* text) { return text->text().contains("note.write"); }))
      << "the second tool's own question";
  allow(second);
  ASSERT_TRUE(QTest::qWaitFor([this] { return !controller->state().sending; }, 10'000));
  ASSERT_EQ(server.requests().size(), 3u);
  EXPECT_EQ(notes, 1);
  const QByteArray toolResult = server.requests()[2].body;
  EXPECT_FALSE(toolResult.contains("permissionDenied")) << toolResult.right(600).toStdString();
  EXPECT_TRUE(toolResult.contains("note.write")) << toolResult.right(600).toStdString();
  EXPECT_EQ(active().messages.back().content, QStringLiteral("完成"));
}

}  // namespace
}  // namespace app
