#pragma once

#include "worker/ort_api.h"
#include "worker/tensor_wire.h"

#include <cstdint>
#include <string>
#include <vector>

namespace worker {

// An output tensor copied out of the runtime.
struct RawTensorOutput {
  std::vector<std::int64_t> shape;
  std::vector<std::uint8_t> bytes;
  std::string dtype;
};

bool ReadOutputTensor(OrtValue* value, bool requireFloat32, RawTensorOutput& output, std::string& error);
Json BuildRawTensorPayload(const RawTensorOutput& output);
Json ShapeToJson(const std::vector<std::int64_t>& shape);

}  // namespace worker
