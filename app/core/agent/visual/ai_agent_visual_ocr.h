#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/agent/visual/ai_agent_visual_hubs.h"
#include "app/core/foundation/messaging/message_name.h"
#include "app/core/foundation/values/desktop_window_kind.h"
#include "app/core/tool_windows/coordinator/tool_window_input_file_messages.h"
#include "common/coded_failure.h"
#include "common/json.h"
#include "common/lifetime.h"

namespace app {

// The wait for the OCR tab's result failed after the tab was opened (its time-out, a cancel, a newer
// request); what() is the wait's text.
class AiAgentVisualOcrFailure : public common::CodedFailure {
 public:
  explicit AiAgentVisualOcrFailure(const QString& message)
      : CodedFailure(message.toStdString(), QStringLiteral("visualOcrFailed"), message, nullptr) {}
};

// Where a visual OCR of an agent waits for the OCR tab's result, one slot per agent request id.
class AiAgentVisualOcrHub : public AiAgentRequestHub {
 public:
  explicit AiAgentVisualOcrHub(std::chrono::milliseconds waitLimit = std::chrono::seconds(135),
                               common::DelayScheduler* timers = nullptr);
};

// The window's visual OCR for an agent: opens the image in an OCR tab through the main window and
// waits for that tab's result. The hub outlives it; a recognition still open when it goes (its
// window closed) ends with the "WINDOW_CLOSED" ChannelError and touches neither it nor the hub.
class AiAgentWindowVisualOcr {
 public:
  using Invoke = MainWindowInvoke;

  AiAgentWindowVisualOcr(AiAgentVisualOcrHub& hub, Invoke invokeMain,
                          std::chrono::milliseconds openLimit = std::chrono::seconds(135))
      : hub_(hub), invokeMain_(std::move(invokeMain)), openLimit_(openLimit) {}

  const std::optional<QString>& activeRequestId() const { return activeRequestId_; }

  // The tab's result map; throws AiAgentVisualOcrFailure when the wait fails after the tab was
  // opened, and the open's own failure when it could not open the tab.
  QCoro::Task<AiAgentWindowAnswer> recognize(QString imagePath, QString pipelineId, QString requestId);

 private:
  QCoro::Task<void> openTab(QString imagePath, QString pipelineId, QString requestId);

  AiAgentVisualOcrHub& hub_;
  Invoke invokeMain_;
  std::chrono::milliseconds openLimit_;
  std::optional<QString> activeRequestId_;
  common::Lifetime lifetime_;  // last: it ends first
};

}  // namespace app
