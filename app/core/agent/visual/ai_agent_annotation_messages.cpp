#include "app/core/agent/visual/ai_agent_annotation_messages.h"

#include <QImageReader>

#include <stdexcept>

#include "app/core/foundation/values/tool_input.h"

namespace app {

using common::Json;

template <class Request>
QCoro::Task<Json> AiAgentAnnotationMessages::send(const Message<Request, AnnotationEditorAnswer>& message,
                                                  Request request) const {
  QCoro::Task<AnnotationEditorAnswer> sending = editor_.send(message, std::move(request), QString());
  AnnotationEditorAnswer answer = co_await std::move(sending);
  co_return std::move(answer.map);
}

QCoro::Task<Json> AiAgentAnnotationMessages::openInAnnotationEditor(QString imagePath) {
  const QImage image = QImageReader(imagePath).read();
  if (image.isNull()) throw std::runtime_error("标注原图无法解码");
  const ToolTransfer transfer = ToolTransferCodec::fromCapture(DesktopWindowKind::annotationEditor, imagePath, image.width(),
                                                               image.height(), {.sourceLabel = QStringLiteral("Work 可视化截图")});
  QCoro::Task<AnnotationEditorAnswer> loading =
      editor_.send(kAnnotationEditorLoadImageMessage, AnnotationLoadImageRequest{.transfer = transfer}, QString());
  const AnnotationEditorAnswer answer = co_await std::move(loading);
  if (answer.ok() && answer.map.value("imagePath", Json()) == Json(imagePath.toStdString())) co_return answer.map;
  QString why = QStringLiteral("unknown");
  for (const char* key : {"code", "error"})
    if (const std::optional<QString> text = answer.text(key)) why = *text;
  throw std::runtime_error("批注编辑器未确认目标原图载入：" + why.toStdString());
}

QCoro::Task<Json> AiAgentAnnotationMessages::inspectAnnotation() {
  return send(kAnnotationEditorInspectMessage, NoPayload{});
}

QCoro::Task<Json> AiAgentAnnotationMessages::openAnnotationHistory(QString recordId) {
  return send(kAnnotationEditorOpenHistoryMessage, AnnotationOpenHistoryRequest{std::move(recordId)});
}

QCoro::Task<Json> AiAgentAnnotationMessages::addAnnotationMark(Json arguments) {
  return send(kAnnotationEditorAddMarkMessage, AnnotationAgentArguments{std::move(arguments)});
}

QCoro::Task<Json> AiAgentAnnotationMessages::setAnnotationSequence(Json arguments) {
  return send(kAnnotationEditorSetSequenceMessage, AnnotationAgentArguments{std::move(arguments)});
}

QCoro::Task<Json> AiAgentAnnotationMessages::updateAnnotationText(Json arguments) {
  return send(kAnnotationEditorUpdateTextMessage, AnnotationAgentArguments{std::move(arguments)});
}

QCoro::Task<Json> AiAgentAnnotationMessages::saveAnnotationHistory(QString imagePath) {
  return send(kAnnotationEditorSaveHistoryMessage, AnnotationSaveHistoryRequest{std::move(imagePath)});
}

QCoro::Task<Json> AiAgentAnnotationMessages::selectAnnotationTool(QString tool) {
  return send(kAnnotationEditorSelectToolMessage, AnnotationSelectToolRequest::named(std::move(tool)));
}

QCoro::Task<Json> AiAgentAnnotationMessages::setAnnotationColor(QString color) {
  return send(kAnnotationEditorSetColorMessage, AnnotationSetColorRequest::of(std::move(color)));
}

QCoro::Task<Json> AiAgentAnnotationMessages::exportAnnotation(std::optional<QString> outputPath, bool overwrite) {
  // An empty path is the editor's own name, as no path is.
  if (outputPath && outputPath->isEmpty()) outputPath.reset();
  return send(kAnnotationEditorExportMessage, AnnotationExportRequest{.outputPath = std::move(outputPath), .overwrite = overwrite});
}

}  // namespace app
