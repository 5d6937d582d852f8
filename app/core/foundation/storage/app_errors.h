#pragma once

#include <QString>

#include <stdexcept>

namespace app {

// A failed precondition; the message is the system's own text.
class StateError : public std::runtime_error {
 public:
  explicit StateError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

class InvalidArgumentError : public std::invalid_argument {
 public:
  explicit InvalidArgumentError(const QString& message)
      : std::invalid_argument(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

// A file-system failure: what went wrong and on which path.
class FileSystemError : public std::runtime_error {
 public:
  FileSystemError(const QString& message, const QString& path)
      : std::runtime_error((message + ": " + path).toStdString()), message_(message), path_(path) {}
  const QString& message() const { return message_; }
  const QString& path() const { return path_; }

 private:
  QString message_;
  QString path_;
};

}  // namespace app
