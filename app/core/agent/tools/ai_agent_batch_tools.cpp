#include "app/core/agent/tools/ai_agent_batch_tools.h"

#include <QElapsedTimer>

#include "app/core/agent/tools/ai_agent_batch_codec.h"
#include "app/core/agent/tools/ai_agent_color_codec.h"
#include "app/core/agent/tools/ai_agent_tool_arguments.h"
#include "common/exception_text.h"

namespace app {

namespace {

using common::Json;

Json typed(const char* type) { return Json::object({{"type", type}}); }

class BatchExecutor final : public AiAgentToolExecutor {
 public:
  explicit BatchExecutor(std::shared_ptr<AiAgentBatchService> service) : service_(std::move(service)) {}

  QCoro::Task<AiAgentToolResult> execute(AiAgentToolCall call, const AiAgentToolExecutionContext& context) override {
    const AiAgentToolExecutionContext localContext = context;  // outlives the caller's reference across awaits
    const std::shared_ptr<AiAgentBatchService> service = service_;
    QElapsedTimer stopwatch;
    stopwatch.start();
    AiAgentBatchArguments arguments;
    try {
      arguments = decodeBatchArguments(call.arguments);
    } catch (const AiAgentToolFailure& failure) {
      auto invalid = invalidToolArguments(call, failure.message());
      invalid.durationMs = stopwatch.elapsed();
      co_return invalid;
    }
    AiAgentToolResult result;
    try {
      const AiAgentBatchReport report = co_await service->process(std::move(arguments.items), std::move(arguments.steps),
                                                                  arguments.stopOnError, localContext.progress,
                                                                  localContext.cancellation);
      // A stopped batch ran only part of its steps: its report must not read as a success.
      if (localContext.cancellation.isCancelled()) {
        co_return AiAgentToolResult::failure(call.id, call.name, QStringLiteral("cancelled"), QStringLiteral("任务已取消"));
      }
      result.callId = call.id;
      result.toolName = call.name;
      result.ok = report.failed == 0;
      if (!result.ok) {
        result.code = QStringLiteral("batchPartialFailure");
        result.error = QStringLiteral("批处理存在失败项，请查看 items 中的逐项结果");
      }
      result.data = encodeBatchReport(report);
    } catch (...) {
      result = AiAgentToolResult::failure(call.id, call.name, QStringLiteral("batchServiceFailed"),
                                          common::exceptionText(std::current_exception()));
    }
    result.durationMs = stopwatch.elapsed();
    co_return result;
  }

 private:
  std::shared_ptr<AiAgentBatchService> service_;
};

}  // namespace

AiAgentToolDefinition AiAgentBatchTools::definition() {
  Json item = Json::object({{"type", "object"},
                            {"properties", Json::object({{"id", typed("string")},
                                                         {"imagePath", typed("string")},
                                                         {"text", typed("string")},
                                                         {"outputDirectory", typed("string")}})},
                            {"additionalProperties", false}});
  Json stepProperties = Json::object(
      {{"type", Json::object({{"type", "string"},
                              {"enum", Json::array({"ocr", "translation", "color", "annotation", "document"})}})},
       {"pipelineId", typed("string")},
       {"source", typed("string")},
       {"modelId", typed("string")},
       {"profile", typed("string")},
       {"target", Json::object({{"type", "string"}, {"description", "翻译目标语言，不能使用 auto。"}})},
       {"points", colorPointsSchema()},
       {"gridRows", Json::object({{"type", "integer"}, {"minimum", 1}})},
       {"gridColumns", Json::object({{"type", "integer"}, {"minimum", 1}})},
       {"maxSamples", Json::object({{"type", "integer"}, {"minimum", 1}, {"maximum", 64}})},
       {"outputPath", typed("string")},
       {"format", Json::object({{"type", "string"},
                                {"enum", Json::array({"json", "csv", "css", "markdown", "md", "text", "txt", "html"})}})},
       {"export", typed("boolean")},
       {"overwrite", typed("boolean")},
       {"operations", Json::object({{"type", "array"}, {"items", typed("object")}})},
       {"contentTemplate", typed("string")}});
  Json step = Json::object({{"type", "object"},
                            {"properties", std::move(stepProperties)},
                            {"required", Json::array({"type"})},
                            {"additionalProperties", false}});
  Json properties = Json::object(
      {{"items", Json::object({{"type", "array"}, {"description", "每项可包含 id、imagePath、text、outputDirectory。"}, {"items", std::move(item)}})},
       {"steps", Json::object({{"type", "array"}, {"description", "按顺序执行 ocr、translation、color、annotation、document。"}, {"items", std::move(step)}})},
       {"stopOnError", typed("boolean")}});
  return {"batch.process", "对多张图片或多条文本批量串联 OCR、翻译、吸色、批注和文档生成，并返回逐项结果。",
          Json::object({{"type", "object"},
                        {"properties", std::move(properties)},
                        {"required", Json::array({"items", "steps"})},
                        {"additionalProperties", false}}),
          AiAgentToolRisk::localWrite, AiAgentCapability::batch};
}

void AiAgentBatchTools::registerOn(AiAgentToolRegistry& registry) const {
  registry.registerTool(definition(), std::make_shared<BatchExecutor>(service_));
}

}  // namespace app
