#pragma once

#include <functional>
#include <stdexcept>

#include <QString>
#include <qcoro/qcorotask.h>

namespace app {

enum class OpenCcConversionDirection {
  simplifiedToTraditional,  // "s2twp.json"
  traditionalToSimplified,  // "tw2sp.json"
};

// A conversion failure whose message is its code text ("translationOpenCcFailed: ...",
// "translationOpenCcTimedOut" ...); the request path turns it into a translation failure.
class OpenCcConversionError : public std::runtime_error {
 public:
  explicit OpenCcConversionError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// True once the request the conversion belongs to is cancelled.
using OpenCcCancellationCheck = std::function<bool()>;

class TranslationOpenCcConverter {
 public:
  virtual ~TranslationOpenCcConverter() = default;
  virtual QCoro::Task<QString> convert(QString text, OpenCcConversionDirection direction,
                                       OpenCcCancellationCheck isCancelled) = 0;
};

}  // namespace app
