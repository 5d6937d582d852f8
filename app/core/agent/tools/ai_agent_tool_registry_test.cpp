#include "app/core/agent/tools/ai_agent_tool_registry.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimer>

#include <stdexcept>

#include "app/core/agent/tools/ai_agent_tool_set.h"
#include "common/async_event.h"
#include "common/wait_for_task.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;

// An executor whose behaviour each test chooses.
class ScriptedExecutor final : public AiAgentToolExecutor {
 public:
  enum class Mode { succeed, throwAtOnce, throwLater, waitForRelease };
  explicit ScriptedExecutor(Mode mode) : mode_(mode) {}

  QCoro::Task<AiAgentToolResult> execute(AiAgentToolCall call, const AiAgentToolExecutionContext&) override {
    ++runs;
    if (mode_ == Mode::throwAtOnce) throw std::runtime_error("boom at once");
    if (mode_ == Mode::waitForRelease || mode_ == Mode::throwLater) co_await release.wait();
    if (mode_ == Mode::throwLater) throw std::runtime_error("boom later");
    AiAgentToolResult result;
    result.callId = call.id;
    result.toolName = call.name;
    result.ok = true;
    result.data = Json::object({{"ran", true}});
    finished = true;
    co_return result;
  }

  int runs = 0;
  bool finished = false;
  common::AsyncEvent release;

 private:
  Mode mode_;
};

class RegistryTest : public ::testing::Test {
 protected:
  AiAgentCapabilityPreferences capabilities() { return AiAgentCapabilityPreferences(Prefs([this] { return &store; })); }

  std::shared_ptr<ScriptedExecutor> add(const QString& name, AiAgentToolRisk risk,
                                        ScriptedExecutor::Mode mode = ScriptedExecutor::Mode::succeed,
                                        AiAgentCapability capability = AiAgentCapability::files) {
    auto executor = std::make_shared<ScriptedExecutor>(mode);
    registry.registerTool({name, "test", Json::object({{"type", "object"}}), risk, capability}, executor);
    return executor;
  }

  AiAgentToolExecutionContext context(AiAgentPermissionMode mode, bool answer = true) {
    AiAgentToolExecutionContext c;
    c.permissionMode = mode;
    c.approve = [this, answer](const AiAgentToolCall&, const AiAgentToolDefinition&) -> QCoro::Task<bool> {
      ++approvals;
      co_return answer;
    };
    return c;
  }

  AiAgentToolResult run(const QString& name, AiAgentToolExecutionContext c) {
    return waitForTask(registry.execute(AiAgentToolCall{"call-1", name, Json::object()}, std::move(c)));
  }

  QTemporaryDir dir;
  platform::PreferenceStore store{dir.filePath("preferences.json")};
  AiAgentToolRegistry registry{capabilities()};
  int approvals = 0;
};

TEST_F(RegistryTest, PermissionModeAndRiskDecideWhoIsAsked) {
  add("file.read", AiAgentToolRisk::readOnly);
  add("file.write", AiAgentToolRisk::localWrite);
  add("shell.like", AiAgentToolRisk::externalAction);
  struct Case {
    AiAgentPermissionMode mode;
    const char* tool;
    bool asks;
  };
  const Case cases[] = {
      {AiAgentPermissionMode::ask, "file.read", true},     {AiAgentPermissionMode::ask, "file.write", true},
      {AiAgentPermissionMode::ask, "shell.like", true},    {AiAgentPermissionMode::smart, "file.read", false},
      {AiAgentPermissionMode::smart, "file.write", true},  {AiAgentPermissionMode::smart, "shell.like", true},
      {AiAgentPermissionMode::full, "file.read", false},   {AiAgentPermissionMode::full, "file.write", false},
      {AiAgentPermissionMode::full, "shell.like", false},
  };
  for (const Case& c : cases) {
    approvals = 0;
    const auto allowed = run(c.tool, context(c.mode, true));
    EXPECT_TRUE(allowed.ok) << c.tool;
    EXPECT_EQ(approvals, c.asks ? 1 : 0) << c.tool << " mode " << static_cast<int>(c.mode);
    const auto refused = run(c.tool, context(c.mode, false));
    EXPECT_EQ(refused.ok, !c.asks) << c.tool;
    if (c.asks) {
      EXPECT_EQ(refused.code, "permissionDenied");
      EXPECT_EQ(refused.error, "用户未授权执行此操作");
    }
  }
}

