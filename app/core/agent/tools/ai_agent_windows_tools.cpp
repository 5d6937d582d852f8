#include "app/core/agent/tools/ai_agent_windows_tools.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <variant>

#include "app/core/agent/desktop/ai_agent_computer_codec.h"
#include "app/core/agent/tools/ai_agent_tool_arguments.h"
#include "common/exception_text.h"
#include "common/json_fields.h"

namespace app {

namespace {

using common::Json;

// Either the invalid-arguments message or the service's answer.
using Answer = std::variant<QString, Json>;

std::optional<QStringList> stringList(const Json* list) {
  if (!list) return std::nullopt;
  QStringList values;
  for (const auto& value : *list) {
    if (!value.is_string()) return std::nullopt;
    values << QString::fromStdString(value.get<std::string>());
  }
  return values;
}

int clampedInt(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

AiAgentToolResult windowsResponse(const AiAgentToolCall& call, Json map) {
  AiAgentToolResult result;
  result.callId = call.id;
  result.toolName = call.name;
  result.ok = map.is_object() && map.value("ok", Json()) == true;
  if (map.is_object()) {
    if (map.contains("code") && map["code"].is_string()) result.code = QString::fromStdString(map["code"].get<std::string>());
    if (map.contains("error") && map["error"].is_string()) result.error = QString::fromStdString(map["error"].get<std::string>());
  }
  result.data = std::move(map);
  return result;
}

class WindowsExecutor final : public AiAgentToolExecutor {
 public:
  using Operation = std::function<QCoro::Task<Answer>(AiAgentComputerService&, AiAgentCapabilityPreferences&, const Json&)>;

  // A listing has no "ok" of its own: it succeeds whenever the service answers.
  WindowsExecutor(std::shared_ptr<AiAgentComputerService> service, AiAgentCapabilityPreferences capabilities,
                  Operation operation, bool listing)
      : service_(std::move(service)),
        capabilities_(std::move(capabilities)),
        operation_(std::move(operation)),
        listing_(listing) {}

  QCoro::Task<AiAgentToolResult> execute(AiAgentToolCall call, const AiAgentToolExecutionContext&) override {
    Answer answer;
    try {
      answer = co_await operation_(*service_, capabilities_, call.arguments);
    } catch (...) {
      co_return AiAgentToolResult::failure(call.id, call.name, QStringLiteral("windowsServiceFailed"),
                                           common::exceptionText(std::current_exception()));
    }
    if (const auto* message = std::get_if<QString>(&answer)) co_return invalidToolArguments(call, *message);
    auto result = windowsResponse(call, std::get<Json>(std::move(answer)));
    result.ok = result.ok || listing_;
    co_return result;
  }

 private:
  std::shared_ptr<AiAgentComputerService> service_;
  AiAgentCapabilityPreferences capabilities_;
  Operation operation_;
  bool listing_;
};

QCoro::Task<Answer> launch(AiAgentComputerService& service, AiAgentCapabilityPreferences& capabilities,
                           const Json& arguments) {
  const auto application = common::trimmedText(arguments, "application");
  if (!application) co_return QString::fromUtf8("application 不能为空");
  QStringList list;
  if (arguments.contains("arguments") && !arguments["arguments"].is_null()) {
    const auto given = stringList(common::arrayOf(arguments, "arguments"));
    if (!given) co_return QString::fromUtf8("arguments 必须是字符串数组");
    list = *given;
  }
  const bool allowShells = co_await capabilities.isEnabled(AiAgentCapability::shell);
  co_return co_await computerAnswer(
      service.launch(*application, list, common::trimmedText(arguments, "workingDirectory"), allowShells));
}

QCoro::Task<Answer> list(AiAgentComputerService& service, AiAgentCapabilityPreferences&, const Json&) {
  Json windows = co_await computerAnswer(service.listWindows());
  co_return Json{{"windows", std::move(windows)}};
}

QCoro::Task<Answer> focus(AiAgentComputerService& service, AiAgentCapabilityPreferences&, const Json& arguments) {
  const auto handle = common::looseIntegerOf(arguments, "handle");
  const auto title = common::trimmedText(arguments, "title");
  if (!handle && !title) co_return QString::fromUtf8("handle 或 title 至少提供一个");
  co_return co_await computerAnswer(service.focus(handle, title, common::isTrue(arguments, "exact")));
}

QCoro::Task<Answer> click(AiAgentComputerService& service, AiAgentCapabilityPreferences&, const Json& arguments) {
  const auto x = common::looseIntegerOf(arguments, "x");
  const auto y = common::looseIntegerOf(arguments, "y");
  if (!x || !y) co_return QString::fromUtf8("x 和 y 必须是整数");
  co_return co_await computerAnswer(
      service.click(common::trimmedText(arguments, "button").value_or(QStringLiteral("left")), clampedInt(*x), clampedInt(*y)));
}

QCoro::Task<Answer> drag(AiAgentComputerService& service, AiAgentCapabilityPreferences&, const Json& arguments) {
  const auto startX = common::looseIntegerOf(arguments, "startX");
  const auto startY = common::looseIntegerOf(arguments, "startY");
  const auto endX = common::looseIntegerOf(arguments, "endX");
  const auto endY = common::looseIntegerOf(arguments, "endY");
  if (!startX || !startY || !endX || !endY) co_return QString::fromUtf8("拖拽起点和终点坐标必须是整数");
  co_return co_await computerAnswer(service.drag(clampedInt(*startX), clampedInt(*startY), clampedInt(*endX), clampedInt(*endY),
                                                 clampedInt(common::looseIntegerOf(arguments, "durationMs").value_or(240))));
}

QCoro::Task<Answer> type(AiAgentComputerService& service, AiAgentCapabilityPreferences&, const Json& arguments) {
  const auto text = common::trimmedText(arguments, "text");
  if (!text) co_return QString::fromUtf8("text 不能为空");
  co_return co_await computerAnswer(service.type(*text));
}

QCoro::Task<Answer> hotkey(AiAgentComputerService& service, AiAgentCapabilityPreferences&, const Json& arguments) {
  const auto keys = stringList(common::arrayOf(arguments, "keys"));
  if (!keys) co_return QString::fromUtf8("keys 必须是字符串数组");
  co_return co_await computerAnswer(service.hotkey(*keys));
}

Json integer() { return Json{{"type", "integer"}}; }

Json schema(Json properties, Json required) {
  Json result{{"type", "object"}, {"properties", std::move(properties)}, {"additionalProperties", false}};
  if (!required.empty()) result["required"] = std::move(required);
  return result;
}

}  // namespace

std::vector<AiAgentToolDefinition> AiAgentWindowsTools::definitions() {
  using Risk = AiAgentToolRisk;
  const auto define = [](const char* name, const char* description, Json parameters, Risk risk) {
    return AiAgentToolDefinition{name, QString::fromUtf8(description), std::move(parameters), risk,
                                 AiAgentCapability::windows};
  };
  const Json text{{"type", "string"}};
  return {
      define("windows.launch",
             "启动一个明确指定的可执行文件、PATH 中的应用或桌面应用名；不执行 shell 字符串。启动后应使用 windows.list 和 windows.focus 确认窗口。",
             schema({{"application", {{"type", "string"}, {"description", "可执行文件名、完整路径或桌面应用显示名，例如 gedit。"}}},
                     {"arguments", {{"type", "array"}, {"items", text}}},
                     {"workingDirectory", text}},
                    {"application"}),
             Risk::externalAction),
      define("windows.list", "列出当前桌面上可见且有标题的顶层窗口，不读取窗口内容或凭据。",
             schema(Json::object(), Json::array()), Risk::readOnly),
      define("windows.focus", "按窗口句柄或标题聚焦一个可见窗口；不会读取窗口内部内容。",
             schema({{"handle", integer()}, {"title", text}, {"exact", {{"type", "boolean"}}}}, Json::array()),
             Risk::externalAction),
      define("windows.click", "在屏幕坐标执行一次鼠标点击；必须先由模型确认目标坐标。",
             schema({{"x", integer()}, {"y", integer()},
                     {"button", {{"type", "string"}, {"enum", {"left", "right", "middle"}}}}},
                    {"x", "y"}),
             Risk::externalAction),
      define("windows.drag",
             "在当前可见窗口执行一次鼠标左键拖拽；必须先观察当前界面并确认起点、终点坐标。适用于截图选区和批注画布操作。",
             schema({{"startX", integer()}, {"startY", integer()}, {"endX", integer()}, {"endY", integer()},
                     {"durationMs", {{"type", "integer"}, {"minimum", 0}, {"maximum", 5000}}}},
                    {"startX", "startY", "endX", "endY"}),
             Risk::externalAction),
      define("windows.type", "向当前前台窗口输入 Unicode 文本；禁止用于密码、验证码和浏览器凭据。",
             schema({{"text", text}}, {"text"}), Risk::externalAction),
      define("windows.hotkey", "向当前前台窗口发送受限快捷键，例如 CTRL+L、ENTER、TAB；禁止 Windows/Meta/Command 键。",
             schema({{"keys", {{"type", "array"}, {"items", text}, {"minItems", 1}, {"maxItems", 6}}}}, {"keys"}),
             Risk::externalAction),
  };
}

void AiAgentWindowsTools::registerOn(AiAgentToolRegistry& registry) const {
  const WindowsExecutor::Operation operations[] = {launch, list, focus, click, drag, type, hotkey};
  const auto all = definitions();
  for (size_t i = 0; i < all.size(); ++i) {
    const bool listing = all[i].name == QLatin1String("windows.list");
    registry.registerTool(all[i], std::make_shared<WindowsExecutor>(service_, capabilities_, operations[i], listing));
  }
}

}  // namespace app
