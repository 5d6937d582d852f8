#include "app/core/ai/gateway/ai_gateway_failure.h"

#include "app/core/ai/gateway/ai_failure_diagnostics.h"

namespace app::ai {

QString aiFailureCodeName(AiFailureCode code) {
  switch (code) {
    case AiFailureCode::configurationMissing: return QStringLiteral("configurationMissing");
    case AiFailureCode::authenticationFailed: return QStringLiteral("authenticationFailed");
    case AiFailureCode::rateLimited: return QStringLiteral("rateLimited");
    case AiFailureCode::timedOut: return QStringLiteral("timedOut");
    case AiFailureCode::providerUnavailable: return QStringLiteral("providerUnavailable");
    case AiFailureCode::emptyResponse: return QStringLiteral("emptyResponse");
    case AiFailureCode::cancelled: return QStringLiteral("cancelled");
    case AiFailureCode::unsupportedInput: return QStringLiteral("unsupportedInput");
  }
  return {};
}

AiGatewayFailure::AiGatewayFailure(AiFailureCode code, QString message, bool retryable, Details details)
    : CodedFailure(aiFailureCodeName(code), std::move(message)),
      code_(code),
      retryable_(retryable),
      details_(std::move(details)) {}

bool AiGatewayFailure::hasProviderResponse() const {
  return details_.statusCode || (details_.providerResponseBody && !details_.providerResponseBody->trimmed().isEmpty());
}

AiGatewayFailure AiGatewayFailure::fromResponse(int statusCode, const QString& text, std::optional<QString> requestId,
                                                std::optional<qint64> retryAfterSeconds) {
  const AiResponseClassification classification = classifyAiResponse(statusCode, text);
  const QString& category = classification.category;
  AiFailureCode code = AiFailureCode::providerUnavailable;
  if (category == QLatin1String("authentication") || category == QLatin1String("permission"))
    code = AiFailureCode::authenticationFailed;
  else if (category == QLatin1String("rate"))
    code = AiFailureCode::rateLimited;
  else if (category == QLatin1String("timeout"))
    code = AiFailureCode::timedOut;
  else if (category == QLatin1String("image") || category == QLatin1String("tools") || category == QLatin1String("format"))
    code = AiFailureCode::unsupportedInput;
  Details details;
  details.statusCode = statusCode;
  details.providerResponseBody = providerBodyForFailure(text);
  details.category = category;
  details.requestId = std::move(requestId);
  details.retryAfterSeconds = retryAfterSeconds;
  QString message = classification.message;
  if (category == QLatin1String("parameters") || category == QLatin1String("unknown"))
    if (const QString reason = providerReason(text); !reason.isEmpty()) message += QStringLiteral("（供应商说明：%1）").arg(reason);
  if (retryAfterSeconds && classification.retryable)
    message += QStringLiteral("（供应商要求 %1 秒后再试）").arg(*retryAfterSeconds);
  return AiGatewayFailure(code, message, classification.retryable, std::move(details));
}

}  // namespace app::ai
