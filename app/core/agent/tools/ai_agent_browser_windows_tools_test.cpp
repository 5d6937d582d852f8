#include "app/core/agent/tools/ai_agent_browser_tools.h"
#include "app/core/agent/tools/ai_agent_windows_tools.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/core/agent/browser/agent_browser_codec.h"
#include "common/wait_for_task.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;

// Records the calls; answers with canned maps.
class FakeBrowser final : public AiAgentBrowserService {
 public:
  QCoro::Task<AiAgentBrowserNavigation> navigate(QString url) override {
    calls.push_back({{"navigate", url.toStdString()}});
    if (!url.trimmed().startsWith("http")) throw AiAgentBrowserFailure(QStringLiteral("只允许打开 http 或 https 网址"));
    AiAgentBrowserNavigation navigation;
    navigation.frameId = QStringLiteral("f");
    navigation.navigationWarning = QStringLiteral("net::ERR_ABORTED");
    co_return navigation;
  }
  QCoro::Task<AiAgentBrowserPageState> inspect() override { co_return AiAgentBrowserPageState{QStringLiteral("about:blank")}; }
  QCoro::Task<AiAgentBrowserElementAction> click(AiAgentBrowserTarget target) override {
    calls.push_back({{"click", encodeBrowserTarget(target)}});
    co_return AiAgentBrowserElementAction{false, {}};
  }
  QCoro::Task<AiAgentBrowserElementAction> type(AiAgentBrowserTarget target, QString text) override {
    calls.push_back({{"type", encodeBrowserTarget(target)}, {"text", text.toStdString()}});
    co_return AiAgentBrowserElementAction{true, QStringLiteral("type")};
  }
  QCoro::Task<AiAgentBrowserScrollPosition> scroll(double delta) override {
    calls.push_back({{"scroll", delta}});
    co_return AiAgentBrowserScrollPosition{0, delta, 0, 0};
  }
  QCoro::Task<AiAgentBrowserCapture> capture(int width, int height, bool fullPage) override {
    calls.push_back({{"capture", Json::array({width, height, fullPage})}});
    co_return AiAgentBrowserCapture{QStringLiteral("/tmp/x/page.png"), width, height, fullPage};
  }
  QCoro::Task<void> dispose() override { co_return; }

  Json calls = Json::array();
};

class FakeComputer final : public AiAgentComputerService {
 public:
  QCoro::Task<AiAgentLaunchOutcome> launch(QString application, QStringList arguments, std::optional<QString> folder,
                                           bool allowShells) override {
    calls.push_back({{"launch", application.toStdString()}, {"arguments", arguments.size()},
                     {"folder", folder ? Json(folder->toStdString()) : Json()}, {"allowShells", allowShells}});
    if (application == "missing") throw std::runtime_error("无法启动程序：missing");
    co_return AiAgentLaunchOutcome{application, arguments, folder, 1, std::nullopt};
  }
  QCoro::Task<std::vector<AiAgentDesktopWindow>> listWindows() override {
    co_return std::vector<AiAgentDesktopWindow>{{7, QStringLiteral("A"), 0, 0, 0, 0, 0}};
  }
  QCoro::Task<AiAgentFocusOutcome> focus(std::optional<std::int64_t> handle, std::optional<QString> title,
                                         bool exact) override {
    calls.push_back({{"focus", handle ? Json(*handle) : Json()}, {"title", title ? Json(title->toStdString()) : Json()},
                     {"exact", exact}});
    throw AiAgentComputerRefusal(QStringLiteral("windowNotFound"), QStringLiteral("没有找到匹配的可见窗口"));
    co_return {};
  }
  QCoro::Task<AiAgentClickOutcome> click(QString button, int x, int y) override {
    calls.push_back({{"click", button.toStdString()}, {"x", x}, {"y", y}});
    co_return AiAgentClickOutcome{x, y, button};
  }
  QCoro::Task<AiAgentDragOutcome> drag(int sx, int sy, int ex, int ey, int durationMs) override {
    calls.push_back({{"drag", Json::array({sx, sy, ex, ey})}, {"durationMs", durationMs}});
    co_return AiAgentDragOutcome{sx, sy, ex, ey, durationMs};
  }
  QCoro::Task<AiAgentTypeOutcome> type(QString text) override {
    calls.push_back({{"type", text.toStdString()}});
    co_return AiAgentTypeOutcome{text.size()};
  }
  QCoro::Task<AiAgentHotkeyOutcome> hotkey(QStringList keys) override {
    calls.push_back({{"hotkey", keys.size()}});
    throw AiAgentComputerRefusal(QStringLiteral("invalidKeys"), QStringLiteral("keys 必须包含 1 到 6 个按键"));
    co_return {};
  }

