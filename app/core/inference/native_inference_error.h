#pragma once

#include <stdexcept>

#include <QString>

namespace app {

// A failure of the bridge itself: a worker reply with "ok" false, a malformed reply, a session
// that cannot be reloaded.
class NativeInferenceError : public std::runtime_error {
 public:
  explicit NativeInferenceError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

}  // namespace app
