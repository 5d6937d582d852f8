#include "app/core/agent/tools/ai_agent_tool_result_codec.h"

#include "app/core/foundation/values/tool_input_messages.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

Json encodeAiAgentToolResultRecord(const AiAgentToolResult& result) {
  Json list = Json::array();
  for (const ToolInput& input : result.attachments) list.push_back(toJson(input));
  Json value = Json::object();
  value["callId"] = result.callId.toStdString();
  value["toolName"] = result.toolName.toStdString();
  value["ok"] = result.ok;
  value["data"] = result.data ? *result.data : Json();
  value["error"] = common::jsonOrNull(result.error);
  value["code"] = common::jsonOrNull(result.code);
  value["attachments"] = std::move(list);
  value["durationMs"] = result.durationMs;
  return value;
}

}  // namespace app
