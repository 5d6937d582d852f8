#pragma once

#include <onnxruntime_c_api.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct TensorDtype {
  std::string_view text;  // "float32", "int64" or "bool"
  ONNXTensorElementDataType elementType;
  std::size_t elementSize;
};

// Exact, case-sensitive names.
std::optional<TensorDtype> parseTensorDtype(std::string_view text);
std::optional<TensorDtype> tensorDtypeOf(ONNXTensorElementDataType elementType);

// Byte count of a tensor, or the reason it has none (empty shape, a dimension below 1, overflow).
struct TensorByteCountResult {
  std::size_t bytes = 0;
  std::string error;  // empty on success
};
TensorByteCountResult tensorByteCount(const std::vector<std::int64_t>& shape, std::size_t elementSize);

// Empty when `byteLength` is exactly what the shape and element size need; the failure text otherwise.
std::string checkTensorBytes(const std::vector<std::int64_t>& shape, std::size_t elementSize, std::size_t byteLength);

}  // namespace host
