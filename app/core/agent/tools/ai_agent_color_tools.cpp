#include "app/core/agent/tools/ai_agent_color_tools.h"

#include <QElapsedTimer>

#include "common/background_work.h"
#include "app/core/agent/tools/ai_agent_color_codec.h"
#include "app/core/agent/tools/ai_agent_tool_arguments.h"
#include "app/core/agent/tools/ai_agent_tool_failure_codec.h"
#include "app/core/agent/tools/ai_agent_workspace_approval.h"
#include "common/exception_text.h"

namespace app {

namespace {

using common::Json;

Json typed(const char* type) { return Json::object({{"type", type}}); }
Json bounded(std::int64_t minimum) { return Json::object({{"type", "integer"}, {"minimum", minimum}}); }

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
    AiAgentColorArguments arguments;
    try {
      arguments = decodeColorArguments(call.arguments, exports_);
    } catch (const AiAgentToolFailure& failure) {
      auto invalid = invalidToolArguments(call, failure.message());
      invalid.durationMs = stopwatch.elapsed();
      co_return invalid;
    }
    const QString source = workspace_.resolve(arguments.imagePath);
    std::vector<QString> read(1, source);
    if (!co_await outsideWorkspaceAllowed(workspace_, std::move(read), call, definition_, localContext)) {
      co_return AiAgentToolResult::failure(call.id, call.name, QStringLiteral("permissionDenied"),
                                           QStringLiteral("用户未授权执行此操作"));
    }
    AiAgentToolResult result;
    result.callId = call.id;
    result.toolName = call.name;
    try {
      const QString output = exports_ ? workspace_.resolve(*arguments.outputPath) : QString();
      auto work = [service = service_, exports = exports_, source, output, arguments,
                   cancellation = localContext.cancellation]() -> Json {
        if (!exports) return encodeColorExtraction(service.extract(source, arguments.sampling));
        return encodeColorPaletteExport(
            service.exportPalette(source, output, arguments.format, arguments.overwrite, arguments.sampling, cancellation));
      };
      result.data = co_await common::runInBackground(std::move(work));
      result.ok = true;
    } catch (const AiAgentToolFailure& refusal) {
      result = refusedToolResult(call, refusal, 0);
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
