#include "app/features/ocr/ocr_gateway.h"

#include "app/core/tool_windows/coordinator/tool_window_message.h"

namespace app {

using common::Json;

OcrGateway::OcrGateway(Call call, const common::Clock& clock) : call_(std::move(call)), clock_(clock) {}

QCoro::Task<Json> OcrGateway::invoke(QString method, Json payload, std::optional<QString> requestId) {
  ToolWindowMessage message;
  message.requestId = requestId ? *requestId : QString::number(clock_.wallMicros());
  message.kind = DesktopWindowKind::ocr;
  message.method = method;
  message.payload = std::move(payload);
  Json envelope = ToolWindowMessageCodec::encode(message);
  Json reply = co_await call_(std::move(method), std::move(envelope));
  co_return reply;
}

QCoro::Task<Json> OcrGateway::recognize(QString imagePath, std::optional<QString> pipelineId, QString requestId) {
  Json payload = {{"imagePath", imagePath.toStdString()},
                  {"pipelineId", pipelineId ? Json(pipelineId->toStdString()) : Json()},
                  {"requestId", requestId.toStdString()}};
  QString method = QStringLiteral("ocr.recognizeRequested");
  std::optional<QString> envelopeId = requestId;
  const Json reply = co_await invoke(std::move(method), std::move(payload), std::move(envelopeId));
  if (!reply.is_object()) co_return Json{{"ok", false}, {"code", "badResponse"}};
  co_return reply;
}

QCoro::Task<std::vector<Json>> OcrGateway::listOf(QString method, std::string key) {
  Json payload = Json::object();
  const Json reply = co_await invoke(std::move(method), std::move(payload));
  std::vector<Json> items;
  if (!reply.is_object()) co_return items;
  const auto list = reply.find(key);
  if (list == reply.end() || !list->is_array()) co_return items;
  for (const Json& item : *list)
    if (item.is_object()) items.push_back(item);
  co_return items;
}

QCoro::Task<std::vector<Json>> OcrGateway::pipelines() { return listOf(QStringLiteral("ocr.pipelinesRequested"), "pipelines"); }

QCoro::Task<std::vector<Json>> OcrGateway::models() { return listOf(QStringLiteral("ocr.modelsRequested"), "models"); }

QCoro::Task<void> OcrGateway::downloadModel(QString pipelineId) {
  Json payload = {{"pipelineId", pipelineId.toStdString()}};
  QString method = QStringLiteral("ocr.modelDownloadRequested");
  co_await invoke(std::move(method), std::move(payload));
}

QCoro::Task<void> OcrGateway::cancelModelDownload(QString pipelineId) {
  Json payload = {{"pipelineId", pipelineId.toStdString()}};
  QString method = QStringLiteral("ocr.modelCancelRequested");
  co_await invoke(std::move(method), std::move(payload));
}

QCoro::Task<void> OcrGateway::retryModelDownload(QString pipelineId) {
  Json payload = {{"pipelineId", pipelineId.toStdString()}};
  QString method = QStringLiteral("ocr.modelRetryRequested");
  co_await invoke(std::move(method), std::move(payload));
}

QCoro::Task<void> OcrGateway::uninstallModel(QString pipelineId) {
  Json payload = {{"pipelineId", pipelineId.toStdString()}};
  QString method = QStringLiteral("ocr.modelUninstallRequested");
  co_await invoke(std::move(method), std::move(payload));
}

QCoro::Task<void> OcrGateway::selectModel(QString selectionId) {
  Json payload = {{"selectionId", selectionId.toStdString()}};
  QString method = QStringLiteral("ocr.modelSelectRequested");
  co_await invoke(std::move(method), std::move(payload));
}

}  // namespace app
