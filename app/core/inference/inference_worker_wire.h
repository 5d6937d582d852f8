#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "common/json.h"

namespace app {

enum class InferenceWorkerMessageType { hello, run, cancel, result, error, shutdown, shutdownAck };

QString wireName(InferenceWorkerMessageType type);
// Throws InferenceWorkerProtocolException "Unknown worker message type: <name>".
InferenceWorkerMessageType parseWorkerMessageType(const QString& name);

// Tensor bytes beside a line's map: in the map a tensor's "data_base64" stands as a binary
// placeholder whose subtype is its index here. The bytes are implicitly shared, never copied,
// and go into and out of the line's base64 text directly.
struct InferenceWorkerTensors {
  std::vector<QByteArray> list;

  // The placeholder to put into the map where the tensor's base64 text belongs.
  common::Json add(QByteArray bytes);
  // The bytes a placeholder stands for, or the bytes of a standard base64 text; none for
  // anything else.
  std::optional<QByteArray> bytesOf(const common::Json* value) const;
};

// The operation's keys of a run request, with its tensors.
struct InferenceWorkerPayload {
  InferenceWorkerPayload(common::Json fields = common::Json::object()) : fields(std::move(fields)) {}
  common::Json fields;
  InferenceWorkerTensors tensors;
};

// One parsed line of the worker's standard output.
struct InferenceWorkerResponse {
  InferenceWorkerMessageType type;
  common::Json message;
  InferenceWorkerTensors tensors;
  std::optional<QString> requestId;
  std::optional<qint64> generation;
  std::optional<QString> errorCode;
  std::optional<QString> errorMessage;

  // Throws InferenceWorkerProtocolException on malformed JSON (nesting beyond
  // common::kJsonLineMaxDepth included), a non-object, or missing fields.
  static InferenceWorkerResponse parse(const QByteArray& line);
};

// A reply as the bridge sees it: the whole line's map, with its tensors.
struct InferenceWorkerResult {
  common::Json message;
  InferenceWorkerTensors tensors;

  bool ok() const;
  std::optional<common::Json> executionReport() const;
};

// "type":"run" first, the payload's entries in order, then the request id, generation and deadline;
// compact, ending in a line feed. Tensors are written as their base64 text.
QByteArray encodeRunLine(const InferenceWorkerPayload& payload, const QString& requestId, qint64 generation,
                         qint64 deadlineMillis);
// The same into `line`, reusing its allocation unless it is still shared (queued for writing):
// fresh pages for a line of tens of megabytes cost more than writing it.
void encodeRunLine(const InferenceWorkerPayload& payload, const QString& requestId, qint64 generation,
                   qint64 deadlineMillis, QByteArray& line);

}  // namespace app
