#pragma once

#include <QElapsedTimer>

#include <functional>

#include <qcoro/qcorotask.h>

#include "app/core/agent/tools/ai_agent_color_sample_tools.h"
#include "common/json.h"

namespace app {

// The global colour picker over the functions of the window that supplies it; the start's reply map
// is read here, the pick comes read.
class AiAgentVisualColorServiceAdapter final : public AiAgentVisualColorService {
 public:
  using Start = std::function<QCoro::Task<common::Json>()>;
  using Wait = std::function<QCoro::Task<AiAgentWindowAnswer>()>;
  AiAgentVisualColorServiceAdapter(Start start, Wait wait) : start_(std::move(start)), wait_(std::move(wait)) {}
  QCoro::Task<AiAgentWindowAnswer> start() override;
  QCoro::Task<AiAgentWindowAnswer> wait() override;

 private:
  Start start_;
  Wait wait_;
};

// color.sample.wait's result: the picked sample as data; not ok when the answer says "ok": false.
AiAgentToolResult visualColorWaitResult(const AiAgentToolCall& call, const QElapsedTimer& stopwatch,
                                        AiAgentWindowAnswer answer);

}  // namespace app
