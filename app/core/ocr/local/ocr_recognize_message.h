#pragma once

#include <qcoro/qcorotask.h>

#include "app/core/ocr/local/ocr_inference_service.h"
#include "app/core/ocr/messages/ocr_call_messages.h"
#include "common/json.h"

namespace app {

// {"text", "confidence", "rotationDegrees", "box", "polygon"}.
common::Json encodeOcrLine(const OcrLine& line);
common::Json encodeOcrLines(const std::vector<OcrLine>& lines);

// The text users see for the "code" of an OCR reply; a code that is not text reads as "failed".
QString ocrFailureMessageForReplyCode(const common::Json& code);

// The reply map: {"ok": true, ids, elapsedMs, text, language fields, lines, [uiDiagnostic]} or
// {"ok": false, "code", ["error" for inference failures], the error's details}.
common::Json ocrRecognizeReplyToJson(const OcrRecognizeOutcome& outcome);

// Answers one recognize message; the adapter the message handler calls.
QCoro::Task<OcrRecognizeAnswer> answerOcrRecognize(OcrInferenceService& service, OcrRecognizeRequest request);

}  // namespace app
