#pragma once
// The OCR messages a tool window sends to the main window and the replies it reads back.

#include <QString>

#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/foundation/messaging/message_name.h"
#include "app/features/ocr/ocr_gateway_types.h"
#include "app/shared/tool_session/enveloped_call_messages.h"
#include "common/json.h"

namespace app {

using OcrMessageCall = EnvelopedCall;

// Sends `payload` as `method` in an envelope of kind ocr with `requestId`.
QCoro::Task<common::Json> sendOcrMessage(const OcrMessageCall& call, MessageName method, common::Json payload,
                                         QString requestId);

// The recognition's reply map as the main window gives it; one that is not a map reads as
// {"ok": false, "code": "badResponse"}.
QCoro::Task<common::Json> requestOcrRecognition(OcrMessageCall call, QString imagePath, std::optional<QString> pipelineId,
                                                QString requestId);
OcrRecognizeReply decodeOcrRecognizeReply(const common::Json& reply);

// The map items of the reply's "models" or "pipelines"; anything else reads as an empty list.
std::vector<OcrModelStatusEntry> decodeOcrModelsReply(const common::Json& reply);
std::vector<OcrModelStatusEntry> decodeOcrPipelinesReply(const common::Json& reply);
// None for a payload that is not a map.
std::optional<OcrModelStatusUpdate> decodeOcrStatusChanged(const common::Json& payload);

}  // namespace app
