#include "app/core/account/session/api_exception.h"

namespace app::account {

QString apiFailureKindName(ApiFailureKind kind) {
  switch (kind) {
    case ApiFailureKind::contract: return QStringLiteral("contract");
    case ApiFailureKind::unauthorized: return QStringLiteral("unauthorized");
    case ApiFailureKind::application: return QStringLiteral("application");
    case ApiFailureKind::server: return QStringLiteral("server");
    case ApiFailureKind::offline: return QStringLiteral("offline");
  }
  return QStringLiteral("application");
}

std::optional<ApiFailureKind> apiFailureKindFromName(const QString& name) {
  for (const ApiFailureKind kind : {ApiFailureKind::contract, ApiFailureKind::unauthorized, ApiFailureKind::application,
                                    ApiFailureKind::server, ApiFailureKind::offline}) {
    if (apiFailureKindName(kind) == name) return kind;
  }
  return std::nullopt;
}

ApiException contractFailure(const QString& message, const std::optional<QString>& cause) {
  return ApiException(ApiFailureKind::contract, cause ? message + QStringLiteral("：") + *cause : message);
}

}  // namespace app::account
