#include "app/core/ocr/messages/ocr_call_messages.h"

#include <stdexcept>
#include <string>

#include "app/core/foundation/channel/channel_error.h"
#include "app/core/foundation/values/status_field_messages.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

namespace {

std::string utf8(const QString& text) { return text.toStdString(); }

std::optional<QString> textField(const common::JsonField& field) {
  const Json* value = field.given();
  if (!value) return std::nullopt;
  if (!value->is_string()) throw std::invalid_argument("OCR request field " + std::string(field.key) + " must be text");
  return QString::fromStdString(value->get<std::string>());
}

void putText(Json& map, const char* key, const std::optional<QString>& text) {
  if (text) map[key] = utf8(*text);
}

// A model message's id: non-blank text, else refused as "OCR_BAD_MODEL_ID".
QString modelIdOf(const std::optional<QString>& id) {
  if (!id) throw ChannelError(QStringLiteral("OCR_BAD_MODEL_ID"), QString());
  return *id;
}

OcrModelStatusList statusListOf(const Json* list, const Json& reply) {
  return {.entries = list ? decodeOcrModelStatusEntries(*list) : std::vector<OcrModelStatusEntry>{}, .wireMap = reply};
}

}  // namespace

OcrRecognizeRequest decodeOcrRecognizeRequest(const Json& payload) {
  OcrRecognizeRequest request;
  request.imagePath = textField(common::fieldOf(payload, "imagePath"));
  request.pipelineId = textField(common::fieldOf(payload, "pipelineId"));
  request.requestId = textField(common::fieldOf(payload, "requestId"));
  request.attemptId = common::textOf(payload, "attemptId");
  request.parentRequestId = common::textOf(payload, "parentRequestId");
  request.benchmark = common::boolOf(payload, "benchmark").value_or(false);
  request.diagnostic = common::boolOf(payload, "diagnostic").value_or(false);
  for (const char* key : {"backend", "requestedBackend"}) {
    const auto found = payload.find(key);
    if (found != payload.end() && !found->is_null()) {
      request.backend = ocrBackendNamed(common::textOf(payload, key).value_or(QString()));
      break;
    }
  }
  request.requestType = common::textOf(payload, "requestType");
  return request;
}

InferencePlanBackend ocrBackendNamed(const QString& text) {
  const QString value = text.trimmed().toLower();
  if (value == QLatin1String("cpu")) return InferencePlanBackend::cpu;
  if (value == QLatin1String("directml")) return InferencePlanBackend::directml;
  return InferencePlanBackend::autoSelect;
}

Json encodeOcrRecognizeRequest(const OcrRecognizeRequest& request) {
  Json payload = Json::object();
  if (request.attemptId) {
    putText(payload, "requestId", request.requestId);
    putText(payload, "attemptId", request.attemptId);
    putText(payload, "parentRequestId", request.parentRequestId);
    putText(payload, "imagePath", request.imagePath);
    putText(payload, "pipelineId", request.pipelineId);
  } else {
    putText(payload, "imagePath", request.imagePath);
    payload["pipelineId"] = request.pipelineId ? Json(utf8(*request.pipelineId)) : Json();
    putText(payload, "requestId", request.requestId);
    putText(payload, "parentRequestId", request.parentRequestId);
  }
  if (request.benchmark) payload["benchmark"] = true;
  if (request.diagnostic) payload["diagnostic"] = true;
  if (request.backend) payload["backend"] = utf8(wireName(*request.backend));
  putText(payload, "requestType", request.requestType);
  return payload;
}

OcrRecognizeAnswer decodeOcrRecognizeAnswer(const Json& reply) {
  if (!reply.is_object()) return {.wireMap = Json{{"ok", false}, {"code", "badResponse"}}, .answeredMap = false};
  return {.wireMap = reply};
}

Json encodeOcrRecognizeAnswer(const OcrRecognizeAnswer& answer) { return answer.wireMap; }

