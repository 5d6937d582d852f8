#pragma once

#include <functional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "common/coded_failure.h"

namespace app {

enum class OpenCcConversionDirection {
  simplifiedToTraditional,  // "s2twp.json"
  traditionalToSimplified,  // "tw2sp.json"
};

// A conversion failure whose message is its code text ("translationOpenCcFailed: ...",
// "translationOpenCcTimedOut" ...); the request path turns it into a translation failure.
class OpenCcConversionError : public common::CodedFailure {
 public:
  explicit OpenCcConversionError(const QString& message)
      : CodedFailure(message.toStdString(), QStringLiteral("OPENCC_CONVERSION_FAILED"), message, nullptr) {}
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
