#pragma once

#include <QElapsedTimer>
#include <QString>

#include <exception>

#include "app/core/agent/tools/ai_agent_tool.h"
#include "app/core/agent/tools/ai_agent_tool_result.h"
#include "common/json.h"

namespace app {

// Shapes shared by the tools that drive the desktop's own windows.

// {"type": type} with an optional description.
common::Json schemaOf(const char* type, const char* description = nullptr);
// An object schema of these properties; "additionalProperties": false unless `open`.
common::Json objectSchema(common::Json properties, common::Json required = common::Json::array(), bool open = false);

// "agent-" + kind + "-" + the current microseconds.
QString agentRequestId(const char* kind);

// The failure of a service call: not ok, the code, the failure's text, the elapsed time.
AiAgentToolResult serviceFailure(const AiAgentToolCall& call, const QElapsedTimer& stopwatch, const char* code,
                                 std::exception_ptr failure);

// A screenshot image attachment; width and height are numbers of `answer` truncated, none otherwise.
ToolInput screenshotAttachment(QString assetId, QString path, const common::Json& answer);

}  // namespace app
