#include "app/features/ocr/ocr_gateway_messages.h"

#include "app/core/foundation/values/status_field_messages.h"
#include "app/core/ocr/ocr_messages.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

namespace {

using common::numberOf;
using common::textOf;

OcrPoint pointFrom(const Json& value) {
  if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number()) return {};
  return {value[0].get<double>(), value[1].get<double>()};
}

// A line as the main window encodes it (OcrLine::toJson); a missing or mistyped part reads as zero.
OcrLine lineFrom(const Json& line) {
  OcrLine decoded;
  decoded.text = textOf(line, "text").value_or(QString());
  decoded.confidence = numberOf(line, "confidence").value_or(0);
  decoded.rotationDegrees = static_cast<int>(numberOf(line, "rotationDegrees").value_or(0));
  if (const Json* box = common::objectOf(line, "box"))
    decoded.box = {numberOf(*box, "left").value_or(0), numberOf(*box, "top").value_or(0),
                   numberOf(*box, "right").value_or(0), numberOf(*box, "bottom").value_or(0)};
  if (const Json* polygon = common::arrayOf(line, "polygon"))
    for (std::size_t i = 0; i < decoded.polygon.size() && i < polygon->size(); ++i)
      decoded.polygon[i] = pointFrom((*polygon)[i]);
  return decoded;
}

}  // namespace

QCoro::Task<Json> requestOcrRecognition(OcrMessageCall call, QString imagePath, std::optional<QString> pipelineId,
                                        QString requestId) {
  OcrRecognizeRequest request{.imagePath = std::move(imagePath), .pipelineId = std::move(pipelineId), .requestId = requestId};
  // Named before it is awaited: GCC 12 destroys temporaries of a co_await twice.
  QCoro::Task<OcrRecognizeAnswer> sending =
      envelopedLine(std::move(call), DesktopWindowKind::ocr).send(kOcrRecognize, std::move(request), requestId);
  OcrRecognizeAnswer answer = co_await std::move(sending);
  co_return std::move(answer.wireMap);
}

OcrRecognizeReply decodeOcrRecognizeReply(const Json& reply) {
  if (!reply.is_object()) return {.code = QStringLiteral("badResponse")};
  OcrRecognizeReply decoded{.ok = common::isTrue(reply, "ok"),
                            .code = textOf(reply, "code"),
                            .requestId = textOf(reply, "requestId"),
                            .pipelineId = textOf(reply, "pipelineId"),
                            .modelVersion = textOf(reply, "modelVersion"),
                            .elapsedMs = numberOf(reply, "elapsedMs"),
                            .text = textOf(reply, "text").value_or(QString())};
  if (const Json* lines = common::arrayOf(reply, "lines"))
    for (const Json& line : *lines)
      if (line.is_object()) decoded.lines.push_back(lineFrom(line));
  return decoded;
}

OcrRecognizeReply decodeOcrRecognizeReply(const OcrRecognizeAnswer& answer) { return decodeOcrRecognizeReply(answer.wireMap); }

std::optional<OcrModelStatusUpdate> decodeOcrStatusChanged(const Json& payload) {
  if (const Json* models = common::arrayOf(payload, "models"))
    return OcrModelStatusUpdate{.models = decodeOcrModelStatusEntries(*models)};
  if (!payload.is_object()) return std::nullopt;
  return OcrModelStatusUpdate{.change = decodeOcrModelStatusEntry(payload)};
}

OcrModelStatusUpdate ocrStatusUpdateOf(const OcrStatusChange& change) {
  if (change.models.is_array()) return OcrModelStatusUpdate{.models = decodeOcrModelStatusEntries(change.models)};
  OcrModelStatusEntry entry;
  if (!change.pipelineId.isEmpty()) entry.pipelineId = change.pipelineId;
  entry.selectionId = statusTextOf(change.selectionId);
  entry.installed = statusFlagOf(change.installed);
  entry.downloadState = statusTextOf(change.downloadState);
  entry.progress = statusNumberOf(change.progress);
  entry.remainingSeconds = statusNumberOf(change.remainingSeconds);
  entry.errorMessage = statusTextOf(change.errorMessage);
  return OcrModelStatusUpdate{.change = std::move(entry)};
}

}  // namespace app
