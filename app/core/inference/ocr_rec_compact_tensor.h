#pragma once

#include <array>
#include <vector>

#include <QString>

#include "common/coded_failure.h"


namespace app {

// The worker route cannot give a compact OCR output; the caller runs the full tensor instead.
class CompactOutputUnsupportedException : public common::CodedFailure {
 public:
  explicit CompactOutputUnsupportedException(const QString& message)
      : CodedFailure(("CompactOutputUnsupportedException: " + message).toStdString(),
                     QStringLiteral("COMPACT_OUTPUT_UNSUPPORTED"), message, nullptr) {}
};

// A compact reply that breaks its own contract; the caller falls back to the full tensor.
class CompactOutputProtocolException : public common::CodedFailure {
 public:
  explicit CompactOutputProtocolException(const QString& message)
      : CodedFailure(("CompactOutputProtocolException: " + message).toStdString(), QStringLiteral("COMPACT_OUTPUT_PROTOCOL"),
                     message, nullptr) {}
};

// The recogniser's output reduced to one class index and its probability per step.
struct NativeOcrRecCompactTensor {
  std::array<qint64, 3> sourceShape{};  // batch, steps, classes
  qint64 batch = 0;
  qint64 steps = 0;
  qint64 classes = 0;
  std::vector<quint32> indices;        // batch x steps
  std::vector<double> probabilities;   // batch x steps
  qint64 legacyEquivalentOutputBytes = 0;
  qint64 compactOutputBytes = 0;
};

}  // namespace app
