#pragma once

#include <optional>

#include <QString>

#include "common/json.h"

namespace app {

enum class InferenceWorkerMessageType { hello, run, cancel, result, error, shutdown, shutdownAck };

QString wireName(InferenceWorkerMessageType type);
// Throws InferenceWorkerProtocolException "Unknown worker message type: <name>".
InferenceWorkerMessageType parseWorkerMessageType(const QString& name);

// One parsed line of the worker's standard output.
struct InferenceWorkerResponse {
  InferenceWorkerMessageType type;
  common::Json message;
  std::optional<QString> requestId;
  std::optional<qint64> generation;
  std::optional<QString> errorCode;
  std::optional<QString> errorMessage;

  // Throws InferenceWorkerProtocolException on malformed JSON, a non-object, or missing fields.
  static InferenceWorkerResponse parse(const QByteArray& line);
};

// A reply as the bridge sees it: the whole line's map.
struct InferenceWorkerResult {
  common::Json message;

  bool ok() const;
  std::optional<common::Json> executionReport() const;
};

// "type":"run" first, the payload's entries in order, then the request id, generation and deadline.
QByteArray encodeRunLine(const common::Json& payload, const QString& requestId, qint64 generation,
                         qint64 deadlineMillis);

}  // namespace app
