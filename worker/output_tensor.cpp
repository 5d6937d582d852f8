#include "worker/output_tensor.h"

#include <cstring>

namespace worker {

Expected<void> ReadOutputTensor(OrtValue* value, bool requireFloat32, RawTensorOutput& output) {
  if (value == nullptr) return RuntimeFailure("runtime returned a null output tensor.");
  const OrtApi* api = GetOrtApi();
  OrtTensorTypeAndShapeInfo* info = nullptr;
  if (OrtStatus* status = api->GetTensorTypeAndShape(value, &info)) return RuntimeFailure(status);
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
  if (status != nullptr) return RuntimeFailure(status);
  const char* dtype = nullptr;
  std::size_t elementSize = 0;
  switch (type) {
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT: dtype = "float32"; elementSize = 4; break;
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64: dtype = "int64"; elementSize = 8; break;
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_BOOL: dtype = "bool"; elementSize = 1; break;
    default: return InvalidTensor("unsupported output dtype.");
  }
  if (requireFloat32 && type != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT)
    return InvalidTensor("run requires a float32 output tensor.");
  const Expected<std::uint64_t> counted = TensorByteCount(shape, elementSize);
  if (!counted) return counted.error();
  const std::uint64_t byteCount = *counted;
  void* data = nullptr;
  if (OrtStatus* dataStatus = api->GetTensorMutableData(value, &data)) return RuntimeFailure(dataStatus);
  if (data == nullptr && byteCount > 0) return RuntimeFailure("runtime returned a null output buffer.");
  output.shape = std::move(shape);
  output.bytes.resize(byteCount);
  if (byteCount > 0) std::memcpy(output.bytes.data(), data, byteCount);
  output.dtype = dtype;
  return {};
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
