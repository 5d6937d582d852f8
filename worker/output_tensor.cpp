#include "worker/output_tensor.h"

#include <cstring>

namespace worker {

bool ReadOutputTensor(OrtValue* value, bool requireFloat32, RawTensorOutput& output, std::string& error) {
  if (value == nullptr) {
    error = "runtime returned a null output tensor.";
    return false;
  }
  const OrtApi* api = GetOrtApi();
  OrtTensorTypeAndShapeInfo* info = nullptr;
  if (OrtStatus* status = api->GetTensorTypeAndShape(value, &info)) {
    error = OrtStatusMessage(status);
    return false;
  }
  std::size_t rank = 0;
  std::vector<std::int64_t> shape;
  ONNXTensorElementDataType type = ONNX_TENSOR_ELEMENT_DATA_TYPE_UNDEFINED;
  OrtStatus* status = api->GetDimensionsCount(info, &rank);
  if (status == nullptr) {
    shape.resize(rank);
    status = api->GetDimensions(info, shape.data(), rank);
  }
  if (status == nullptr) status = api->GetTensorElementType(info, &type);
  api->ReleaseTensorTypeAndShapeInfo(info);
  if (status != nullptr) {
    error = OrtStatusMessage(status);
    return false;
  }
  const char* dtype = nullptr;
  std::size_t elementSize = 0;
  switch (type) {
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT: dtype = "float32"; elementSize = 4; break;
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64: dtype = "int64"; elementSize = 8; break;
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_BOOL: dtype = "bool"; elementSize = 1; break;
    default:
      error = "unsupported output dtype.";
      return false;
  }
  if (requireFloat32 && type != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT) {
    error = "run requires a float32 output tensor.";
    return false;
  }
  std::uint64_t byteCount = 0;
  if (!TensorByteCount(shape, elementSize, byteCount, error)) return false;
  void* data = nullptr;
  if (OrtStatus* dataStatus = api->GetTensorMutableData(value, &data)) {
    error = OrtStatusMessage(dataStatus);
    return false;
  }
  if (data == nullptr && byteCount > 0) {
    error = "runtime returned a null output buffer.";
    return false;
  }
  output.shape = std::move(shape);
  output.bytes.resize(byteCount);
  if (byteCount > 0) std::memcpy(output.bytes.data(), data, byteCount);
  output.dtype = dtype;
  return true;
}

Json ShapeToJson(const std::vector<std::int64_t>& shape) {
  Json dims = Json::array();
  for (const auto dim : shape) dims.push_back(dim);
  return dims;
}

Json BuildRawTensorPayload(RawTensorOutput output) {
  return Json{{"shape", ShapeToJson(output.shape)}, {"data_base64", Json::binary(std::move(output.bytes))},
              {"dtype", output.dtype}};
}

}  // namespace worker
