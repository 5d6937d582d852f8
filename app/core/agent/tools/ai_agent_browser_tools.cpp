#include "app/core/agent/tools/ai_agent_browser_tools.h"

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "app/core/agent/browser/agent_browser_codec.h"
#include "app/core/agent/tools/ai_agent_tool_arguments.h"
#include "common/exception_text.h"
#include "common/json_fields.h"

namespace app {

namespace {

using common::Json;

constexpr int kMaxSide = 10000;

// An argument of the wrong kind fails the call like a browser failure does.
[[noreturn]] void wrongKind(std::string_view key, const char* wanted) {
  throw std::invalid_argument(QStringLiteral("%1 必须是%2")
                                  .arg(QLatin1String(key.data(), qsizetype(key.size())), QString::fromUtf8(wanted))
                                  .toStdString());
}

double numberArgument(const common::JsonField& argument) {
  const Json* value = argument.given();
  if (!value) return 0;
  if (!value->is_number()) wrongKind(argument.key, "数字");
  return value->get<double>();
}

int sideArgument(const common::JsonField& argument) {
  double value = 0;
  if (const Json* given = argument.given()) {
    if (!given->is_number()) wrongKind(argument.key, "整数");
    value = std::trunc(given->get<double>());
  }
  return static_cast<int>(std::clamp(value, 1.0, static_cast<double>(kMaxSide)));
}

Json targetArgument(const Json& arguments) {
  const auto found = arguments.find("target");
  return found != arguments.end() && found->is_object() ? *found : Json::object();
}

std::vector<ToolInput> captureAttachments(const Json& capture) {
  if (!capture.is_object() || !capture.contains("path") || !capture["path"].is_string()) return {};
  ToolInput input;
  const auto now = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch());
  input.assetId = QStringLiteral("agent-browser-capture-%1").arg(now.count());
  input.kind = ToolInputKind::screenshot;
  input.path = QString::fromStdString(capture["path"].get<std::string>());
  input.revision = 1;
  const auto side = [&](const char* key) -> std::optional<std::int64_t> {
    if (!capture.contains(key) || !capture[key].is_number()) return std::nullopt;
    return static_cast<std::int64_t>(std::trunc(capture[key].get<double>()));
  };
  input.width = side("width");
  input.height = side("height");
  return {input};
}

// The shared wrapper: times the operation and turns every failure into "browserUnavailable".
class BrowserExecutor final : public AiAgentToolExecutor {
 public:
  using Operation = std::function<QCoro::Task<Json>(AiAgentBrowserService&, const Json& arguments)>;

  BrowserExecutor(std::shared_ptr<AiAgentBrowserService> service, Operation operation, bool attachCapture = false)
      : service_(std::move(service)), operation_(std::move(operation)), attachCapture_(attachCapture) {}

  QCoro::Task<AiAgentToolResult> execute(AiAgentToolCall call, const AiAgentToolExecutionContext&) override {
    QElapsedTimer stopwatch;
    stopwatch.start();
    Json value;
    try {
      value = co_await operation_(*service_, call.arguments);
    } catch (...) {
      auto failed = AiAgentToolResult::failure(call.id, call.name, QStringLiteral("browserUnavailable"),
                                               common::exceptionText(std::current_exception()));
      failed.durationMs = stopwatch.elapsed();
      co_return failed;
    }
    AiAgentToolResult result;
    result.callId = call.id;
    result.toolName = call.name;
    result.ok = true;
    if (attachCapture_) result.attachments = captureAttachments(value);
    result.data = std::move(value);
    result.durationMs = stopwatch.elapsed();
    co_return result;
  }

