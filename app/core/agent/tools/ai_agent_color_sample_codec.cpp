#include "app/core/agent/tools/ai_agent_color_sample_codec.h"

#include "app/core/agent/tools/ai_agent_window_answer_codec.h"

namespace app {

QCoro::Task<AiAgentWindowAnswer> AiAgentVisualColorServiceAdapter::start() {
  co_return decodeAiAgentWindowAnswer(co_await start_());
}

QCoro::Task<AiAgentWindowAnswer> AiAgentVisualColorServiceAdapter::wait() { co_return co_await wait_(); }

AiAgentToolResult visualColorWaitResult(const AiAgentToolCall& call, const QElapsedTimer& stopwatch,
                                        AiAgentWindowAnswer answer) {
  answer = mapOrBadResponse(std::move(answer));
  AiAgentToolResult result;
  result.callId = call.id;
  result.toolName = call.name;
  result.ok = answer.ok != false;
  if (!result.ok) {
    result.code = answer.code.value_or(QStringLiteral("visualColorFailed"));
    result.error = answer.error;
  }
  result.data = std::move(answer.answer);
  result.durationMs = stopwatch.elapsed();
  return result;
}

}  // namespace app
