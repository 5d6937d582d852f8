#include "app/features/ocr/ocr_gateway.h"

#include "app/core/ocr/ocr_message_names.h"

namespace app {

using common::Json;

namespace {

// A model action: the reply carries nothing the window reads.
QCoro::Task<void> sendAction(const OcrMessageCall& call, MessageName method, const char* key, QString id,
                             QString requestId) {
  Json payload = {{key, id.toStdString()}};
  QCoro::Task<Json> sending = sendOcrMessage(call, method, std::move(payload), std::move(requestId));
  co_await std::move(sending);
}

}  // namespace

OcrGateway::OcrGateway(Call call, const common::Clock& clock) : call_(std::move(call)), clock_(clock) {}

QString OcrGateway::nextRequestId() const { return QString::number(clock_.wallMicros()); }

QCoro::Task<OcrRecognizeReply> OcrGateway::recognize(QString imagePath, std::optional<QString> pipelineId,
                                                     QString requestId) {
  QCoro::Task<Json> sending = requestOcrRecognition(call_, std::move(imagePath), std::move(pipelineId), std::move(requestId));
  const Json reply = co_await std::move(sending);
  co_return decodeOcrRecognizeReply(reply);
}

QCoro::Task<std::vector<OcrModelStatusEntry>> OcrGateway::pipelines() {
  QCoro::Task<Json> sending = sendOcrMessage(call_, kOcrPipelinesRequested, Json::object(), nextRequestId());
  const Json reply = co_await std::move(sending);
  co_return decodeOcrPipelinesReply(reply);
}

QCoro::Task<std::vector<OcrModelStatusEntry>> OcrGateway::models() {
  QCoro::Task<Json> sending = sendOcrMessage(call_, kOcrModelsRequested, Json::object(), nextRequestId());
  const Json reply = co_await std::move(sending);
  co_return decodeOcrModelsReply(reply);
}

QCoro::Task<void> OcrGateway::downloadModel(QString pipelineId) {
  return sendAction(call_, kOcrModelDownloadRequested, "pipelineId", std::move(pipelineId), nextRequestId());
}

QCoro::Task<void> OcrGateway::cancelModelDownload(QString pipelineId) {
  return sendAction(call_, kOcrModelCancelRequested, "pipelineId", std::move(pipelineId), nextRequestId());
}

QCoro::Task<void> OcrGateway::retryModelDownload(QString pipelineId) {
  return sendAction(call_, kOcrModelRetryRequested, "pipelineId", std::move(pipelineId), nextRequestId());
}

QCoro::Task<void> OcrGateway::uninstallModel(QString pipelineId) {
  return sendAction(call_, kOcrModelUninstallRequested, "pipelineId", std::move(pipelineId), nextRequestId());
}

QCoro::Task<void> OcrGateway::selectModel(QString selectionId) {
  return sendAction(call_, kOcrModelSelectRequested, "selectionId", std::move(selectionId), nextRequestId());
}

}  // namespace app
