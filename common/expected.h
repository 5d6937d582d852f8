#pragma once

#include <stdexcept>
#include <utility>
#include <variant>

#include <QString>

#include "common/json.h"

namespace common {

// A failure as a value: a stable code for callers to branch on, a message for people, and details
// (null when none) for what the code alone does not say.
struct Error {
  QString code;
  QString message;
  Json details;

  bool operator==(const Error&) const = default;
};

// The one result type of the project's C++ code: either a T or an Error (GCC 12 has no
// std::expected in C++20). Reading the value of an error is a programming fault and throws
// std::logic_error with the error's code and message.
template <class T>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit on purpose
  Expected(Error error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool hasValue() const noexcept { return state_.index() == 0; }
  explicit operator bool() const noexcept { return hasValue(); }

  T& value() & { return check(), std::get<0>(state_); }
  const T& value() const& { return check(), std::get<0>(state_); }
  T&& value() && { return check(), std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  // Only on an error; throws std::logic_error on a value.
  const Error& error() const {
    if (hasValue()) throw std::logic_error("Expected::error() called on a value");
    return std::get<1>(state_);
  }

 private:
  void check() const {
    if (!hasValue()) {
      const Error& e = std::get<1>(state_);
      throw std::logic_error(("Expected::value() called on error " + e.code + ": " + e.message).toStdString());
    }
  }
  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Expected<void> {
 public:
  Expected() = default;
  Expected(Error error) : error_(std::move(error)), failed_(true) {}  // NOLINT

  bool hasValue() const noexcept { return !failed_; }
  explicit operator bool() const noexcept { return hasValue(); }
  void value() const {
    if (failed_)
      throw std::logic_error(("Expected::value() called on error " + error_.code + ": " + error_.message).toStdString());
  }
  const Error& error() const {
    if (!failed_) throw std::logic_error("Expected::error() called on a value");
    return error_;
  }

 private:
  Error error_;
  bool failed_ = false;
};

}  // namespace common
