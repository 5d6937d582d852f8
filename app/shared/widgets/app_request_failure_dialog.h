#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace app {

struct AppRequestFailureOptions {
  QString errorCode = QStringLiteral("request_failed");
  QString errorLocation = QStringLiteral("ai.request");
  std::optional<int> statusCode;
  QString title = QStringLiteral("AI 请求失败");
};

// The failure of a request in a dialog: its message, the HTTP status (or that there was no
// response), the provider's response body with secrets redacted, and the error code and location.
void showAppRequestFailureDialog(QWidget* context, const QString& message, const QString& responseBody,
                                 const AppRequestFailureOptions& options = {});

}  // namespace app
