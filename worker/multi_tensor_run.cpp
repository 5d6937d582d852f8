#include "worker/multi_tensor_run.h"

namespace worker {

namespace {

struct DecodedInput {
  std::string name;
  std::string dtype;
  std::vector<std::int64_t> shape;
  std::vector<std::uint8_t> decoded;                 // filled only for data sent as text
  const std::vector<std::uint8_t>* bytes = nullptr;  // the line reader's bytes, or `decoded`
};

// Wraps the views as runtime tensors (no copy), runs once and reads every output.
bool runViews(const WorkerSession& session, const std::vector<TensorInputView>& inputs,
              const std::vector<std::string>& outputNames, TensorResults& results, RunTimings* timings,
              std::string& error) {
  const OrtApi* api = GetOrtApi();
  auto start = MonotonicNow();
  OrtMemoryInfo* rawMemory = nullptr;
  OrtStatus* status = api->CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &rawMemory);
  OrtMemoryInfoPtr memory(rawMemory);
  std::vector<OrtValuePtr> values;
  std::vector<OrtValue*> rawValues;
  std::vector<const char*> inputNames;
  for (std::size_t i = 0; status == nullptr && i < inputs.size(); ++i) {
    const auto& view = inputs[i];
    TensorDtype dtype;
    ParseTensorDtype(view.dtype, dtype);
    OrtValue* value = nullptr;
    // The runtime only reads inputs; the cast is what its C signature asks for. An empty
    // tensor still gets a valid address.
    static std::uint8_t emptyTensor = 0;
    void* data = view.bytes->empty() ? &emptyTensor : const_cast<std::uint8_t*>(view.bytes->data());
    status = api->CreateTensorWithDataAsOrtValue(memory.get(), data, view.bytes->size(), view.shape->data(),
                                                 view.shape->size(),
                                                 static_cast<ONNXTensorElementDataType>(dtype.onnxType), &value);
    values.emplace_back(value);
    rawValues.push_back(value);
    inputNames.push_back(view.name.c_str());
  }
  if (timings) AddTiming(timings->ortTensorCreateMs, ElapsedMsSince(start));
  if (status != nullptr) {
    error = OrtStatusMessage(status);
    return false;
  }
  std::vector<const char*> names;
  for (const auto& name : outputNames) names.push_back(name.c_str());
  std::vector<OrtValue*> rawOutputs(outputNames.size(), nullptr);
  start = MonotonicNow();
  status = api->Run(session.session.get(), nullptr, inputNames.data(), rawValues.data(), rawValues.size(),
                    names.data(), names.size(), rawOutputs.data());
  if (timings) AddTiming(timings->ortRunMs, ElapsedMsSince(start));
  std::vector<OrtValuePtr> outputs;
  for (OrtValue* output : rawOutputs) outputs.emplace_back(output);
  if (status != nullptr) {
    error = OrtStatusMessage(status);
    return false;
  }
  start = MonotonicNow();
  std::uint64_t outputBytes = 0;
  results.clear();
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    RawTensorOutput output;
    if (!ReadOutputTensor(outputs[i].get(), false, output, error)) {
      if (timings) AddTiming(timings->outputReadbackMs, ElapsedMsSince(start));
      return false;
    }
    outputBytes += output.bytes.size();
    results.emplace_back(outputNames[i], std::move(output));
  }
  if (timings) {
    AddTiming(timings->outputReadbackMs, ElapsedMsSince(start));
    AddTiming(timings->tensorOutputBytes, outputBytes);
  }
  return true;
}

}  // namespace

const RawTensorOutput* FindResult(const TensorResults& results, const std::string& name) {
  for (const auto& [resultName, output] : results) {
    if (resultName == name) return &output;
  }
  return nullptr;
}

