#pragma once


#include <QString>

#include "common/coded_failure.h"

namespace app {

// A failure of the bridge itself: a worker reply with "ok" false, a malformed reply, a session
// that cannot be reloaded.
class NativeInferenceError : public common::CodedFailure {
 public:
  explicit NativeInferenceError(const QString& message)
      : CodedFailure(message.toStdString(), QStringLiteral("NATIVE_INFERENCE_FAILED"), message, nullptr) {}
};

}  // namespace app
