#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/foundation/messaging/message_name.h"
#include "common/clock.h"
#include "common/json.h"

namespace app {

// A tool window's way to the main window's OCR service and OCR models. Errors of the main window
// reach the caller as they are.
class OcrGatewayApi {
 public:
  virtual ~OcrGatewayApi() = default;
  // The service's reply map; a reply that is not a map reads as {"ok": false, "code": "badResponse"}.
  virtual QCoro::Task<common::Json> recognize(QString imagePath, std::optional<QString> pipelineId,
                                              QString requestId) = 0;
  // Malformed replies read as empty lists.
  virtual QCoro::Task<std::vector<common::Json>> pipelines() = 0;
  virtual QCoro::Task<std::vector<common::Json>> models() = 0;
  virtual QCoro::Task<void> downloadModel(QString pipelineId) = 0;
  virtual QCoro::Task<void> cancelModelDownload(QString pipelineId) = 0;
  virtual QCoro::Task<void> retryModelDownload(QString pipelineId) = 0;
  virtual QCoro::Task<void> uninstallModel(QString pipelineId) = 0;
  virtual QCoro::Task<void> selectModel(QString selectionId) = 0;
};

// The gateway over one main window: each operation is one enveloped call of kind ocr.
class OcrGateway : public OcrGatewayApi {
 public:
  // Calls `method` on the main window with the encoded envelope as its argument; the reply's value.
  using Call = std::function<QCoro::Task<common::Json>(QString method, common::Json envelope)>;

  explicit OcrGateway(Call call, const common::Clock& clock = common::systemClock());

  QCoro::Task<common::Json> recognize(QString imagePath, std::optional<QString> pipelineId, QString requestId) override;
  QCoro::Task<std::vector<common::Json>> pipelines() override;
  QCoro::Task<std::vector<common::Json>> models() override;
  QCoro::Task<void> downloadModel(QString pipelineId) override;
  QCoro::Task<void> cancelModelDownload(QString pipelineId) override;
  QCoro::Task<void> retryModelDownload(QString pipelineId) override;
  QCoro::Task<void> uninstallModel(QString pipelineId) override;
  QCoro::Task<void> selectModel(QString selectionId) override;

 private:
  QCoro::Task<common::Json> invoke(MessageName method, common::Json payload, std::optional<QString> requestId = std::nullopt);
  QCoro::Task<std::vector<common::Json>> listOf(MessageName method, std::string key);

  Call call_;
  const common::Clock& clock_;
};

}  // namespace app
