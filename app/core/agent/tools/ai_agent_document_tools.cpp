#include "app/core/agent/tools/ai_agent_document_tools.h"

#include <QElapsedTimer>

#include "app/core/agent/tools/ai_agent_tool_arguments.h"
#include "app/core/agent/tools/text_file_agent_document_service.h"
#include "common/exception_text.h"
#include "common/json_fields.h"

namespace app {

namespace {

using common::Json;

class DocumentExecutor final : public AiAgentToolExecutor {
 public:
  QCoro::Task<AiAgentToolResult> execute(AiAgentToolCall call, const AiAgentToolExecutionContext& context) override {
    const auto path = common::trimmedText(call.arguments, "path");
    const auto content = call.arguments.find("content");
    if (!path || content == call.arguments.end() || !content->is_string()) {
      co_return invalidToolArguments(call, QStringLiteral("path 和 content 不能为空"));
    }
    if (context.cancellation.isCancelled()) {
      co_return AiAgentToolResult::failure(call.id, call.name, QStringLiteral("cancelled"), QStringLiteral("任务已取消"));
    }
    const QString format = common::trimmedText(call.arguments, "format").value_or(QStringLiteral("markdown"));
    QElapsedTimer stopwatch;
    stopwatch.start();
    Json reply;
    try {
      reply = service_.create(QString::fromStdString(content->get<std::string>()), format,
                              common::isTrue(call.arguments, "overwrite"), *path);
    } catch (...) {
      auto failed = AiAgentToolResult::failure(call.id, call.name, QStringLiteral("documentServiceFailed"),
                                               common::exceptionText(std::current_exception()));
      failed.durationMs = stopwatch.elapsed();
      co_return failed;
    }
    AiAgentToolResult result;
    result.callId = call.id;
    result.toolName = call.name;
    result.ok = common::boolOf(reply, "ok").value_or(false);
    if (!result.ok) {
      result.code = common::textOf(reply, "code");
      result.error = common::textOf(reply, "error");
    }
    result.data = std::move(reply);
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
