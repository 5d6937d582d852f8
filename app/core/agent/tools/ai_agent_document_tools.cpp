#include "app/core/agent/tools/ai_agent_document_tools.h"

#include <QElapsedTimer>

#include "app/core/agent/tools/ai_agent_document_codec.h"
#include "app/core/agent/tools/ai_agent_tool_arguments.h"
#include "app/core/agent/tools/ai_agent_tool_failure_codec.h"
#include "common/exception_text.h"

namespace app {

namespace {

using common::Json;

class DocumentExecutor final : public AiAgentToolExecutor {
 public:
  QCoro::Task<AiAgentToolResult> execute(AiAgentToolCall call, const AiAgentToolExecutionContext& context) override {
    AiAgentDocumentArguments arguments;
    try {
      arguments = decodeDocumentArguments(call.arguments);
    } catch (const AiAgentToolFailure& failure) {
      co_return invalidToolArguments(call, failure.message());
    }
    if (context.cancellation.isCancelled()) {
      co_return AiAgentToolResult::failure(call.id, call.name, QStringLiteral("cancelled"), QStringLiteral("任务已取消"));
    }
    QElapsedTimer stopwatch;
    stopwatch.start();
    AiAgentToolResult result;
    result.callId = call.id;
    result.toolName = call.name;
    try {
      const DocumentWritten written = service_.create(arguments.content, arguments.format, arguments.overwrite, arguments.path);
      result.data = encodeDocumentWritten(written);
      result.ok = true;
    } catch (const AiAgentToolFailure& refusal) {
      result = refusedToolResult(call, refusal, 0);
    } catch (...) {
      result = AiAgentToolResult::failure(call.id, call.name, QStringLiteral("documentServiceFailed"),
                                          common::exceptionText(std::current_exception()));
    }
    result.durationMs = stopwatch.elapsed();
    co_return result;
  }

 private:
  TextFileAgentDocumentService service_;
};

}  // namespace

AiAgentToolDefinition AiAgentDocumentTools::definition() {
  Json format = Json::object({{"type", "string"}, {"enum", Json::array({"markdown", "md", "text", "txt", "html"})}});
  return {"document.create", "创建 Markdown、TXT 或 HTML 文档；父文件夹不存在时自动创建。",
          Json::object({{"type", "object"},
                        {"properties", Json::object({{"path", Json::object({{"type", "string"}})},
                                                     {"content", Json::object({{"type", "string"}})},
                                                     {"format", format},
                                                     {"overwrite", Json::object({{"type", "boolean"}})}})},
                        {"required", Json::array({"path", "content"})}}),
          AiAgentToolRisk::localWrite, AiAgentCapability::documents};
}

void AiAgentDocumentTools::registerOn(AiAgentToolRegistry& registry) {
  registry.registerTool(definition(), std::make_shared<DocumentExecutor>());
}

}  // namespace app
