#pragma once
// What the agent's visual OCR receives from the OCR window.

#include <QString>

#include <vector>

#include "app/core/ocr/local/ocr_line.h"
#include "app/features/ocr/ocr_state.h"
#include "common/json.h"

namespace app {

// The result map of a finished state with the lines of its local recognition.
common::Json encodeOcrAgentResult(const OcrState& state, const std::vector<OcrLine>& lines);
// The answer to an agent request whose input or request gave way to another.
common::Json encodeOcrAgentRequestReplaced(const QString& agentRequestId);

}  // namespace app
