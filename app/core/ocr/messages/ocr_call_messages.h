#pragma once
// The OCR messages' typed requests and replies and their codecs, read and written once.

#include <vector>

#include <QString>

#include "app/core/foundation/values/ocr_status_change.h"
#include "app/core/ocr/messages/ocr_model_status.h"
#include "app/core/ocr/messages/ocr_recognize_request.h"
#include "common/json.h"

namespace app {

// Keys in the sender's order: the OCR window's {"imagePath", "pipelineId" (null for none),
// "requestId"}, or a translation's {"requestId", "attemptId", ["parentRequestId"], "imagePath"}
// when it names an attempt; then the diagnostic flags that are set. Throws std::invalid_argument
// when imagePath, pipelineId or requestId is present but not text. "backend" (else
// "requestedBackend") names the backend when present: an unknown or non-text one asks for auto.
OcrRecognizeRequest decodeOcrRecognizeRequest(const common::Json& payload);
// The backend a text names: "cpu" or "directml" (trimmed, any case); anything else is auto.
InferencePlanBackend ocrBackendNamed(const QString& text);
common::Json encodeOcrRecognizeRequest(const OcrRecognizeRequest& request);

// The recognition's reply map, kept as it came: {"ok": true, ids, elapsedMs, text, language
// fields, lines, [uiDiagnostic]} or {"ok": false, "code", ...}.
struct OcrRecognizeAnswer {
  common::Json wireMap;     // an answer that is no map reads as {"ok": false, "code": "badResponse"}
  bool answeredMap = true;  // false for such an answer
};
OcrRecognizeAnswer decodeOcrRecognizeAnswer(const common::Json& reply);
common::Json encodeOcrRecognizeAnswer(const OcrRecognizeAnswer& answer);

// {"requestId"}: a blank or missing id is refused as "OCR_BAD_REQUEST_ID".
struct OcrCancelRequest {
  QString requestId;
};
struct OcrCancelReply {
  bool cancelled = true;
};
OcrCancelRequest decodeOcrCancelRequest(const common::Json& payload);
common::Json encodeOcrCancelRequest(const OcrCancelRequest& request);
OcrCancelReply decodeOcrCancelReply(const common::Json& reply);
common::Json encodeOcrCancelReply(const OcrCancelReply& reply);

// The reply of "ocr.pipelinesRequested" ({"pipelines": [...]}) or "ocr.modelsRequested"
// ({"models": [...]}): the map items of the list read once, the map kept as it came. A list that
// is missing or no list reads as none.
struct OcrModelStatusList {
  std::vector<OcrModelStatusEntry> entries;
  common::Json wireMap;
};
OcrModelStatusList decodeOcrPipelinesReply(const common::Json& reply);
OcrModelStatusList decodeOcrModelsReply(const common::Json& reply);
common::Json encodeOcrModelStatusList(const OcrModelStatusList& list);

// A status entry read leniently (a missing or mistyped field reads as none), and the map items of a list.
OcrModelStatusEntry decodeOcrModelStatusEntry(const common::Json& entry);
std::vector<OcrModelStatusEntry> decodeOcrModelStatusEntries(const common::Json& list);

// A model action (download, retry, cancel, uninstall): {"pipelineId"}, a blank or missing id
// refused as "OCR_BAD_MODEL_ID"; answered {"accepted": true}.
struct OcrModelRequest {
  QString pipelineId;
};
struct OcrModelAccepted {
  bool accepted = true;
};
OcrModelRequest decodeOcrModelRequest(const common::Json& payload);
common::Json encodeOcrModelRequest(const OcrModelRequest& request);
OcrModelAccepted decodeOcrModelAccepted(const common::Json& reply);
common::Json encodeOcrModelAccepted(const OcrModelAccepted& reply);

// The model choice: {"selectionId"}, a blank or missing id refused as "OCR_BAD_MODEL_ID";
// answered {"ok": true}.
struct OcrModelSelectRequest {
  QString selectionId;
};
struct OcrModelSelectReply {
  bool ok = true;
};
OcrModelSelectRequest decodeOcrModelSelectRequest(const common::Json& payload);
common::Json encodeOcrModelSelectRequest(const OcrModelSelectRequest& request);
OcrModelSelectReply decodeOcrModelSelectReply(const common::Json& reply);
common::Json encodeOcrModelSelectReply(const OcrModelSelectReply& reply);

// "ocr.statusChanged": every field in its order, null where it is unset; a field missing from a
// payload stays missing (status_field_messages.h), the pipeline id reads as empty.
OcrStatusChange decodeOcrStatusChange(const common::Json& payload);
common::Json encodeOcrStatusChange(const OcrStatusChange& change);

}  // namespace app
