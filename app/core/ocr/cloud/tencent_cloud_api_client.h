#pragma once

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/ai/catalog/cloud_credential_store.h"
#include "app/core/ai/gateway/ai_http_exchange.h"
#include "app/core/ocr/cloud/tencent_cloud_failure.h"
#include "app/core/ocr/cloud/tencent_cloud_tc3_signer.h"
#include "common/cancel_token.h"
#include "common/clock.h"

namespace app {

class SecureSecretStore;

// One signed request to the cloud OCR API with a JSON body (tencent_cloud_api_wire writes and reads
// the bodies). Credentials are read afresh for every request from the professional OCR provider's
// fields.
class TencentCloudApiClient {
 public:
  static QUrl defaultEndpoint() { return QUrl(QStringLiteral("https://ocr.tencentcloudapi.com")); }
  static ai::AiHttpExchange::Timeouts defaultTimeouts() {
    return {std::chrono::seconds(10), std::chrono::seconds(15), std::chrono::seconds(30)};
  }

  // `endpoint`: https (tests: a loopback address); its host[:port] is the signed host.
  explicit TencentCloudApiClient(SecureSecretStore& secrets, const common::Clock& clock = common::systemClock(),
                                 QUrl endpoint = defaultEndpoint(), ai::AiHttpExchange::Timeouts timeouts = defaultTimeouts());

  // The reply as it came; fails with TencentCloudFailure before sending and when the exchange fails.
  QCoro::Task<ai::AiHttpReply> post(QString action, common::CancelToken cancel, QByteArray body);

  static TencentCloudFailureCode classifyTencentCloudFailure(const std::optional<QString>& providerCode,
                                                             std::optional<int> status,
                                                             std::optional<ai::AiHttpError::Kind> transportType = std::nullopt);

 private:
  CloudCredentialStore credentials_;
  TencentCloudTc3Signer signer_;
  const common::Clock& clock_;
  QUrl endpoint_;
  ai::AiHttpExchange::Timeouts timeouts_;
};

}  // namespace app
