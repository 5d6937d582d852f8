#include "app/features/ocr/ocr_gateway.h"

#include "app/core/ocr/ocr_messages.h"

namespace app {

namespace {

// A model action: the reply carries nothing the window reads.
template <class Request, class Reply>
QCoro::Task<void> sendAction(const MessageLine& line, const Message<Request, Reply>& message, Request request,
                             QString requestId) {
  // Named before it is awaited: GCC 12 destroys temporaries of a co_await twice.
  QCoro::Task<Reply> sending = line.send(message, std::move(request), std::move(requestId));
  co_await std::move(sending);
}

}  // namespace

OcrGateway::OcrGateway(Call call, const common::Clock& clock)
    : call_(std::move(call)), line_(envelopedLine(call_, DesktopWindowKind::ocr)), clock_(clock) {}

QString OcrGateway::nextRequestId() const { return QString::number(clock_.wallMicros()); }

QCoro::Task<OcrRecognizeReply> OcrGateway::recognize(QString imagePath, std::optional<QString> pipelineId,
                                                     QString requestId) {
  OcrRecognizeRequest request{.imagePath = std::move(imagePath), .pipelineId = std::move(pipelineId), .requestId = requestId};
  QCoro::Task<OcrRecognizeAnswer> sending = line_.send(kOcrRecognize, std::move(request), std::move(requestId));
  const OcrRecognizeAnswer answer = co_await std::move(sending);
  co_return decodeOcrRecognizeReply(answer);
}

QCoro::Task<std::vector<OcrModelStatusEntry>> OcrGateway::pipelines() {
  QCoro::Task<OcrModelStatusList> sending = line_.send(kOcrPipelines, NoPayload(), nextRequestId());
  OcrModelStatusList reply = co_await std::move(sending);
  co_return std::move(reply.entries);
}

QCoro::Task<std::vector<OcrModelStatusEntry>> OcrGateway::models() {
  QCoro::Task<OcrModelStatusList> sending = line_.send(kOcrModels, NoPayload(), nextRequestId());
  OcrModelStatusList reply = co_await std::move(sending);
  co_return std::move(reply.entries);
}

QCoro::Task<void> OcrGateway::downloadModel(QString pipelineId) {
  return sendAction(line_, kOcrModelDownload, OcrModelRequest{.pipelineId = std::move(pipelineId)}, nextRequestId());
}

QCoro::Task<void> OcrGateway::cancelModelDownload(QString pipelineId) {
  return sendAction(line_, kOcrModelCancel, OcrModelRequest{.pipelineId = std::move(pipelineId)}, nextRequestId());
}

QCoro::Task<void> OcrGateway::retryModelDownload(QString pipelineId) {
  return sendAction(line_, kOcrModelRetry, OcrModelRequest{.pipelineId = std::move(pipelineId)}, nextRequestId());
}

QCoro::Task<void> OcrGateway::uninstallModel(QString pipelineId) {
  return sendAction(line_, kOcrModelUninstall, OcrModelRequest{.pipelineId = std::move(pipelineId)}, nextRequestId());
}

QCoro::Task<void> OcrGateway::selectModel(QString selectionId) {
  return sendAction(line_, kOcrModelSelect, OcrModelSelectRequest{.selectionId = std::move(selectionId)}, nextRequestId());
}

}  // namespace app
