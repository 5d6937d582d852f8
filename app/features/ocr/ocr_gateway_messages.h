#pragma once
// The OCR messages a tool window sends to the main window and the replies it reads back.

#include <QString>

#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/ocr/messages/ocr_call_messages.h"
#include "app/features/ocr/ocr_gateway_types.h"
#include "app/shared/tool_session/enveloped_call_messages.h"
#include "common/json.h"

namespace app {

using OcrMessageCall = EnvelopedCall;

// The recognition's reply map as the main window gives it; one that is not a map reads as
// {"ok": false, "code": "badResponse"}.
QCoro::Task<common::Json> requestOcrRecognition(OcrMessageCall call, QString imagePath, std::optional<QString> pipelineId,
                                                QString requestId);
OcrRecognizeReply decodeOcrRecognizeReply(const common::Json& reply);
OcrRecognizeReply decodeOcrRecognizeReply(const OcrRecognizeAnswer& answer);

// None for a payload that is not a map.
std::optional<OcrModelStatusUpdate> decodeOcrStatusChanged(const common::Json& payload);
// The same for the change as the message brings it (an empty pipeline id reads as none).
OcrModelStatusUpdate ocrStatusUpdateOf(const OcrStatusChange& change);

}  // namespace app
