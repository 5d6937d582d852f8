#include "app/core/agent/tools/ai_agent_tool_result.h"

namespace app {

using common::Json;

AiAgentToolResult AiAgentToolResult::failure(QString callId, QString toolName, QString code, QString error) {
  AiAgentToolResult result;
  result.callId = std::move(callId);
  result.toolName = std::move(toolName);
  result.code = std::move(code);
  result.error = std::move(error);
  return result;
}

QString AiAgentToolResult::content() const {
  Json value = Json::object();
  value["ok"] = ok;
  value["tool"] = toolName.toStdString();
  if (data) value["data"] = *data;
  if (code) value["code"] = code->toStdString();
  if (error) value["error"] = error->toStdString();
  value["durationMs"] = durationMs;
  return QString::fromStdString(common::writeJson(value));
}

}  // namespace app
