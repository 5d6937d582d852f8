#pragma once

#include <QString>

#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/foundation/messaging/message_line.h"
#include "app/features/ocr/ocr_gateway_messages.h"
#include "common/clock.h"

namespace app {

// A tool window's way to the main window's OCR service and OCR models. Errors of the main window
// reach the caller as they are.
class OcrGatewayApi {
 public:
  virtual ~OcrGatewayApi() = default;
  // A reply that is not a map reads as a failure with code "badResponse".
  virtual QCoro::Task<OcrRecognizeReply> recognize(QString imagePath, std::optional<QString> pipelineId,
                                                   QString requestId) = 0;
  // Malformed replies read as empty lists.
  virtual QCoro::Task<std::vector<OcrModelStatusEntry>> pipelines() = 0;
  virtual QCoro::Task<std::vector<OcrModelStatusEntry>> models() = 0;
  virtual QCoro::Task<void> downloadModel(QString pipelineId) = 0;
  virtual QCoro::Task<void> cancelModelDownload(QString pipelineId) = 0;
  virtual QCoro::Task<void> retryModelDownload(QString pipelineId) = 0;
  virtual QCoro::Task<void> uninstallModel(QString pipelineId) = 0;
  virtual QCoro::Task<void> selectModel(QString selectionId) = 0;
};

// The gateway over one main window: each operation is one enveloped call of kind ocr.
class OcrGateway : public OcrGatewayApi {
 public:
  using Call = OcrMessageCall;

  explicit OcrGateway(Call call, const common::Clock& clock = common::systemClock());

  QCoro::Task<OcrRecognizeReply> recognize(QString imagePath, std::optional<QString> pipelineId,
                                           QString requestId) override;
  QCoro::Task<std::vector<OcrModelStatusEntry>> pipelines() override;
  QCoro::Task<std::vector<OcrModelStatusEntry>> models() override;
  QCoro::Task<void> downloadModel(QString pipelineId) override;
  QCoro::Task<void> cancelModelDownload(QString pipelineId) override;
  QCoro::Task<void> retryModelDownload(QString pipelineId) override;
  QCoro::Task<void> uninstallModel(QString pipelineId) override;
  QCoro::Task<void> selectModel(QString selectionId) override;

 private:
  QString nextRequestId() const;

  Call call_;
  MessageLine line_;  // the typed line over call_
  const common::Clock& clock_;
};

}  // namespace app
