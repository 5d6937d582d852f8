#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/ai/gateway/ai_gateway_failure.h"
#include "app/core/foundation/values/tool_input.h"
#include "app/core/ocr/cloud/tencent_cloud_failure.h"
#include "common/cancel_token.h"
#include "common/coded_failure.h"

namespace app {

enum class CloudOcrFailureCode {
  invalidImage,
  invalidResponse,
  unsupportedModel,
  configurationMissing,
  authenticationFailed,
  rateLimited,
  timedOut,
  emptyResponse,
  providerUnavailable,
  cancelled
};

// "invalidImage", ...: the code's name.
QString cloudOcrFailureCodeName(CloudOcrFailureCode code);

// Keeps the gateway failure it was made from, so the OCR window can offer the provider's reply.
// code() is the typed code; as a CodedFailure it reads as the code's name. what() is the message.
class CloudOcrFailure : public common::CodedFailure {
 public:
  CloudOcrFailure(CloudOcrFailureCode code, QString message, std::optional<ai::AiGatewayFailure> providerFailure = {})
      : CodedFailure(message.toStdString(), cloudOcrFailureCodeName(code), message, nullptr),
        code_(code),
        providerFailure_(std::move(providerFailure)) {}
  CloudOcrFailureCode code() const { return code_; }
  const QString& userMessage() const { return message(); }
  const std::optional<ai::AiGatewayFailure>& providerFailure() const { return providerFailure_; }

 private:
  CloudOcrFailureCode code_;
  std::optional<ai::AiGatewayFailure> providerFailure_;
};

// One cloud model offered to the OCR window.
struct CloudOcrModelOption {
  QString providerId;
  QString providerName;
  QString cloudModelId;
  QString label;
  bool credentialReady = false;
};

struct CloudOcrResult {
  QString text;
  QString providerId;
  QString modelAlias;
  std::int64_t elapsedMs = 0;
};

struct TencentOcrResult {
  QString text;
  std::int64_t elapsedMs = 0;
};

// OCR by a vision model of a configured AI provider. Fails with CloudOcrFailure.
class CloudOcrGateway {
 public:
  virtual ~CloudOcrGateway() = default;
  virtual QCoro::Task<CloudOcrResult> recognize(common::CancelToken token, ToolInput input, QString cloudModelId,
                                                QString providerId) = 0;
  virtual QCoro::Task<std::vector<CloudOcrModelOption>> availableModels() = 0;
};

// The professional cloud OCR service. Fails with TencentCloudFailure.
class TencentProfessionalOcrGateway {
 public:
  virtual ~TencentProfessionalOcrGateway() = default;
  virtual QCoro::Task<TencentOcrResult> recognize(common::CancelToken token, QByteArray image) = 0;
};

}  // namespace app
