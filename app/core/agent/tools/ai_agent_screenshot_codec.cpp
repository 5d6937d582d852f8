#include "app/core/agent/tools/ai_agent_screenshot_codec.h"

#include "app/core/agent/tools/ai_agent_visual_tool_support.h"
#include "app/core/agent/tools/ai_agent_window_answer_codec.h"
#include "common/clock.h"

namespace app {

namespace {

using common::Json;

QString micros() { return QString::number(common::systemClock().wallMicros()); }

}  // namespace

QCoro::Task<AiAgentWindowAnswer> AiAgentInteractiveCaptureServiceAdapter::start() {
  co_return decodeAiAgentWindowAnswer(co_await start_());
}

QCoro::Task<AiAgentWindowAnswer> AiAgentInteractiveCaptureServiceAdapter::wait() {
  co_return decodeAiAgentWindowAnswer(co_await wait_());
}

AiAgentToolResult screenCaptureResult(const AiAgentToolCall& call, const QElapsedTimer& stopwatch, const QString& path) {
  AiAgentToolResult result;
  result.callId = call.id;
  result.toolName = call.name;
  result.ok = true;
  result.data = Json{{"path", path.toStdString()}, {"format", "png"}};
  result.attachments.push_back(screenshotAttachment(QStringLiteral("agent-screenshot-") + micros(), path));
  result.durationMs = stopwatch.elapsed();
  return result;
}

AiAgentToolResult interactiveCaptureResult(const AiAgentToolCall& call, const QElapsedTimer& stopwatch,
                                           AiAgentWindowAnswer answer) {
  AiAgentToolResult result;
  result.callId = call.id;
  result.toolName = call.name;
  const bool accepted = answer.ok != false;
  result.ok = accepted && answer.path.has_value();
  if (answer.path) {
    result.attachments.push_back(screenshotAttachment(QStringLiteral("agent-visual-capture-") + micros(), *answer.path,
                                                      answer.width, answer.height));
    if (call.name == QLatin1String("screenshot.wait") && answer.resultPath && *answer.resultPath != *answer.path) {
      result.attachments.push_back(screenshotAttachment(QStringLiteral("agent-capture-result-") + call.id,
                                                        *answer.resultPath, answer.width, answer.height));
    }
  }
  if (!result.ok) {
    result.code = QStringLiteral("visualCaptureResultMissing");
    result.error = QStringLiteral("可视化截图没有返回有效图片路径");
  }
  result.data = std::move(answer.answer);
  result.durationMs = stopwatch.elapsed();
  return result;
}

}  // namespace app
