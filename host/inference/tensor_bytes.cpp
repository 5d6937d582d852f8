#include "host/inference/tensor_bytes.h"

#include <array>

namespace host {

namespace {

constexpr std::array<TensorDtype, 3> kDtypes{{
    {"float32", ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, 4},
    {"int64", ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64, 8},
    {"bool", ONNX_TENSOR_ELEMENT_DATA_TYPE_BOOL, 1},
}};

}  // namespace

std::optional<TensorDtype> parseTensorDtype(std::string_view text) {
  for (const TensorDtype& dtype : kDtypes) {
    if (dtype.text == text) return dtype;
  }
  return std::nullopt;
}

std::optional<TensorDtype> tensorDtypeOf(ONNXTensorElementDataType elementType) {
  for (const TensorDtype& dtype : kDtypes) {
    if (dtype.elementType == elementType) return dtype;
  }
  return std::nullopt;
}

TensorByteCountResult tensorByteCount(const std::vector<std::int64_t>& shape, std::size_t elementSize) {
  if (shape.empty()) return {0, "shape must not be empty."};
  std::uint64_t elements = 1;
  for (std::int64_t dimension : shape) {
    if (dimension < 1) return {0, "shape dimensions must be positive."};
    if (__builtin_mul_overflow(elements, static_cast<std::uint64_t>(dimension), &elements)) {
      return {0, "shape element count overflows size_t."};
    }
  }
  std::uint64_t bytes = 0;
  if (__builtin_mul_overflow(elements, static_cast<std::uint64_t>(elementSize), &bytes) ||
      bytes > static_cast<std::uint64_t>(SIZE_MAX)) {
    return {0, "tensor byte count overflows size_t."};
  }
  return {static_cast<std::size_t>(bytes), {}};
}

std::string checkTensorBytes(const std::vector<std::int64_t>& shape, std::size_t elementSize, std::size_t byteLength) {
  TensorByteCountResult count = tensorByteCount(shape, elementSize);
  if (!count.error.empty()) return count.error;
  if (count.bytes != byteLength) return "tensor byte length does not match shape and dtype.";
  return {};
}

}  // namespace host
