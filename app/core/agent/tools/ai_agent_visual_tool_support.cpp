#include "app/core/agent/tools/ai_agent_visual_tool_support.h"

#include "common/clock.h"
#include "common/exception_text.h"

namespace app {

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

ToolInput screenshotAttachment(QString assetId, QString path, std::optional<std::int64_t> width,
                               std::optional<std::int64_t> height) {
  ToolInput input;
  input.assetId = std::move(assetId);
  input.kind = ToolInputKind::screenshot;
  input.path = std::move(path);
  input.revision = 1;
  input.width = width;
  input.height = height;
  return input;
}

}  // namespace app