 private:
  std::shared_ptr<AiAgentBrowserService> service_;
  Operation operation_;
  bool attachCapture_;
};

QCoro::Task<Json> openPage(AiAgentBrowserService& service, const Json& arguments) {
  const QString url = common::textOrJson(arguments, "url");
  co_await service.navigate(url);
  co_return Json{{"url", url.toStdString()}, {"visible", true}};
}

QCoro::Task<Json> navigatePage(AiAgentBrowserService& service, const Json& arguments) {
  co_return encodeBrowserOutcome(co_await service.navigate(common::textOrJson(arguments, "url")));
}

QCoro::Task<Json> inspectPage(AiAgentBrowserService& service, const Json&) {
  co_return encodeBrowserOutcome(co_await service.inspect());
}

QCoro::Task<Json> clickElement(AiAgentBrowserService& service, const Json& arguments) {
  co_return encodeBrowserOutcome(co_await service.click(decodeBrowserTarget(targetArgument(arguments))));
}

QCoro::Task<Json> typeIntoElement(AiAgentBrowserService& service, const Json& arguments) {
  co_return encodeBrowserOutcome(
      co_await service.type(decodeBrowserTarget(targetArgument(arguments)), common::textOrJson(arguments, "text")));
}

QCoro::Task<Json> scrollPage(AiAgentBrowserService& service, const Json& arguments) {
  co_return encodeBrowserOutcome(co_await service.scroll(numberArgument(common::fieldOf(arguments, "delta"))));
}

QCoro::Task<Json> capturePage(AiAgentBrowserService& service, const Json& arguments) {
  const int width = sideArgument(common::fieldOf(arguments, "width"));
  const int height = sideArgument(common::fieldOf(arguments, "height"));
  co_return encodeBrowserOutcome(co_await service.capture(width, height, common::isTrue(arguments, "fullPage")));
}


Json property(const char* type) { return Json{{"type", type}}; }

Json schema(Json properties, Json required) {
  Json result{{"type", "object"}, {"properties", std::move(properties)}};
  if (!required.empty()) result["required"] = std::move(required);
  return result;
}

}  // namespace

std::vector<AiAgentToolDefinition> AiAgentBrowserTools::definitions() {
  using Risk = AiAgentToolRisk;
  const auto define = [](const char* name, const char* description, Json parameters, Risk risk) {
    return AiAgentToolDefinition{name, QString::fromUtf8(description), std::move(parameters), risk,
                                 AiAgentCapability::browser};
  };
  return {
      define("browser.open", "在可见浏览器中打开一个 http 或 https 网址。",
             schema({{"url", property("string")}}, {"url"}), Risk::externalAction),
      define("browser.navigate", "在当前浏览器会话中跳转到网址。", schema({{"url", property("string")}}, {"url"}),
             Risk::externalAction),
      define("browser.inspect", "读取当前网页结构和可交互元素。", schema(Json::object(), Json::array()), Risk::readOnly),
      define("browser.click", "点击当前网页中的指定元素。", schema({{"target", property("object")}}, {"target"}),
             Risk::externalAction),
      define("browser.type", "在当前网页中的指定元素输入文字。",
             schema({{"target", property("object")}, {"text", property("string")}}, {"target", "text"}),
             Risk::externalAction),
      define("browser.scroll", "滚动当前网页。", schema({{"delta", property("number")}}, {"delta"}), Risk::readOnly),
      define("browser.capture", "按指定像素尺寸截取当前网页或整页。",
             schema({{"width", property("integer")}, {"height", property("integer")}, {"fullPage", property("boolean")}},
                    {"width", "height"}),
             Risk::readOnly),
  };
}

void AiAgentBrowserTools::registerOn(AiAgentToolRegistry& registry) const {
  const BrowserExecutor::Operation operations[] = {openPage, navigatePage, inspectPage, clickElement,
                                                    typeIntoElement, scrollPage, capturePage};
  const auto all = definitions();
  for (size_t i = 0; i < all.size(); ++i) {
    const bool capture = all[i].name == QLatin1String("browser.capture");
    registry.registerTool(all[i], std::make_shared<BrowserExecutor>(service_, operations[i], capture));
  }
}

}  // namespace app
