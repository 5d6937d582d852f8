#pragma once

#include <QString>

#include "common/coded_failure.h"

namespace app {

// A failed precondition; the message is the system's own text.
class StateError : public common::CodedFailure {
 public:
  explicit StateError(const QString& message)
      : CodedFailure(message.toStdString(), QStringLiteral("STATE_ERROR"), message, nullptr) {}
};

class InvalidArgumentError : public common::CodedFailure {
 public:
  explicit InvalidArgumentError(const QString& message)
      : CodedFailure(message.toStdString(), QStringLiteral("INVALID_ARGUMENT"), message, nullptr) {}
};

// A file-system failure: what went wrong and on which path.
class FileSystemError : public common::CodedFailure {
 public:
  FileSystemError(const QString& message, const QString& path)
      : CodedFailure((message + ": " + path).toStdString(), QStringLiteral("FILE_SYSTEM_ERROR"), message, nullptr), path_(path) {}
  const QString& path() const { return path_; }

 private:
  QString path_;
};

}  // namespace app
