#include "app/core/agent/tools/ai_agent_color_tools.h"

#include <QElapsedTimer>

#include "app/core/agent/tools/agent_background_work.h"
#include "app/core/agent/tools/ai_agent_tool_arguments.h"
#include "app/core/agent/tools/ai_agent_workspace_approval.h"
#include "app/core/agent/tools/image_color_agent_service.h"
#include "common/exception_text.h"
#include "common/json_fields.h"

namespace app {

namespace {

using common::Json;

const char* const kInvalid = "吸色参数无效，请检查图片路径、坐标、网格和输出格式";

Json typed(const char* type) { return Json::object({{"type", type}}); }
Json bounded(std::int64_t minimum) { return Json::object({{"type", "integer"}, {"minimum", minimum}}); }

// Present values must read as integers of at least 1 (0 stands for anything below).
std::optional<std::optional<std::int64_t>> gridArgument(const Json* value) {
  if (!value) return std::optional<std::int64_t>();
  const auto side = common::looseInteger(*value);
  if (!side || *side < 1) return std::nullopt;
  return std::optional<std::int64_t>(*side);
}

bool isKnownFormat(const QString& format) {
  const QString normalized = format.trimmed().toLower();
  return normalized == QLatin1String("json") || normalized == QLatin1String("csv") || normalized == QLatin1String("css");
}

Json samplingProperties(Json properties) {
  properties["points"] = colorPointsSchema();
  properties["gridRows"] = bounded(1);
  properties["gridColumns"] = bounded(1);
  properties["maxSamples"] = Json::object({{"type", "integer"}, {"minimum", 1}, {"maximum", 64}});
  return properties;
}

class ColorExecutor final : public AiAgentToolExecutor {
 public:
  ColorExecutor(AiAgentWorkspacePaths workspace, AiAgentToolDefinition definition, bool exports)
      : workspace_(std::move(workspace)), definition_(std::move(definition)), exports_(exports) {}

  QCoro::Task<AiAgentToolResult> execute(AiAgentToolCall call, const AiAgentToolExecutionContext& context) override {
    const AiAgentToolExecutionContext localContext = context;  // outlives the caller's reference across awaits
    QElapsedTimer stopwatch;
    stopwatch.start();
    const Json& arguments = call.arguments;
    const auto imagePath = common::trimmedText(arguments, "imagePath");
    const auto outputPath = common::trimmedText(arguments, "outputPath");
    const auto points = colorPointsArgument(common::memberOf(arguments, "points"));
    const auto rows = gridArgument(common::memberOf(arguments, "gridRows"));
    const auto columns = gridArgument(common::memberOf(arguments, "gridColumns"));
    const auto maxSamples =
        arguments.contains("maxSamples") ? common::looseIntegerOf(arguments, "maxSamples") : std::optional<std::int64_t>(16);
    const auto format = arguments.find("format");
    const bool formatGiven = format != arguments.end() && !format->is_null();
    const std::optional<QString> formatText = common::trimmedText(arguments, "format");
    bool valid = imagePath && points && rows && columns && maxSamples && *maxSamples >= 1 && *maxSamples <= 64 &&
                 (!formatGiven || format->is_string());
    if (valid && exports_) valid = outputPath && (!formatText || isKnownFormat(*formatText));
    if (!valid) {
      auto invalid = invalidToolArguments(call, QString::fromUtf8(kInvalid));
      invalid.durationMs = stopwatch.elapsed();
      co_return invalid;
    }
    const QString source = AiAgentWorkspacePaths::normalize(*imagePath);
    std::vector<QString> read(1, source);
    if (!co_await outsideWorkspaceAllowed(workspace_, std::move(read), call, definition_, localContext)) {
      co_return AiAgentToolResult::failure(call.id, call.name, QStringLiteral("permissionDenied"),
                                           QStringLiteral("用户未授权执行此操作"));
    }
    const ColorSampling sampling{*points, *rows, *columns, *maxSamples};
    AiAgentToolResult result;
    result.callId = call.id;
    result.toolName = call.name;
    try {
      const QString output = exports_ ? AiAgentWorkspacePaths::normalize(*outputPath) : QString();
      auto work = [service = service_, exports = exports_, source, output, sampling,
                   format = formatText.value_or(QStringLiteral("json")), overwrite = common::isTrue(arguments, "overwrite"),
                   cancellation = localContext.cancellation] {
        return exports ? service.exportPalette(source, output, format, overwrite, sampling, cancellation)
                       : service.extract(source, sampling);
      };
      Json answer = co_await runInBackground(std::move(work));
      result.ok = common::boolOf(answer, "ok").value_or(false);
      if (!result.ok) {
        result.code = common::textOf(answer, "code").value_or(QStringLiteral("colorServiceFailed"));
        result.error = common::textOf(answer, "error");
      }
      result.data = std::move(answer);
    } catch (...) {
      result = AiAgentToolResult::failure(call.id, call.name, QStringLiteral("colorServiceFailed"),
                                          common::exceptionText(std::current_exception()));
    }
    result.durationMs = stopwatch.elapsed();
    co_return result;
  }

 private:
  AiAgentWorkspacePaths workspace_;
  AiAgentToolDefinition definition_;
  bool exports_;
  ImageColorAgentService service_;
};

}  // namespace

Json colorPointsSchema() {
  Json point = Json::object({{"type", "object"},
                             {"properties", Json::object({{"x", typed("integer")}, {"y", typed("integer")}})},
                             {"required", Json::array({"x", "y"})},
                             {"additionalProperties", false}});
  return Json::object({{"type", "array"}, {"items", std::move(point)}});
}

AiAgentToolDefinition AiAgentColorTools::extractDefinition() {
  Json properties = samplingProperties(Json::object({{"imagePath", typed("string")}}));
  properties["points"]["description"] = "像素坐标数组，每项包含 x 和 y；不填时使用网格采样。";
  return {"color.extract", "从图片指定像素或规则网格吸取颜色，返回 HEX、RGB、HSL、HSV 和像素坐标。",
          Json::object({{"type", "object"},
                        {"properties", std::move(properties)},
                        {"required", Json::array({"imagePath"})},
                        {"additionalProperties", false}}),
          AiAgentToolRisk::readOnly, AiAgentCapability::color};
}

AiAgentToolDefinition AiAgentColorTools::exportDefinition() {
  Json properties = samplingProperties(Json::object(
      {{"imagePath", typed("string")},
       {"outputPath", typed("string")},
       {"format", Json::object({{"type", "string"}, {"enum", Json::array({"json", "csv", "css"})}})},
       {"overwrite", typed("boolean")}}));
  properties["points"]["description"] = "像素坐标数组，每项包含 x 和 y；不填时使用网格采样。";
  return {"color.export", "从图片生成 JSON、CSV 或 CSS 色卡文件；目标文件夹不存在时自动创建。",
          Json::object({{"type", "object"},
                        {"properties", std::move(properties)},
                        {"required", Json::array({"imagePath", "outputPath"})},
                        {"additionalProperties", false}}),
          AiAgentToolRisk::localWrite, AiAgentCapability::color};
}

void AiAgentColorTools::registerOn(AiAgentToolRegistry& registry) const {
  registry.registerTool(extractDefinition(), std::make_shared<ColorExecutor>(workspace_, extractDefinition(), false));
  registry.registerTool(exportDefinition(), std::make_shared<ColorExecutor>(workspace_, exportDefinition(), true));
}

}  // namespace app