  Json calls = Json::array();
};

class BrowserAndWindowsToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AiAgentCapabilityPreferences switches(Prefs([this] { return &store; }));
    waitForTask(switches.setEnabled(AiAgentCapability::browser, true));
    waitForTask(switches.setEnabled(AiAgentCapability::windows, true));
    AiAgentBrowserTools(browser).registerOn(registry);
    AiAgentWindowsTools(computer, switches).registerOn(registry);
  }
  void setShell(bool on) {
    waitForTask(AiAgentCapabilityPreferences(Prefs([this] { return &store; })).setEnabled(AiAgentCapability::shell, on));
  }
  AiAgentToolResult run(const char* tool, Json arguments) {
    AiAgentToolExecutionContext context;
    context.permissionMode = AiAgentPermissionMode::full;
    return waitForTask(registry.execute(AiAgentToolCall{"c1", tool, std::move(arguments)}, context));
  }

  QTemporaryDir dir;
  platform::PreferenceStore store{dir.filePath("preferences.json")};
  AiAgentToolRegistry registry{AiAgentCapabilityPreferences(Prefs([this] { return &store; }))};
  std::shared_ptr<FakeBrowser> browser = std::make_shared<FakeBrowser>();
  std::shared_ptr<FakeComputer> computer = std::make_shared<FakeComputer>();
};

