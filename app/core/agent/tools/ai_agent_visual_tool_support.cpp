#include "app/core/agent/tools/ai_agent_visual_tool_support.h"

#include "common/clock.h"
#include "common/exception_text.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

Json schemaOf(const char* type, const char* description) {
  Json schema = Json::object({{"type", type}});
  if (description) schema["description"] = description;
  return schema;
}

Json objectSchema(Json properties, Json required, bool open) {
  Json schema = Json::object({{"type", "object"}, {"properties", std::move(properties)}});
  if (!required.empty()) schema["required"] = std::move(required);
  if (!open) schema["additionalProperties"] = false;
  return schema;
}

QString agentRequestId(const char* kind) {
  return QStringLiteral("agent-%1-%2").arg(QString::fromUtf8(kind)).arg(common::systemClock().wallMicros());
}

AiAgentToolResult serviceFailure(const AiAgentToolCall& call, const QElapsedTimer& stopwatch, const char* code,
                                 std::exception_ptr failure) {
  AiAgentToolResult result =
      AiAgentToolResult::failure(call.id, call.name, QString::fromUtf8(code), common::exceptionText(failure));
  result.durationMs = stopwatch.elapsed();
  return result;
}

ToolInput screenshotAttachment(QString assetId, QString path, const Json& answer) {
  ToolInput input;
  input.assetId = std::move(assetId);
  input.kind = ToolInputKind::screenshot;
  input.path = std::move(path);
  input.revision = 1;
  input.width = common::truncatedIntegerOf(answer, "width");
  input.height = common::truncatedIntegerOf(answer, "height");
  return input;
}

}  // namespace app
