#pragma once

#include <QElapsedTimer>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/agent/tools/ai_agent_schema_codec.h"
#include "app/core/agent/tools/ai_agent_tool.h"
#include "app/core/agent/tools/ai_agent_tool_execution.h"
#include "app/core/agent/tools/ai_agent_tool_result.h"

namespace app {

// Shapes shared by the tools that drive the desktop's own windows.

// "agent-" + kind + "-" + the current microseconds.
QString agentRequestId(const char* kind);

// The failure of a service call: not ok, the code, the failure's text, the elapsed time.
AiAgentToolResult serviceFailure(const AiAgentToolCall& call, const QElapsedTimer& stopwatch, const char* code,
                                 std::exception_ptr failure);

// A tool that makes one call of a window's service and reports what it gave; a failed call is a
// failed result with `failureCode`.
template <class Value>
class ServiceStepExecutor final : public AiAgentToolExecutor {
 public:
  using Step = std::function<QCoro::Task<Value>()>;
  using Report = std::function<AiAgentToolResult(const AiAgentToolCall&, const QElapsedTimer&, Value)>;

  ServiceStepExecutor(Step step, const char* failureCode, Report report)
      : step_(std::move(step)), failureCode_(failureCode), report_(std::move(report)) {}

  QCoro::Task<AiAgentToolResult> execute(AiAgentToolCall call, const AiAgentToolExecutionContext&) override {
    QElapsedTimer stopwatch;
    stopwatch.start();
    Value value;
    try {
      value = co_await step_();
    } catch (...) {
      co_return serviceFailure(call, stopwatch, failureCode_, std::current_exception());
    }
    co_return report_(call, stopwatch, std::move(value));
  }

 private:
  Step step_;
  const char* failureCode_;
  Report report_;
};

// A screenshot image attachment of the size the answer gave, when it gave one.
ToolInput screenshotAttachment(QString assetId, QString path, std::optional<std::int64_t> width = std::nullopt,
                               std::optional<std::int64_t> height = std::nullopt);

}  // namespace app
