#pragma once

#include <stdexcept>

#include <QString>

namespace common {

// A failed step with a stable code for callers and the message the user sees, kept unchanged.
class CodedFailure : public std::runtime_error {
 public:
  CodedFailure(QString code, QString message)
      : std::runtime_error((code + QStringLiteral(": ") + message).toStdString()),
        code_(std::move(code)),
        message_(std::move(message)) {}
  const QString& code() const { return code_; }
  const QString& message() const { return message_; }

 private:
  QString code_;
  QString message_;
};

}  // namespace common
