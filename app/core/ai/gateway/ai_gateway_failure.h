#pragma once

#include <QString>

#include <optional>

#include "common/coded_failure.h"

namespace app::ai {

enum class AiFailureCode {
  configurationMissing,
  authenticationFailed,
  rateLimited,
  timedOut,
  providerUnavailable,
  emptyResponse,
  cancelled,
  unsupportedInput
};

QString aiFailureCodeName(AiFailureCode code);

struct AiGatewayFailureDetails {
  std::optional<int> statusCode;
  std::optional<QString> providerResponseBody;  // redacted and cut
  std::optional<QString> category;
  std::optional<QString> requestId;
  std::optional<qint64> retryAfterSeconds;  // what the provider's Retry-After asked for
  bool showInComposer = true;
};

// The gateway's one failure type: every failure that leaves a send or a stream is one. code() is
// the typed code; as a CodedFailure it reads as the code's name.
class AiGatewayFailure : public common::CodedFailure {
 public:
  using Details = AiGatewayFailureDetails;

  AiGatewayFailure(AiFailureCode code, QString message, bool retryable, Details details = {});

  // A provider's error reply: `body` is its text as the classification reads it (see
  // errorReplyText for a decoded reply), empty when it had none. The message names the wait a
  // Retry-After asked for, and for a refused request (400, 422 and unclassified statuses) the
  // provider's own reason, redacted.
  static AiGatewayFailure fromResponse(int statusCode, const QString& body,
                                       std::optional<QString> requestId = std::nullopt,
                                       std::optional<qint64> retryAfterSeconds = std::nullopt);

  AiFailureCode code() const { return code_; }
  bool retryable() const { return retryable_; }
  bool showInComposer() const { return details_.showInComposer; }
  const std::optional<int>& statusCode() const { return details_.statusCode; }
  const std::optional<QString>& providerResponseBody() const { return details_.providerResponseBody; }
  const std::optional<QString>& category() const { return details_.category; }
  const std::optional<QString>& requestId() const { return details_.requestId; }
  const std::optional<qint64>& retryAfterSeconds() const { return details_.retryAfterSeconds; }
  // A status, or a provider body that is not blank.
  bool hasProviderResponse() const;

 private:
  AiFailureCode code_;
  bool retryable_;
  Details details_;
};

}  // namespace app::ai
