#pragma once

#include <QString>

#include <stdexcept>

#include "common/coded_failure.h"

namespace app {

// A capture step failed; the message is the text the user sees after the notice's prefix.
class CaptureError : public common::CodedFailure {
 public:
  explicit CaptureError(const QString& message)
      : CodedFailure(message.toStdString(), QStringLiteral("CAPTURE_FAILED"), message, nullptr) {}
};

// A topology or display entry that cannot be read.
class CaptureFormatError : public CaptureError {
 public:
  using CaptureError::CaptureError;
};

// The desktop's coordinates no longer match the topology the grab was bound to.
class CaptureTopologyChangedException : public CaptureError {
 public:
  explicit CaptureTopologyChangedException(const QString& message)
      : CaptureError(QStringLiteral("CaptureTopologyChangedException: ") + message), reason_(message) {}
  const QString& reason() const { return reason_; }

 private:
  QString reason_;
};

// The failure's text as a notice shows it.
QString captureErrorText(const std::exception& error);

}  // namespace app
