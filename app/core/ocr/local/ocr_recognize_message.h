#pragma once

#include <qcoro/qcorotask.h>

#include "app/core/ocr/local/ocr_inference_service.h"
#include "common/json.h"

namespace app {

// The recognize message's payload as a request. Throws std::invalid_argument when imagePath,
// pipelineId or requestId is present but not text.
OcrRecognizeRequest ocrRecognizeRequestFromJson(const common::Json& payload);

// {"text", "confidence", "rotationDegrees", "box", "polygon"}.
common::Json encodeOcrLine(const OcrLine& line);
common::Json encodeOcrLines(const std::vector<OcrLine>& lines);

// The text users see for the "code" of an OCR reply; a code that is not text reads as "failed".
QString ocrFailureMessageForReplyCode(const common::Json& code);

// The reply map: {"ok": true, ids, elapsedMs, text, language fields, lines, [uiDiagnostic]} or
// {"ok": false, "code", ["error" for inference failures], the error's details}.
common::Json ocrRecognizeReplyToJson(const OcrRecognizeOutcome& outcome);

// Answers one recognize message; the adapter the message handler calls.
QCoro::Task<common::Json> answerOcrRecognize(OcrInferenceService& service, common::Json payload);

}  // namespace app
