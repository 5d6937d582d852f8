#pragma once

#include <stdexcept>

#include <QString>

namespace app {

// Base error of the worker route; what() is printed as "InferenceWorkerException: <message>".
class InferenceWorkerException : public std::runtime_error {
 public:
  explicit InferenceWorkerException(const QString& message)
      : std::runtime_error(("InferenceWorkerException: " + message).toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

class InferenceWorkerStartException : public InferenceWorkerException {
  using InferenceWorkerException::InferenceWorkerException;
};
class InferenceWorkerExitedException : public InferenceWorkerException {
  using InferenceWorkerException::InferenceWorkerException;
};
class InferenceWorkerTimeoutException : public InferenceWorkerException {
  using InferenceWorkerException::InferenceWorkerException;
};
class InferenceWorkerProtocolFailureException : public InferenceWorkerException {
  using InferenceWorkerException::InferenceWorkerException;
};

// Raised while parsing one worker line; the supervisor turns it into a protocol failure.
class InferenceWorkerProtocolException : public std::runtime_error {
 public:
  explicit InferenceWorkerProtocolException(const QString& message)
      : std::runtime_error(("InferenceWorkerProtocolException: " + message).toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

}  // namespace app
