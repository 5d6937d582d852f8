#pragma once

#include <QString>

#include <optional>

#include "common/coded_failure.h"

namespace app {

enum class TencentCloudFailureCode {
  credentialsMissing,
  authenticationFailed,
  permissionDenied,
  serviceNotEnabled,
  insufficientBalance,
  rateLimited,
  timedOut,
  invalidRegionOrParameter,
  serverFailure,
  systemTimeSkew,
  cancelled,
  badResponse
};

QString tencentCloudFailureCodeName(TencentCloudFailureCode code);

// A failure of the signed cloud API, in terms a user can act on.
// code() is the typed code; as a CodedFailure it reads as the code's name, with userMessage() as
// its message. what() is toString().
class TencentCloudFailure : public common::CodedFailure {
 public:
  explicit TencentCloudFailure(TencentCloudFailureCode code, std::optional<QString> providerCode = std::nullopt,
                               std::optional<QString> requestId = std::nullopt);

  TencentCloudFailureCode code() const { return code_; }
  const std::optional<QString>& providerCode() const { return providerCode_; }
  const std::optional<QString>& requestId() const { return requestId_; }
  bool cancelled() const { return code_ == TencentCloudFailureCode::cancelled; }
  const QString& userMessage() const { return message(); }
  // "TencentCloudFailure(code: <name>, providerCode: <code or null>)"
  QString toString() const;

 private:
  TencentCloudFailureCode code_;
  std::optional<QString> providerCode_;
  std::optional<QString> requestId_;
};

}  // namespace app
