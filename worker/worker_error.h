#pragma once

#include "common/basic_expected.h"

#include <string>
#include <utility>

namespace worker {

// A failed step: the protocol's error code and the message the reply line carries.
struct WorkerError {
  std::string code;
  std::string message;

  bool operator==(const WorkerError&) const = default;
};

// The codes of the steps below an operation; an operation names itself on the wire.
inline constexpr const char* kInvalidTensorCode = "invalid_tensor";
inline constexpr const char* kRuntimeFailedCode = "runtime_failed";

inline WorkerError InvalidTensor(std::string message) { return {kInvalidTensorCode, std::move(message)}; }
inline WorkerError RuntimeFailure(std::string message) { return {kRuntimeFailedCode, std::move(message)}; }

// The same failure under the code of the operation it broke.
inline WorkerError RecodedAs(const char* code, WorkerError error) {
  error.code = code;
  return error;
}

inline std::string errorText(const WorkerError& error) { return error.code + ": " + error.message; }

// The worker's one result type: a T or a WorkerError.
template <class T>
using Expected = common::BasicExpected<T, WorkerError>;

}  // namespace worker