TEST_F(RegistryTest, UnknownNamesAndSwitchedOffCapabilitiesAreRefusedBeforeAsking) {
  const auto shell = add("shell.run", AiAgentToolRisk::externalAction, ScriptedExecutor::Mode::succeed, AiAgentCapability::shell);
  const auto unknown = run("Shell.run", context(AiAgentPermissionMode::ask));
  EXPECT_EQ(unknown.code, "unknownTool");
  EXPECT_EQ(unknown.error, "未注册的工具：Shell.run");

  const auto off = run("shell.run", context(AiAgentPermissionMode::full));
  EXPECT_EQ(off.code, "capabilityDisabled");
  EXPECT_EQ(off.error, "能力未安装或已关闭：脚本操作");
  EXPECT_EQ(run("shell.run", context(AiAgentPermissionMode::ask)).code, "capabilityDisabled");
  EXPECT_EQ(approvals, 0);
  EXPECT_EQ(shell->runs, 0);

  // The switch is read at every call: turning it on applies to the next one.
  waitForTask(capabilities().setEnabled(AiAgentCapability::shell, true));
  EXPECT_TRUE(run("shell.run", context(AiAgentPermissionMode::full)).ok);
}

TEST_F(RegistryTest, StopDuringApprovalIsCancelledNotDenied) {
  const auto write = add("file.write", AiAgentToolRisk::localWrite);
  auto c = context(AiAgentPermissionMode::ask);
  common::AsyncEvent neverAnswered;
  c.approve = [&](const AiAgentToolCall&, const AiAgentToolDefinition&) -> QCoro::Task<bool> {
    co_await neverAnswered.wait();
    co_return false;
  };
  QTimer::singleShot(20, [token = c.cancellation]() mutable { token.cancel(); });
  const auto result = run("file.write", c);
  EXPECT_EQ(result.code, "cancelled");
  EXPECT_EQ(result.error, "任务已取消");
  neverAnswered.set();  // the late answer changes nothing
  EXPECT_EQ(write->runs, 0);
}

TEST_F(RegistryTest, StopWhileRunningAnswersAtOnceAndDropsTheLateResult) {
  const auto slow = add("file.list", AiAgentToolRisk::readOnly, ScriptedExecutor::Mode::waitForRelease);
  auto c = context(AiAgentPermissionMode::smart);
  // Stopped once the tool runs, however long its start takes on a loaded machine.
  QTimer whenRunning;
  QObject::connect(&whenRunning, &QTimer::timeout, [&whenRunning, &slow, token = c.cancellation]() mutable {
    if (slow->runs == 0) return;
    whenRunning.stop();
    token.cancel();
  });
  whenRunning.start(1);
  const auto result = run("file.list", c);
  EXPECT_EQ(result.code, "cancelled");
  EXPECT_FALSE(result.data.has_value());
  EXPECT_FALSE(slow->finished);
  slow->release.set();
  EXPECT_TRUE(slow->finished);

  auto stoppedBefore = context(AiAgentPermissionMode::full);
  stoppedBefore.cancellation.cancel();
  EXPECT_EQ(run("file.list", stoppedBefore).code, "cancelled");
  EXPECT_EQ(slow->runs, 1);
}

TEST_F(RegistryTest, ExecutorFailuresBecomeToolFailed) {
  add("now", AiAgentToolRisk::readOnly, ScriptedExecutor::Mode::throwAtOnce);
  const auto later = add("later", AiAgentToolRisk::readOnly, ScriptedExecutor::Mode::throwLater);
  const auto atOnce = run("now", context(AiAgentPermissionMode::full));
  EXPECT_EQ(atOnce.code, "toolFailed");
  EXPECT_TRUE(atOnce.error->contains("boom at once"));
  EXPECT_EQ(atOnce.durationMs, 0);
  QTimer::singleShot(10, [later] { later->release.set(); });
  const auto afterWait = run("later", context(AiAgentPermissionMode::full));
  EXPECT_EQ(afterWait.code, "toolFailed");
  EXPECT_TRUE(afterWait.error->contains("boom later"));
}

