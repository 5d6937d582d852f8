#include "app/features/ocr/ocr_gateway_messages.h"

#include "app/core/foundation/foundation_message_names.h"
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

OcrModelStatusEntry entryFrom(const Json& entry) {
  return {.pipelineId = textOf(entry, "pipelineId"),
          .id = textOf(entry, "id"),
          .selectionId = textOf(entry, "selectionId"),
          .installed = common::boolOf(entry, "installed"),
          .selected = common::isTrue(entry, "selected"),
          .downloadState = textOf(entry, "downloadState"),
          .progress = numberOf(entry, "progress"),
          .remainingSeconds = numberOf(entry, "remainingSeconds"),
          .errorMessage = textOf(entry, "errorMessage")};
}

std::vector<OcrModelStatusEntry> mapEntries(const Json& list) {
  std::vector<OcrModelStatusEntry> entries;
  for (const Json& item : list)
    if (item.is_object()) entries.push_back(entryFrom(item));
  return entries;
}

}  // namespace

QCoro::Task<Json> sendOcrMessage(const OcrMessageCall& call, MessageName method, Json payload, QString requestId) {
  return sendEnvelopedMessage(call, DesktopWindowKind::ocr, method, std::move(payload), std::move(requestId));
}

QCoro::Task<Json> requestOcrRecognition(OcrMessageCall call, QString imagePath, std::optional<QString> pipelineId,
                                        QString requestId) {
  Json payload = {{"imagePath", imagePath.toStdString()},
                  {"pipelineId", pipelineId ? Json(pipelineId->toStdString()) : Json()},
                  {"requestId", requestId.toStdString()}};
  QCoro::Task<Json> sending = sendOcrMessage(call, kOcrRecognizeRequested, std::move(payload), requestId);
  const Json reply = co_await std::move(sending);
  if (!reply.is_object()) co_return Json{{"ok", false}, {"code", "badResponse"}};
  co_return reply;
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

std::vector<OcrModelStatusEntry> decodeOcrModelsReply(const Json& reply) {
  const Json* list = common::arrayOf(reply, "models");
  return list ? mapEntries(*list) : std::vector<OcrModelStatusEntry>{};
}

std::vector<OcrModelStatusEntry> decodeOcrPipelinesReply(const Json& reply) {
  const Json* list = common::arrayOf(reply, "pipelines");
  return list ? mapEntries(*list) : std::vector<OcrModelStatusEntry>{};
}

std::optional<OcrModelStatusUpdate> decodeOcrStatusChanged(const Json& payload) {
  if (const Json* models = common::arrayOf(payload, "models")) return OcrModelStatusUpdate{.models = mapEntries(*models)};
  if (!payload.is_object()) return std::nullopt;
  return OcrModelStatusUpdate{.change = entryFrom(payload)};
}

}  // namespace app
