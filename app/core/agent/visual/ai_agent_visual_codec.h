#pragma once

#include <qcoro/qcorotask.h>

#include "app/core/agent/tools/ai_agent_window_answer.h"
#include "app/core/agent/visual/ai_agent_visual_types.h"
#include "common/json.h"

namespace app {

// The visual services' answers as the screenshot and colour tools give them to the model.

// {"ok": true, "started": true, "path", "format": "png"} and the picture's "width" and "height":
// both null when no decoder knows the file, left out when decoding it failed.
common::Json encodeVisualOutcome(const AiAgentDesktopObservation& observation);
// {"ok": true, "path", "width", "height", "sourceLabel"} and "originalPath" and "resultPath" when known.
common::Json encodeVisualOutcome(const AiAgentConfirmedCapture& capture);

// The OCR tab's result, or {"ok": false, "code": "visualOcrFailed", "error"} when the wait for it
// failed; a failure to open the tab passes on.
QCoro::Task<AiAgentWindowAnswer> visualOcrAnswer(QCoro::Task<AiAgentWindowAnswer> recognizing);

// The operation's outcome, encoded; its failure passes on.
template <class Outcome>
QCoro::Task<common::Json> visualAnswer(QCoro::Task<Outcome> operation) {
  co_return encodeVisualOutcome(co_await std::move(operation));
}

}  // namespace app
