#pragma once

#include <QString>

#include <utility>
#include <variant>

#include "common/json.h"

namespace platform {

struct MethodCall {
  QString method;
  common::Json arguments;  // null when the call has none
};

// A failure that the handler reports to the caller, who receives the same code, message and details.
struct MethodError {
  QString code;
  QString message;
  common::Json details;
};

// What a method call came back with: a value, a coded error, or "not implemented" (the handler
// does not know the method, or nothing is listening on the channel).
class MethodResult {
 public:
  struct NotImplemented {};

  static MethodResult success(common::Json value = nullptr) { return MethodResult(std::move(value)); }
  static MethodResult error(QString code, QString message = {}, common::Json details = nullptr) {
    return MethodResult(MethodError{std::move(code), std::move(message), std::move(details)});
  }
  static MethodResult notImplemented() { return MethodResult(NotImplemented{}); }

  bool isSuccess() const { return std::holds_alternative<common::Json>(state_); }
  bool isError() const { return std::holds_alternative<MethodError>(state_); }
  bool isNotImplemented() const { return std::holds_alternative<NotImplemented>(state_); }

  // Only valid for the matching kind.
  const common::Json& value() const& { return std::get<common::Json>(state_); }
  // Moved out: a reply can be a conversation of megabytes.
  common::Json value() && { return std::move(std::get<common::Json>(state_)); }
  const MethodError& error() const { return std::get<MethodError>(state_); }

 private:
  template <class T>
  explicit MethodResult(T state) : state_(std::move(state)) {}

  std::variant<common::Json, MethodError, NotImplemented> state_;
};

}  // namespace platform
