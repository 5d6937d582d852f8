#pragma once

#include <QString>

#include <stdexcept>

#include "common/json.h"

namespace app {

// An error reply from the host: upper-snake code and message. A method the host does not
// know arrives as `missingHandler()`.
class ChannelError : public std::runtime_error {
 public:
  ChannelError(QString code, QString message, common::Json details = nullptr)
      : std::runtime_error((code + ": " + message).toStdString()),
        code_(std::move(code)),
        message_(std::move(message)),
        details_(std::move(details)) {}
  static ChannelError missingHandler(const QString& channel, const QString& method) {
    return ChannelError(QStringLiteral("MISSING_PLUGIN"), QStringLiteral("No handler for %1 on %2").arg(method, channel));
  }
  const QString& code() const { return code_; }
  const QString& message() const { return message_; }
  const common::Json& details() const { return details_; }
  bool isMissingHandler() const { return code_ == QStringLiteral("MISSING_PLUGIN"); }

 private:
  QString code_;
  QString message_;
  common::Json details_;
};

}  // namespace app
