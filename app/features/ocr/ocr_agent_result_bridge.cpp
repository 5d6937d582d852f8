#include "app/features/ocr/ocr_agent_result_bridge.h"

#include <QTimer>

#include "app/core/agent/tools/ai_agent_window_answer_codec.h"
#include "app/core/agent/visual/ai_agent_visual_ocr.h"
#include "app/features/ocr/ocr_agent_result_codec.h"
#include "app/features/ocr/ocr_controller.h"

namespace app {

OcrAgentResultBridge::OcrAgentResultBridge(OcrController& controller, AiAgentVisualOcrHub& hub, Later later,
                                           QObject* parent)
    : QObject(parent), controller_(controller), hub_(hub), later_(std::move(later)) {
  if (!later_) later_ = [](std::function<void()> run) { QTimer::singleShot(0, std::move(run)); };
  connect(&controller_, &OcrController::stateChanged, this, &OcrAgentResultBridge::onChange);
}

OcrAgentResultBridge::~OcrAgentResultBridge() { *alive_ = false; }

void OcrAgentResultBridge::onChange(const OcrState& previous, const OcrState& next) {
  if (previous.agentRequestId && previous.status == OcrStatus::recognizing &&
      (next.agentRequestId != previous.agentRequestId || next.status == OcrStatus::idle ||
       !sameToolInput(next.input, previous.input))) {
    hub_.complete(*previous.agentRequestId,
                  decodeAiAgentWindowAnswer(encodeOcrAgentRequestReplaced(*previous.agentRequestId)));
  }
  if (!next.agentRequestId || !isFinalOcrStatus(next.status)) return;
  const QString id = *next.agentRequestId;
  const std::vector<OcrLine> lines =
      next.status == OcrStatus::success ? controller_.agentTextLines() : std::vector<OcrLine>{};
  const std::optional<ToolInput> input = next.input;
  const OcrStatus status = next.status;
  // A change made in this same step (a new input or request) wins over this completion.
  later_([this, alive = alive_, id, lines, input, status] {
    if (!*alive) return;
    const OcrState& now = controller_.state();
    if (now.agentRequestId != id || !sameToolInput(now.input, input) || now.status != status) return;
    hub_.complete(id, decodeAiAgentWindowAnswer(encodeOcrAgentResult(now, lines)));
    controller_.clearAgentRequestId();
  });
}

}  // namespace app
