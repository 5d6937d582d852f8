#include "app/features/ocr/ocr_gateway.h"

#include "app/core/foundation/foundation_message_names.h"
#include "app/core/ocr/ocr_message_names.h"
#include "app/core/tool_windows/coordinator/tool_window_message.h"

namespace app {

using common::Json;

OcrGateway::OcrGateway(Call call, const common::Clock& clock) : call_(std::move(call)), clock_(clock) {}

QCoro::Task<Json> OcrGateway::invoke(MessageName method, Json payload, std::optional<QString> requestId) {
  ToolWindowMessage message;
  message.requestId = requestId ? *requestId : QString::number(clock_.wallMicros());
  message.kind = DesktopWindowKind::ocr;
  message.method = method.toQString();
  message.payload = std::move(payload);
  Json envelope = ToolWindowMessageCodec::encode(message);
  Json reply = co_await call_(message.method, std::move(envelope));
  co_return reply;
}

QCoro::Task<Json> OcrGateway::recognize(QString imagePath, std::optional<QString> pipelineId, QString requestId) {
  Json payload = {{"imagePath", imagePath.toStdString()},
                  {"pipelineId", pipelineId ? Json(pipelineId->toStdString()) : Json()},
                  {"requestId", requestId.toStdString()}};
  std::optional<QString> envelopeId = requestId;
  const Json reply = co_await invoke(kOcrRecognizeRequested, std::move(payload), std::move(envelopeId));
  if (!reply.is_object()) co_return Json{{"ok", false}, {"code", "badResponse"}};
  co_return reply;
}

QCoro::Task<std::vector<Json>> OcrGateway::listOf(MessageName method, std::string key) {
  Json payload = Json::object();
  const Json reply = co_await invoke(method, std::move(payload));
  std::vector<Json> items;
  if (!reply.is_object()) co_return items;
  const auto list = reply.find(key);
  if (list == reply.end() || !list->is_array()) co_return items;
  for (const Json& item : *list)
    if (item.is_object()) items.push_back(item);
  co_return items;
}

QCoro::Task<std::vector<Json>> OcrGateway::pipelines() { return listOf(kOcrPipelinesRequested, "pipelines"); }

QCoro::Task<std::vector<Json>> OcrGateway::models() { return listOf(kOcrModelsRequested, "models"); }

QCoro::Task<void> OcrGateway::downloadModel(QString pipelineId) {
  Json payload = {{"pipelineId", pipelineId.toStdString()}};
  co_await invoke(kOcrModelDownloadRequested, std::move(payload));
}

QCoro::Task<void> OcrGateway::cancelModelDownload(QString pipelineId) {
  Json payload = {{"pipelineId", pipelineId.toStdString()}};
  co_await invoke(kOcrModelCancelRequested, std::move(payload));
}

QCoro::Task<void> OcrGateway::retryModelDownload(QString pipelineId) {
  Json payload = {{"pipelineId", pipelineId.toStdString()}};
  co_await invoke(kOcrModelRetryRequested, std::move(payload));
}

QCoro::Task<void> OcrGateway::uninstallModel(QString pipelineId) {
  Json payload = {{"pipelineId", pipelineId.toStdString()}};
  co_await invoke(kOcrModelUninstallRequested, std::move(payload));
}

QCoro::Task<void> OcrGateway::selectModel(QString selectionId) {
  Json payload = {{"selectionId", selectionId.toStdString()}};
  co_await invoke(kOcrModelSelectRequested, std::move(payload));
}

}  // namespace app