bool RunMultiTensor(const Json& request, SessionTable& sessions, TensorResults& results, RunTimings* timings,
                    std::string& error) {
  std::uint64_t id = 0;
  const auto inputsIt = request.find("inputs");
  const auto outputsIt = request.find("outputs");
  if (!ReadUInt64Field(request, "session_id", id) || inputsIt == request.end() || !inputsIt->is_array() ||
      inputsIt->empty() || outputsIt == request.end() || !outputsIt->is_array() || outputsIt->empty()) {
    error = "run_multi requires session_id, inputs and outputs.";
    return false;
  }
  const WorkerSession* session = FindSession(sessions, id);
  if (session == nullptr) {
    error = "unknown session_id.";
    return false;
  }
  std::vector<DecodedInput> decoded;
  decoded.reserve(inputsIt->size());
  for (const Json& input : *inputsIt) {
    if (!input.is_object()) {
      error = "run_multi input must be an object.";
      return false;
    }
    DecodedInput tensor;
    if (!ReadStringField(input, "name", tensor.name) || !ReadStringField(input, "dtype", tensor.dtype) ||
        !HasTensorData(input)) {
      error = "run_multi input is incomplete.";
      return false;
    }
    if (!ParseTensorShape(input, "shape", tensor.shape, error)) return false;
    TensorDtype dtype;
    if (!ParseTensorDtype(tensor.dtype, dtype) || !ContainsName(session->inputs, tensor.name)) {
      error = "run_multi input contract is invalid.";
      return false;
    }
    const auto start = MonotonicNow();
    tensor.bytes = TensorDataBytes(input, tensor.decoded, error);
    if (timings) AddTiming(timings->base64DecodeMs, ElapsedMsSince(start));
    if (tensor.bytes == nullptr) {
      error = "run_multi input contract is invalid.";
      return false;
    }
    if (timings) AddTiming(timings->tensorInputBytes, static_cast<std::uint64_t>(tensor.bytes->size()));
    std::uint64_t byteCount = 0;
    if (!TensorByteCount(tensor.shape, dtype.elementSize, byteCount, error)) return false;
    if (byteCount != tensor.bytes->size()) {
      error = "run_multi input data length is invalid.";
      return false;
    }
    const bool ownsBytes = tensor.bytes == &tensor.decoded;
    decoded.push_back(std::move(tensor));
    // Short base64 arrives as text and is decoded into the tensor itself; point at the moved copy
    // (the reserve above keeps it in place).
    if (ownsBytes) decoded.back().bytes = &decoded.back().decoded;
  }
  std::vector<std::string> outputNames;
  for (const Json& name : *outputsIt) {
    if (!name.is_string()) {
      error = "run_multi output names must be strings.";
      return false;
    }
    const auto& text = name.get_ref<const std::string&>();
    if (text.empty() || !ContainsName(session->outputs, text) || ContainsName(outputNames, text)) {
      error = "run_multi output names are invalid.";
      return false;
    }
    outputNames.push_back(text);
  }
  std::vector<TensorInputView> views;
  for (const auto& tensor : decoded) views.push_back({tensor.name, &tensor.shape, tensor.bytes, tensor.dtype});
  return runViews(*session, views, outputNames, results, timings, error);
}

bool RunSessionTensors(const WorkerSession& session, const std::vector<TensorInputView>& inputs,
                       const std::vector<std::string>& outputNames, TensorResults& results, RunTimings* timings,
                       std::string& error) {
  if (!session.session || inputs.empty() || outputNames.empty()) {
    error = "run_multi tensor request is incomplete.";
    return false;
  }
  std::uint64_t inputBytes = 0;
  for (const auto& view : inputs) {
    TensorDtype dtype;
    std::uint64_t byteCount = 0;
    error.clear();
    if (view.shape == nullptr || view.bytes == nullptr || !ParseTensorDtype(view.dtype, dtype) ||
        !ContainsName(session.inputs, view.name) ||
        !TensorByteCount(*view.shape, dtype.elementSize, byteCount, error) || byteCount != view.bytes->size()) {
      if (error.empty()) error = "run_multi input tensor contract is invalid.";
      return false;
    }
    inputBytes += byteCount;
  }
  for (const auto& name : outputNames) {
    if (name.empty() || !ContainsName(session.outputs, name)) {
      error = "run_multi output tensor contract is invalid.";
      return false;
    }
  }
  if (timings) AddTiming(timings->tensorInputBytes, inputBytes);
  return runViews(session, inputs, outputNames, results, timings, error);
}

}  // namespace worker
