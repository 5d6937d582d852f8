#pragma once

#include <QElapsedTimer>
#include <QString>

#include <cstdint>
#include <exception>
#include <optional>

#include "app/core/agent/tools/ai_agent_schema_codec.h"
#include "app/core/agent/tools/ai_agent_tool.h"
#include "app/core/agent/tools/ai_agent_tool_result.h"

namespace app {

// Shapes shared by the tools that drive the desktop's own windows.

// "agent-" + kind + "-" + the current microseconds.
QString agentRequestId(const char* kind);

// The failure of a service call: not ok, the code, the failure's text, the elapsed time.
AiAgentToolResult serviceFailure(const AiAgentToolCall& call, const QElapsedTimer& stopwatch, const char* code,
                                 std::exception_ptr failure);

// A screenshot image attachment of the size the answer gave, when it gave one.
ToolInput screenshotAttachment(QString assetId, QString path, std::optional<std::int64_t> width = std::nullopt,
                               std::optional<std::int64_t> height = std::nullopt);

}  // namespace app
