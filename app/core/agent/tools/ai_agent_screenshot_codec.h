#pragma once

#include <QElapsedTimer>
#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

#include "app/core/agent/tools/ai_agent_screenshot_tools.h"
#include "common/json.h"

namespace app {

// The capture overlay over the functions of the window that supplies it; their reply maps are
// read here.
class AiAgentInteractiveCaptureServiceAdapter final : public AiAgentInteractiveCaptureService {
 public:
  using Step = std::function<QCoro::Task<common::Json>()>;
  AiAgentInteractiveCaptureServiceAdapter(Step start, Step wait) : start_(std::move(start)), wait_(std::move(wait)) {}
  QCoro::Task<AiAgentWindowAnswer> start() override;
  QCoro::Task<AiAgentWindowAnswer> wait() override;

 private:
  Step start_;
  Step wait_;
};

// screenshot.capture's result: the PNG's path and format, the image as the attachment.
AiAgentToolResult screenCaptureResult(const AiAgentToolCall& call, const QElapsedTimer& stopwatch, const QString& path);

// The result of an overlay's answer: its image (and, for screenshot.wait, the annotated one) as
// attachments; not ok without a usable "path" or when the answer says "ok": false.
AiAgentToolResult interactiveCaptureResult(const AiAgentToolCall& call, const QElapsedTimer& stopwatch,
                                           AiAgentWindowAnswer answer);

}  // namespace app
