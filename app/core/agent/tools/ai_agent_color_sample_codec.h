#pragma once

#include <QElapsedTimer>

#include <functional>

#include <qcoro/qcorotask.h>

#include "app/core/agent/tools/ai_agent_color_sample_tools.h"
#include "common/json.h"

namespace app {

// The global colour picker over the functions of the window that supplies it; their reply maps
// are read here.
class AiAgentVisualColorServiceAdapter final : public AiAgentVisualColorService {
 public:
  using Step = std::function<QCoro::Task<common::Json>()>;
  AiAgentVisualColorServiceAdapter(Step start, Step wait) : start_(std::move(start)), wait_(std::move(wait)) {}
  QCoro::Task<AiAgentWindowAnswer> start() override;
  QCoro::Task<AiAgentWindowAnswer> wait() override;

 private:
  Step start_;
  Step wait_;
};

// color.sample.wait's result: the picked sample as data; not ok when the answer says "ok": false.
AiAgentToolResult visualColorWaitResult(const AiAgentToolCall& call, const QElapsedTimer& stopwatch,
                                        AiAgentWindowAnswer answer);

}  // namespace app
