#include "app/core/annotation/annotation_editor_messages.h"

#include <QRegularExpression>

#include "app/core/foundation/values/tool_input_messages.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

namespace {

std::string utf8(const QString& text) { return text.toStdString(); }

std::optional<QRgb> agentColor(QString text) {
  text = text.trimmed();
  if (text.startsWith(QLatin1Char('#'))) text.remove(0, 1);
  static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]+$"));
  if ((text.size() != 6 && text.size() != 8) || !hex.match(text).hasMatch()) return std::nullopt;
  const uint rgb = text.left(6).toUInt(nullptr, 16);
  const uint alpha = text.size() == 8 ? text.mid(6, 2).toUInt(nullptr, 16) : 0xFF;
  return QRgb((alpha << 24) | rgb);
}

Json singleKey(const char* key, Json value) {
  Json out = Json::object();
  out[key] = std::move(value);
  return out;
}

}  // namespace

AnnotationSelectToolRequest AnnotationSelectToolRequest::named(QString name) {
  const std::optional<MarkType> tool = enumByName<MarkType>(name.toStdString());
  return {.name = std::move(name), .tool = tool};
}

AnnotationSetColorRequest AnnotationSetColorRequest::of(QString text) {
  const std::optional<QRgb> color = agentColor(text);
  return {.text = std::move(text), .color = color};
}

bool AnnotationEditorAnswer::ok() const { return common::isTrue(map, "ok"); }

std::optional<QString> AnnotationEditorAnswer::text(const char* key) const { return common::nonEmptyText(map, key); }

AnnotationLoadImageRequest decodeAnnotationLoadImageRequest(const Json& payload) {
  AnnotationLoadImageRequest request;
  request.transfer = toolTransferFromJson(payload.value("transfer", Json()));
  if (const Json* expected = common::givenMemberOf(payload, "expectedRecordId")) {
    if (expected->is_string())
      request.expectedRecordId = QString::fromStdString(expected->get<std::string>());
    else
      request.expectsUnnamedRecord = true;
  }
  return request;
}

Json encodeAnnotationLoadImageRequest(const AnnotationLoadImageRequest& request) {
  Json payload = Json::object();
  if (request.transfer) payload["transfer"] = toJson(*request.transfer);
  if (request.expectedRecordId)
    payload["expectedRecordId"] = utf8(*request.expectedRecordId);
  else if (request.expectsUnnamedRecord)
    payload["expectedRecordId"] = false;
  return payload;
}

AnnotationOpenHistoryRequest decodeAnnotationOpenHistoryRequest(const Json& payload) {
  return {.recordId = common::textOf(payload, "recordId").value_or(QString())};
}

Json encodeAnnotationOpenHistoryRequest(const AnnotationOpenHistoryRequest& request) {
  return singleKey("recordId", utf8(request.recordId));
}

AnnotationSelectToolRequest decodeAnnotationSelectToolRequest(const Json& payload) {
  const Json tool = payload.value("tool", Json());
  return AnnotationSelectToolRequest::named(tool.is_string() ? QString::fromStdString(tool.get<std::string>()) : QString());
}

Json encodeAnnotationSelectToolRequest(const AnnotationSelectToolRequest& request) {
  return singleKey("tool", utf8(request.name));
}

AnnotationSetColorRequest decodeAnnotationSetColorRequest(const Json& payload) {
  const Json color = payload.value("color", Json());
  if (!color.is_string()) return {};
  return AnnotationSetColorRequest::of(QString::fromStdString(color.get<std::string>()));
}

Json encodeAnnotationSetColorRequest(const AnnotationSetColorRequest& request) {
  return singleKey("color", utf8(request.text));
}

AnnotationAgentArguments decodeAnnotationAgentArguments(const Json& payload) { return {.arguments = payload}; }

Json encodeAnnotationAgentArguments(const AnnotationAgentArguments& request) { return request.arguments; }

AnnotationSaveHistoryRequest decodeAnnotationSaveHistoryRequest(const Json& payload) {
  return {.imagePath = common::textOf(payload, "imagePath").value_or(QString())};
}

Json encodeAnnotationSaveHistoryRequest(const AnnotationSaveHistoryRequest& request) {
  return singleKey("imagePath", utf8(request.imagePath));
}

AnnotationExportRequest decodeAnnotationExportRequest(const Json& payload) {
  return {.outputPath = common::textOf(payload, "outputPath"), .overwrite = common::isTrue(payload, "overwrite")};
}

Json encodeAnnotationExportRequest(const AnnotationExportRequest& request) {
  Json payload = Json::object();
  if (request.outputPath) payload["outputPath"] = utf8(*request.outputPath);
  payload["overwrite"] = request.overwrite;
  return payload;
}

AnnotationEditorAnswer decodeAnnotationEditorAnswer(const Json& reply) {
  if (!reply.is_object()) return {.map = Json{{"ok", false}, {"code", "badResponse"}}};
  return {.map = reply};
}

Json encodeAnnotationEditorAnswer(const AnnotationEditorAnswer& answer) { return answer.map; }

}  // namespace app