OcrCancelRequest decodeOcrCancelRequest(const Json& payload) {
  const std::optional<QString> id = common::nonEmptyText(payload, "requestId");
  if (!id) throw ChannelError(QStringLiteral("OCR_BAD_REQUEST_ID"), QString());
  return {.requestId = *id};
}

Json encodeOcrCancelRequest(const OcrCancelRequest& request) { return Json{{"requestId", utf8(request.requestId)}}; }

OcrCancelReply decodeOcrCancelReply(const Json& reply) { return {.cancelled = common::isTrue(reply, "cancelled")}; }

Json encodeOcrCancelReply(const OcrCancelReply& reply) { return Json{{"cancelled", reply.cancelled}}; }

OcrModelStatusList decodeOcrPipelinesReply(const Json& reply) {
  return statusListOf(common::arrayOf(reply, "pipelines"), reply);
}

OcrModelStatusList decodeOcrModelsReply(const Json& reply) { return statusListOf(common::arrayOf(reply, "models"), reply); }

Json encodeOcrModelStatusList(const OcrModelStatusList& list) { return list.wireMap; }

OcrModelStatusEntry decodeOcrModelStatusEntry(const Json& entry) {
  using common::numberOf;
  using common::textOf;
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

std::vector<OcrModelStatusEntry> decodeOcrModelStatusEntries(const Json& list) {
  std::vector<OcrModelStatusEntry> entries;
  for (const Json& item : list)
    if (item.is_object()) entries.push_back(decodeOcrModelStatusEntry(item));
  return entries;
}

OcrModelRequest decodeOcrModelRequest(const Json& payload) {
  return {.pipelineId = modelIdOf(common::nonBlankText(payload, "pipelineId"))};
}

Json encodeOcrModelRequest(const OcrModelRequest& request) { return Json{{"pipelineId", utf8(request.pipelineId)}}; }

OcrModelAccepted decodeOcrModelAccepted(const Json& reply) { return {.accepted = common::isTrue(reply, "accepted")}; }

Json encodeOcrModelAccepted(const OcrModelAccepted& reply) { return Json{{"accepted", reply.accepted}}; }

OcrModelSelectRequest decodeOcrModelSelectRequest(const Json& payload) {
  return {.selectionId = modelIdOf(common::nonBlankText(payload, "selectionId"))};
}

Json encodeOcrModelSelectRequest(const OcrModelSelectRequest& request) {
  return Json{{"selectionId", utf8(request.selectionId)}};
}

OcrModelSelectReply decodeOcrModelSelectReply(const Json& reply) { return {.ok = common::isTrue(reply, "ok")}; }

Json encodeOcrModelSelectReply(const OcrModelSelectReply& reply) { return Json{{"ok", reply.ok}}; }

OcrStatusChange decodeOcrStatusChange(const Json& payload) {
  OcrStatusChange c{.pipelineId = common::textOf(payload, "pipelineId").value_or(QString())};
  readStatusFields(payload, {{"selectionId", &c.selectionId}, {"status", &c.status}, {"downloadState", &c.downloadState},
                             {"installed", &c.installed}, {"progress", &c.progress},
                             {"remainingSeconds", &c.remainingSeconds}, {"errorCode", &c.errorCode},
                             {"errorMessage", &c.errorMessage}, {"models", &c.models}});
  return c;
}

Json encodeOcrStatusChange(const OcrStatusChange& c) {
  Json payload = Json::object();
  writeStatusFields(payload, {{"selectionId", &c.selectionId}});
  payload["pipelineId"] = utf8(c.pipelineId);
  writeStatusFields(payload, {{"status", &c.status}, {"downloadState", &c.downloadState}, {"installed", &c.installed},
                              {"progress", &c.progress}, {"remainingSeconds", &c.remainingSeconds},
                              {"errorCode", &c.errorCode}, {"errorMessage", &c.errorMessage}, {"models", &c.models}});
  return payload;
}

}  // namespace app