TEST_F(RegistryTest, RegisteringANameAgainKeepsItsPlace) {
  add("a", AiAgentToolRisk::readOnly);
  add("b", AiAgentToolRisk::readOnly);
  add("a", AiAgentToolRisk::localWrite);
  const auto definitions = registry.definitions();
  ASSERT_EQ(definitions.size(), 2u);
  EXPECT_EQ(definitions[0].name, "a");
  EXPECT_EQ(definitions[0].risk, AiAgentToolRisk::localWrite);
}

TEST_F(RegistryTest, ToolSetOffersTheLocalToolsInOrder) {
  const auto built = buildAiAgentToolRegistry(capabilities(), {});
  QStringList names;
  for (const auto& definition : built->definitions()) names << definition.name;
  EXPECT_EQ(names, QStringList({"file.list", "file.read", "folder.create", "file.delete", "file.copy", "file.write",
                                "browser.open", "browser.navigate", "browser.inspect", "browser.click", "browser.type",
                                "browser.scroll", "browser.capture", "image.crop", "image.annotate", "document.create",
                                "color.extract", "color.export", "batch.process", "shell.run", "windows.launch",
                                "windows.list", "windows.focus", "windows.click", "windows.drag", "windows.type",
                                "windows.hotkey"}));
  QStringList kinds;
  for (const auto& definition : built->definitions()) {
    kinds << aiAgentCapabilityName(definition.capability) + QLatin1Char('/') + QString::number(int(definition.risk));
  }
  EXPECT_EQ(kinds.mid(13, 6), QStringList({"annotation/1", "annotation/1", "documents/1", "color/0", "color/1", "batch/1"}));
  EXPECT_EQ(common::writeJson(built->definitions()[13].toJson()),
            R"({"type":"function","function":{"name":"image_crop","description":"按原图像素坐标裁剪图片并保存；需要固定尺寸时必须传入精确的 width 和 height，例如 800×600。省略 outputPath 时自动生成唯一输出文件。","parameters":{"type":"object","properties":{"imagePath":{"type":"string"},"outputPath":{"type":"string","description":"可选；省略时自动生成唯一的裁剪图片路径。"},"overwrite":{"type":"boolean"},"x":{"type":"integer","minimum":0},"y":{"type":"integer","minimum":0},"width":{"type":"integer","minimum":1},"height":{"type":"integer","minimum":1}},"required":["imagePath","x","y","width","height"],"additionalProperties":false}}})");
  EXPECT_EQ(common::writeJson(built->definitions()[17].toJson()),
            R"({"type":"function","function":{"name":"color_export","description":"从图片生成 JSON、CSV 或 CSS 色卡文件；目标文件夹不存在时自动创建。","parameters":{"type":"object","properties":{"imagePath":{"type":"string"},"outputPath":{"type":"string"},"format":{"type":"string","enum":["json","csv","css"]},"overwrite":{"type":"boolean"},"points":{"type":"array","items":{"type":"object","properties":{"x":{"type":"integer"},"y":{"type":"integer"}},"required":["x","y"],"additionalProperties":false},"description":"像素坐标数组，每项包含 x 和 y；不填时使用网格采样。"},"gridRows":{"type":"integer","minimum":1},"gridColumns":{"type":"integer","minimum":1},"maxSamples":{"type":"integer","minimum":1,"maximum":64}},"required":["imagePath","outputPath"],"additionalProperties":false}}})");
  const auto definitions = built->definitions();
  EXPECT_EQ(common::writeJson(definitions[12].toJson()),
            R"({"type":"function","function":{"name":"browser_capture","description":"按指定像素尺寸截取当前网页或整页。","parameters":{"type":"object","properties":{"width":{"type":"integer"},"height":{"type":"integer"},"fullPage":{"type":"boolean"}},"required":["width","height"]}}})");
  EXPECT_EQ(common::writeJson(definitions[8].toJson()),
            R"({"type":"function","function":{"name":"browser_inspect","description":"读取当前网页结构和可交互元素。","parameters":{"type":"object","properties":{}}}})");
  EXPECT_EQ(common::writeJson(definitions.back().toJson()),
            R"({"type":"function","function":{"name":"windows_hotkey","description":"向当前前台窗口发送受限快捷键，例如 CTRL+L、ENTER、TAB；禁止 Windows/Meta/Command 键。","parameters":{"type":"object","properties":{"keys":{"type":"array","items":{"type":"string"},"minItems":1,"maxItems":6}},"additionalProperties":false,"required":["keys"]}}})");
  EXPECT_EQ(common::writeJson(definitions[20].toJson()),
            R"({"type":"function","function":{"name":"windows_launch","description":"启动一个明确指定的可执行文件、PATH 中的应用或桌面应用名；不执行 shell 字符串。启动后应使用 windows.list 和 windows.focus 确认窗口。","parameters":{"type":"object","properties":{"application":{"type":"string","description":"可执行文件名、完整路径或桌面应用显示名，例如 gedit。"},"arguments":{"type":"array","items":{"type":"string"}},"workingDirectory":{"type":"string"}},"additionalProperties":false,"required":["application"]}}})");
  EXPECT_EQ(definitions[9].risk, AiAgentToolRisk::externalAction);
  EXPECT_EQ(definitions[11].risk, AiAgentToolRisk::readOnly);
  EXPECT_EQ(definitions[21].risk, AiAgentToolRisk::readOnly);
  EXPECT_EQ(definitions[21].capability, AiAgentCapability::windows);
  EXPECT_EQ(definitions[6].capability, AiAgentCapability::browser);
  EXPECT_EQ(common::writeJson(definitions[19].toJson()),
            R"({"type":"function","function":{"name":"shell_run","description":"在用户授权的电脑上通过 /bin/sh 运行命令，返回退出码、标准输出和错误输出。","parameters":{"type":"object","properties":{"command":{"type":"string","description":"要执行的命令，交给 /bin/sh -c 执行。"},"shell":{"type":"string","description":"默认 shell；三种取值都由 /bin/sh 执行，powershell 与 cmd 仅为兼容保留。","enum":["powershell","cmd","shell"]},"workingDirectory":{"type":"string","description":"可选工作目录。"},"timeoutMs":{"type":"integer","description":"超时时间，默认 30000，范围 1000-600000。"},"maxOutputChars":{"type":"integer","description":"stdout/stderr 各自最多返回字符数，默认 20000。"}},"required":["command"]}}})");
}

