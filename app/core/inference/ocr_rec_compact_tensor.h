#pragma once

#include <array>
#include <stdexcept>
#include <vector>

#include <QString>


namespace app {

// The worker route cannot give a compact OCR output; the caller runs the full tensor instead.
class CompactOutputUnsupportedException : public std::runtime_error {
 public:
  explicit CompactOutputUnsupportedException(const QString& message)
      : std::runtime_error(("CompactOutputUnsupportedException: " + message).toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

// A compact reply that breaks its own contract; the caller falls back to the full tensor.
class CompactOutputProtocolException : public std::runtime_error {
 public:
  explicit CompactOutputProtocolException(const QString& message)
      : std::runtime_error(("CompactOutputProtocolException: " + message).toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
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