TEST_F(BrowserAndWindowsToolsTest, BrowserToolsReadTheirArgumentsAndWrapEveryFailure) {
  const auto opened = run("browser.open", {{"url", " https://example.com/a "}});
  EXPECT_TRUE(opened.ok);
  EXPECT_EQ(opened.data, (Json{{"url", " https://example.com/a "}, {"visible", true}}));
  EXPECT_EQ(run("browser.navigate", {{"url", "https://example.com"}}).data->value("navigationWarning", ""),
            "net::ERR_ABORTED");

  const auto refused = run("browser.open", {{"url", "ftp://x"}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.code, "browserUnavailable");
  EXPECT_EQ(refused.error, "只允许打开 http 或 https 网址");

  const auto click = run("browser.click", {{"target", "#go"}});
  EXPECT_TRUE(click.ok);
  EXPECT_EQ(click.data, (Json{{"ok", false}, {"error", "找不到网页元素"}}));
  EXPECT_EQ(browser->calls.back(), (Json{{"click", Json::object()}}));

  run("browser.type", {{"target", {{"agentId", "tolvane-agent-1"}}}});
  EXPECT_EQ(browser->calls.back()["text"], "");

  EXPECT_EQ(run("browser.scroll", {{"delta", "300"}}).code, "browserUnavailable");
  EXPECT_TRUE(run("browser.scroll", Json::object()).ok);
  EXPECT_EQ(browser->calls.back(), (Json{{"scroll", 0.0}}));

  const auto shot = run("browser.capture", {{"width", 1920.9}, {"height", 1080}, {"fullPage", "true"}});
  ASSERT_TRUE(shot.ok);
  EXPECT_EQ(browser->calls.back(), (Json{{"capture", Json::array({1920, 1080, false})}}));
  ASSERT_EQ(shot.attachments.size(), 1u);
  EXPECT_EQ(shot.attachments[0].kind, ToolInputKind::screenshot);
  EXPECT_EQ(shot.attachments[0].revision, 1);
  EXPECT_EQ(shot.attachments[0].width, 1920);
  EXPECT_EQ(shot.attachments[0].height, 1080);
  EXPECT_TRUE(shot.attachments[0].path.endsWith("page.png"));
  EXPECT_TRUE(shot.attachments[0].assetId.startsWith("agent-browser-capture-"));
  run("browser.capture", {{"width", 0}, {"height", 50000}});
  EXPECT_EQ(browser->calls.back(), (Json{{"capture", Json::array({1, 10000, false})}}));
  EXPECT_EQ(run("browser.capture", {{"width", "wide"}, {"height", 10}}).code, "browserUnavailable");
}

TEST_F(BrowserAndWindowsToolsTest, WindowsToolsCheckArgumentsBeforeTheService) {
  const struct {
    const char* tool;
    Json arguments;
    const char* message;
  } invalid[] = {
      {"windows.launch", Json::object(), "application 不能为空"},
      {"windows.launch", {{"application", "touch"}, {"arguments", Json::array({"a", 1})}}, "arguments 必须是字符串数组"},
      {"windows.focus", Json::object(), "handle 或 title 至少提供一个"},
      {"windows.click", {{"x", 1}}, "x 和 y 必须是整数"},
      {"windows.drag", {{"startX", 1}, {"startY", 1}, {"endX", 2}}, "拖拽起点和终点坐标必须是整数"},
      {"windows.type", {{"text", " \n "}}, "text 不能为空"},
      {"windows.hotkey", {{"keys", "ctrl"}}, "keys 必须是字符串数组"},
  };
  for (const auto& row : invalid) {
    const auto result = run(row.tool, row.arguments);
    EXPECT_EQ(result.code, "invalidArguments") << row.tool;
    EXPECT_EQ(result.error, row.message) << row.tool;
  }
  EXPECT_TRUE(computer->calls.empty());

  run("windows.type", {{"text", "  word\n"}});
  EXPECT_EQ(computer->calls.back(), (Json{{"type", "word"}}));
  run("windows.click", {{"x", "100"}, {"y", 200.7}});
  EXPECT_EQ(computer->calls.back(), (Json{{"click", "left"}, {"x", 100}, {"y", 200}}));
  const auto drag = run("windows.drag", {{"startX", 1}, {"startY", 2}, {"endX", 3}, {"endY", 4}});
  EXPECT_TRUE(drag.ok);
  EXPECT_EQ(drag.durationMs, 0);
  EXPECT_EQ(drag.data, (Json{{"ok", true}, {"code", nullptr}, {"error", nullptr}, {"startX", 1}, {"startY", 2}, {"endX", 3},
                             {"endY", 4}, {"durationMs", 240}}));
  EXPECT_EQ(computer->calls.back()["durationMs"], 240);

  const auto focus = run("windows.focus", {{"title", "Notes"}});
  EXPECT_FALSE(focus.ok);
  EXPECT_EQ(focus.code, "windowNotFound");
  EXPECT_EQ(focus.data->value("code", ""), "windowNotFound");
  EXPECT_EQ(computer->calls.back(), (Json{{"focus", nullptr}, {"title", "Notes"}, {"exact", false}}));

  EXPECT_EQ(run("windows.hotkey", {{"keys", Json::array()}}).code, "invalidKeys");
  const auto listed = run("windows.list", Json::object());
  EXPECT_TRUE(listed.ok);
  EXPECT_EQ(listed.data, (Json{{"windows", Json::array({Json{{"handle", 7}, {"title", "A"}, {"processId", 0}, {"left", 0},
                                                              {"top", 0}, {"width", 0}, {"height", 0}}})}}));

  const auto failed = run("windows.launch", {{"application", "missing"}});
  EXPECT_EQ(failed.code, "windowsServiceFailed");
  EXPECT_EQ(failed.error, "无法启动程序：missing");
}

TEST_F(BrowserAndWindowsToolsTest, LaunchFollowsTheShellSwitch) {
  run("windows.launch", {{"application", "sh"}, {"workingDirectory", " "}});
  EXPECT_EQ(computer->calls.back()["allowShells"], false);
  EXPECT_TRUE(computer->calls.back()["folder"].is_null());
  setShell(true);
  run("windows.launch", {{"application", "sh"}});
  EXPECT_EQ(computer->calls.back()["allowShells"], true);
}

}  // namespace
}  // namespace app
