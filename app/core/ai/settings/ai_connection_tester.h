#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/ai/settings/ai_provider.h"
#include "common/coded_failure.h"

namespace app {

enum class AiTestStatus { idle, checking, success, info, failure };

struct AiTestResult {
  AiTestStatus status = AiTestStatus::idle;
  QString message;
  std::optional<std::int64_t> elapsedMs;  // only for a success
};

class AiConnectionException : public common::CodedFailure {
 public:
  explicit AiConnectionException(const QString& message)
      : CodedFailure(message.toStdString(), QStringLiteral("AI_CONNECTION_FAILED"), message, nullptr) {}
};

// One minimal request ("ping", one token) to a draft's endpoint. Only a 2xx reply is a success:
// a redirect is reported, never followed, so the key reaches no other host. Keys travel only over
// https or to a loopback host.
class AiConnectionTester {
 public:
  // The elapsed milliseconds; throws AiConnectionException.
  static QCoro::Task<std::int64_t> test(AiProvider provider, QString apiKey);

  static QUrl endpoint(const QString& baseUrl, AiApiFormat format);
  static QByteArray requestBody(const QString& model, AiApiFormat format);
  // The provider's own message from a reply body, else the body's first 240 characters.
  static QString responseMessage(const QByteArray& body);
};

}  // namespace app
