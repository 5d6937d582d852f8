#pragma once


#include <QString>

#include "common/coded_failure.h"

namespace app {

// Base error of the worker route; what() is printed as "InferenceWorkerException: <message>".
class InferenceWorkerException : public common::CodedFailure {
 public:
  explicit InferenceWorkerException(const QString& message)
      : CodedFailure(("InferenceWorkerException: " + message).toStdString(), QStringLiteral("INFERENCE_WORKER_FAILED"),
                     message, nullptr) {}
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
class InferenceWorkerProtocolException : public common::CodedFailure {
 public:
  explicit InferenceWorkerProtocolException(const QString& message)
      : CodedFailure(("InferenceWorkerProtocolException: " + message).toStdString(), QStringLiteral("INFERENCE_WORKER_PROTOCOL"),
                     message, nullptr) {}
};

}  // namespace app