// Capability switches over the real preference file.
class CapabilitySwitchTest : public RegistryTest {
 protected:
  bool enabled(AiAgentCapability capability) { return waitForTask(capabilities().isEnabled(capability)); }
  std::optional<QString> stored() { return waitForTask(Prefs([this] { return &store; }).getString("aiAgent.capabilities")); }
  void storeText(const QString& text) {
    ASSERT_TRUE(waitForTask(Prefs([this] { return &store; }).setString("aiAgent.capabilities", text)));
  }
};

TEST_F(CapabilitySwitchTest, DefaultsApplyToEverythingUnreadable) {
  EXPECT_TRUE(enabled(AiAgentCapability::files));
  EXPECT_FALSE(enabled(AiAgentCapability::browser));
  EXPECT_FALSE(enabled(AiAgentCapability::shell));
  storeText(R"({"shell":"true","files":1})");
  EXPECT_FALSE(enabled(AiAgentCapability::shell));
  EXPECT_TRUE(enabled(AiAgentCapability::files));
  storeText(R"({"shell":true,"files":false})");
  EXPECT_TRUE(enabled(AiAgentCapability::shell));
  EXPECT_FALSE(enabled(AiAgentCapability::files));
  for (const char* unreadable : {"[true]", "not json", "  "}) {
    storeText(unreadable);
    EXPECT_TRUE(enabled(AiAgentCapability::files)) << unreadable;
    EXPECT_FALSE(enabled(AiAgentCapability::windows)) << unreadable;
  }
}

TEST_F(CapabilitySwitchTest, WritesKeepOtherEntriesOfAValidObjectOnly) {
  storeText(R"({"custom":{"x":1},"ocr":false})");
  waitForTask(capabilities().setEnabled(AiAgentCapability::shell, true));
  EXPECT_EQ(stored(), R"({"custom":{"x":1},"ocr":false,"shell":true})");
  storeText("[1,2]");
  waitForTask(capabilities().setEnabled(AiAgentCapability::browser, true));
  EXPECT_EQ(stored(), R"({"browser":true})");
}

}  // namespace
}  // namespace app
