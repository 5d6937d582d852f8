#include "app/features/ocr/ocr_session_codec.h"

#include "app/core/foundation/values/tool_input_messages.h"
#include "app/features/ocr/ocr_controller.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

namespace {

using common::nonEmptyText;
using common::textOf;

Json rectToJson(const QRectF& rect) {
  return Json{{"left", rect.left()}, {"top", rect.top()}, {"width", rect.width()}, {"height", rect.height()}};
}

std::optional<QRectF> rectFromJson(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  for (const char* key : {"left", "top", "width", "height"}) {
    const auto it = value.find(key);
    if (it == value.end() || !it->is_number()) return std::nullopt;
  }
  return QRectF(value["left"].get<double>(), value["top"].get<double>(), value["width"].get<double>(),
                value["height"].get<double>());
}

std::optional<ToolInput> inputFrom(const Json& value) {
  try {
    return toolInputFromJson(value);
  } catch (const common::JsonTypeError&) {
    return std::nullopt;
  }
}

}  // namespace

Json exportOcrSession(const OcrController& controller) {
  const OcrState& s = controller.state();
  const std::optional<CloudOcrModelOption>& cloudOption = controller.cloudOption();
  return Json{{"sessionId", s.sessionId.toStdString()},
              {"originalInput", s.originalInput ? toJson(*s.originalInput) : Json()},
              {"input", s.input ? toJson(*s.input) : Json()},
              {"cropRect", s.cropRectOnOriginal ? rectToJson(*s.cropRectOnOriginal) : Json()},
              {"status", ocrStatusName(s.status).toStdString()},
              {"source", ocrSourceName(s.source).toStdString()},
              {"cloudTier", s.cloudTier ? Json(ocrCloudTierName(*s.cloudTier).toStdString()) : Json()},
              {"modelId", s.modelId.toStdString()},
              {"language", s.language.toStdString()},
              {"recognizedText", s.recognizedText.toStdString()},
              {"editedText", s.editedText.toStdString()},
              {"manuallyEdited", s.manuallyEdited},
              {"requestRevision", s.requestRevision},
              {"error", common::jsonOrNull(s.error)},
              {"completedPipelineId", common::jsonOrNull(s.completedPipelineId)},
              {"completedModelVersion", common::jsonOrNull(s.completedModelVersion)},
              {"completedRequestId", common::jsonOrNull(s.completedRequestId)},
              {"providerId", common::jsonOrNull(s.providerId)},
              {"modelAlias", common::jsonOrNull(s.modelAlias)},
              {"cloudModelId", cloudOption ? Json(cloudOption->cloudModelId.toStdString()) : Json()},
              {"durationMs", s.durationMs ? Json(*s.durationMs) : Json()},
              {"history", s.history ? toJson(*s.history) : Json()}};
}

std::optional<OcrSessionSnapshot> decodeOcrSession(const Json& session) {
  if (!session.is_object()) return std::nullopt;
  const Json& error = common::memberOrNull(session, "error");
  if (!error.is_null() && !error.is_string()) throw common::JsonTypeError("error", "string", common::jsonTypeName(error));
  OcrSessionSnapshot s;
  s.requestRevision = common::jsonTruncated(session, "requestRevision").value_or(0);
  s.durationMs = common::jsonTruncated(session, "durationMs");
  if (error.is_string()) s.error = QString::fromStdString(error.get<std::string>());
  s.sessionId = textOf(session, "sessionId");
  s.originalInput = inputFrom(common::memberOrNull(session, "originalInput"));
  s.input = inputFrom(common::memberOrNull(session, "input"));
  s.cropRect = rectFromJson(common::memberOrNull(session, "cropRect"));
  s.status = ocrStatusFromName(textOf(session, "status").value_or(QString()));
  s.source = ocrSourceFromName(textOf(session, "source").value_or(QString()));
  s.cloudTier = ocrCloudTierFromName(textOf(session, "cloudTier").value_or(QString()));
  s.modelId = textOf(session, "modelId");
  s.language = textOf(session, "language");
  s.recognizedText = textOf(session, "recognizedText").value_or(QString());
  s.editedText = textOf(session, "editedText").value_or(QString());
  s.manuallyEdited = common::isTrue(session, "manuallyEdited");
  s.completedPipelineId = nonEmptyText(session, "completedPipelineId");
  s.completedModelVersion = nonEmptyText(session, "completedModelVersion");
  s.completedRequestId = textOf(session, "completedRequestId");
  s.providerId = nonEmptyText(session, "providerId");
  s.cloudModelId = nonEmptyText(session, "cloudModelId");
  s.modelAlias = nonEmptyText(session, "modelAlias");
  s.history = historyToolContextFromJson(common::memberOrNull(session, "history"));
  return s;
}

void restoreOcrSession(OcrController& controller, const Json& session) {
  if (const std::optional<OcrSessionSnapshot> snapshot = decodeOcrSession(session)) controller.restoreSession(*snapshot);
}

}  // namespace app
