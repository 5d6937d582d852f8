#include "app/core/ocr/cloud/cloud_ocr_gateways.h"

namespace app {

QString cloudOcrFailureCodeName(CloudOcrFailureCode code) {
  switch (code) {
    case CloudOcrFailureCode::invalidImage: return QStringLiteral("invalidImage");
    case CloudOcrFailureCode::invalidResponse: return QStringLiteral("invalidResponse");
    case CloudOcrFailureCode::unsupportedModel: return QStringLiteral("unsupportedModel");
    case CloudOcrFailureCode::configurationMissing: return QStringLiteral("configurationMissing");
    case CloudOcrFailureCode::authenticationFailed: return QStringLiteral("authenticationFailed");
    case CloudOcrFailureCode::rateLimited: return QStringLiteral("rateLimited");
    case CloudOcrFailureCode::timedOut: return QStringLiteral("timedOut");
    case CloudOcrFailureCode::emptyResponse: return QStringLiteral("emptyResponse");
    case CloudOcrFailureCode::providerUnavailable: return QStringLiteral("providerUnavailable");
    case CloudOcrFailureCode::cancelled: return QStringLiteral("cancelled");
  }
  return {};
}

}  // namespace app
