#pragma once

#include "platform/onnx_runtime/ort_api.h"
#include "worker/tensor_wire.h"

#include <cstdint>
#include <string>
#include <vector>

namespace worker {

// ONNX Runtime access is shared with the host.
using platform::CreateOrtEnvironment;
using platform::GetOrtApi;
using platform::kOrtApiVersion;
using platform::OrtMemoryInfoPtr;
using platform::OrtSessionPtr;
using platform::OrtStatusMessage;
using platform::OrtValuePtr;

// A runtime call that failed, with the runtime's message (the status is released).
inline WorkerError RuntimeFailure(OrtStatus* status) { return RuntimeFailure(OrtStatusMessage(status)); }

// An output tensor copied out of the runtime.
struct RawTensorOutput {
  std::vector<std::int64_t> shape;
  std::vector<std::uint8_t> bytes;
  std::string dtype;
};

// Copies the tensor into `output`, reusing the pages of its bytes.
Expected<void> ReadOutputTensor(OrtValue* value, bool requireFloat32, RawTensorOutput& output);
// The reply form of an output; its bytes move into the line as a binary value, written as base64.
Json BuildRawTensorPayload(RawTensorOutput output);
Json ShapeToJson(const std::vector<std::int64_t>& shape);

}  // namespace worker
