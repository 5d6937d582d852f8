#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

// No Qt here: the inference worker is built without it.
namespace common {

// Either a T or an E (GCC 12 has no std::expected in C++20). Reading the value of an error is a
// programming fault and throws std::logic_error naming the error by `errorText(const E&)`, which
// the error type's namespace provides.
template <class T, class E>
class [[nodiscard]] BasicExpected {
 public:
  BasicExpected(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit on purpose
  BasicExpected(E error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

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
  const E& error() const {
    if (hasValue()) throw std::logic_error("Expected::error() called on a value");
    return std::get<1>(state_);
  }

 private:
  void check() const {
    if (!hasValue()) throw std::logic_error("Expected::value() called on error " + errorText(std::get<1>(state_)));
  }
  std::variant<T, E> state_;
};

template <class E>
class [[nodiscard]] BasicExpected<void, E> {
 public:
  BasicExpected() = default;
  BasicExpected(E error) : error_(std::move(error)), failed_(true) {}  // NOLINT

  bool hasValue() const noexcept { return !failed_; }
  explicit operator bool() const noexcept { return hasValue(); }
  void value() const {
    if (failed_) throw std::logic_error("Expected::value() called on error " + errorText(error_));
  }
  const E& error() const {
    if (!failed_) throw std::logic_error("Expected::error() called on a value");
    return error_;
  }

 private:
  E error_{};
  bool failed_ = false;
};

}  // namespace common
