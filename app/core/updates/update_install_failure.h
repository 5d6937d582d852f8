#pragma once

#include <QString>

#include <stdexcept>

namespace app::updates {

// A failed update step with a stable code and the message the user sees unchanged.
class UpdateInstallFailure : public std::runtime_error {
 public:
  UpdateInstallFailure(QString code, QString message)
      : std::runtime_error((code + ": " + message).toStdString()), code_(std::move(code)), message_(std::move(message)) {}
  const QString& code() const { return code_; }
  const QString& message() const { return message_; }

 private:
  QString code_;
  QString message_;
};

}  // namespace app::updates
