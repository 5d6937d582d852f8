#include "app/core/agent/visual/ai_agent_annotation_messages.h"

#include <QImageReader>

#include <stdexcept>

#include "app/core/annotation/annotation_message_names.h"
#include "app/core/foundation/values/tool_input.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

QCoro::Task<Json> AiAgentAnnotationMessages::call(MessageName method, Json payload) {
  const Json reply = co_await invokeMain_(DesktopWindowKind::annotationEditor, method, std::move(payload));
  // A reply that is no map says nothing about the edit; it must not read as done.
  co_return reply.is_object() ? reply : Json{{"ok", false}, {"code", "badResponse"}};
}

QCoro::Task<Json> AiAgentAnnotationMessages::openInAnnotationEditor(QString imagePath) {
  const QImage image = QImageReader(imagePath).read();
  if (image.isNull()) throw std::runtime_error("标注原图无法解码");
  const ToolTransfer transfer = ToolTransferCodec::fromCapture(DesktopWindowKind::annotationEditor, imagePath, image.width(),
                                                               image.height(), {.sourceLabel = QStringLiteral("Work 可视化截图")});
  Json sent = {{"transfer", toJson(transfer)}};
  const Json reply = co_await call(kAnnotationEditorLoadImage, std::move(sent));
  if (common::isTrue(reply, "ok") && reply.value("imagePath", Json()) == Json(imagePath.toStdString())) co_return reply;
  std::string why = "unknown";
  for (const char* key : {"code", "error"}) {
    const Json value = reply.value(key, Json());
    if (value.is_string() && !value.get<std::string>().empty()) why = value.get<std::string>();
  }
  throw std::runtime_error("批注编辑器未确认目标原图载入：" + why);
}

QCoro::Task<Json> AiAgentAnnotationMessages::inspectAnnotation() {
  co_return co_await call(kAnnotationEditorInspect, Json::object());
}

QCoro::Task<Json> AiAgentAnnotationMessages::openAnnotationHistory(QString recordId) {
  Json sent = {{"recordId", recordId.toStdString()}};
  co_return co_await call(kAnnotationEditorOpenHistory, std::move(sent));
}

QCoro::Task<Json> AiAgentAnnotationMessages::addAnnotationMark(Json arguments) {
  co_return co_await call(kAnnotationEditorAddMark, std::move(arguments));
}

QCoro::Task<Json> AiAgentAnnotationMessages::setAnnotationSequence(Json arguments) {
  co_return co_await call(kAnnotationEditorSetSequence, std::move(arguments));
}

QCoro::Task<Json> AiAgentAnnotationMessages::updateAnnotationText(Json arguments) {
  co_return co_await call(kAnnotationEditorUpdateText, std::move(arguments));
}

QCoro::Task<Json> AiAgentAnnotationMessages::saveAnnotationHistory(QString imagePath) {
  Json sent = {{"imagePath", imagePath.toStdString()}};
  co_return co_await call(kAnnotationEditorSaveHistory, std::move(sent));
}

QCoro::Task<Json> AiAgentAnnotationMessages::selectAnnotationTool(QString tool) {
  Json sent = {{"tool", tool.toStdString()}};
  co_return co_await call(kAnnotationEditorSelectTool, std::move(sent));
}

QCoro::Task<Json> AiAgentAnnotationMessages::setAnnotationColor(QString color) {
  Json sent = {{"color", color.toStdString()}};
  co_return co_await call(kAnnotationEditorSetColor, std::move(sent));
}

QCoro::Task<Json> AiAgentAnnotationMessages::exportAnnotation(std::optional<QString> outputPath, bool overwrite) {
  Json sent = Json::object();
  if (outputPath && !outputPath->isEmpty()) sent["outputPath"] = outputPath->toStdString();
  sent["overwrite"] = overwrite;
  co_return co_await call(kAnnotationEditorExportRequested, std::move(sent));
}

}  // namespace app
