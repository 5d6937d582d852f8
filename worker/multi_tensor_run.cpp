#include "worker/multi_tensor_run.h"

namespace worker {

namespace {

WorkerError runMultiFailed(std::string message) { return {kRunMultiFailedCode, std::move(message)}; }

struct DecodedInput {
  std::string name;
  std::string dtype;
  std::vector<std::int64_t> shape;
  std::vector<std::uint8_t> decoded;                 // filled only for data sent as text
  const std::vector<std::uint8_t>* bytes = nullptr;  // the line reader's bytes, or `decoded`
};

// Wraps the views as runtime tensors (no copy), runs once and reads every output.
Expected<TensorResults> runViews(const WorkerSession& session, const std::vector<TensorInputView>& inputs,
                                 const std::vector<std::string>& outputNames, RunTimings* timings) {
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
  if (status != nullptr) return RuntimeFailure(status);
  std::vector<const char*> names;
  for (const auto& name : outputNames) names.push_back(name.c_str());
  std::vector<OrtValue*> rawOutputs(outputNames.size(), nullptr);
  start = MonotonicNow();
  status = api->Run(session.session.get(), nullptr, inputNames.data(), rawValues.data(), rawValues.size(),
                    names.data(), names.size(), rawOutputs.data());
  if (timings) AddTiming(timings->ortRunMs, ElapsedMsSince(start));
  std::vector<OrtValuePtr> outputs;
  for (OrtValue* output : rawOutputs) outputs.emplace_back(output);
  if (status != nullptr) return RuntimeFailure(status);
  start = MonotonicNow();
  std::uint64_t outputBytes = 0;
  TensorResults results;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    RawTensorOutput output;
    if (auto read = ReadOutputTensor(outputs[i].get(), false, output); !read) {
      if (timings) AddTiming(timings->outputReadbackMs, ElapsedMsSince(start));
      return read.error();
    }
    outputBytes += output.bytes.size();
    results.emplace_back(outputNames[i], std::move(output));
  }
  if (timings) {
    AddTiming(timings->outputReadbackMs, ElapsedMsSince(start));
    AddTiming(timings->tensorOutputBytes, outputBytes);
  }
  return results;
}

}  // namespace

const RawTensorOutput* FindResult(const TensorResults& results, const std::string& name) {
  for (const auto& [resultName, output] : results) {
    if (resultName == name) return &output;
  }
  return nullptr;
}

Expected<TensorResults> RunMultiTensor(const Json& request, SessionTable& sessions, RunTimings* timings) {
  std::uint64_t id = 0;
  const auto inputsIt = request.find("inputs");
  const auto outputsIt = request.find("outputs");
  if (!ReadUInt64Field(request, "session_id", id) || inputsIt == request.end() || !inputsIt->is_array() ||
      inputsIt->empty() || outputsIt == request.end() || !outputsIt->is_array() || outputsIt->empty()) {
    return runMultiFailed("run_multi requires session_id, inputs and outputs.");
  }
  const WorkerSession* session = FindSession(sessions, id);
  if (session == nullptr) return runMultiFailed("unknown session_id.");
  std::vector<DecodedInput> decoded;
  decoded.reserve(inputsIt->size());
  for (const Json& input : *inputsIt) {
    if (!input.is_object()) return runMultiFailed("run_multi input must be an object.");
    DecodedInput tensor;
    if (!ReadStringField(input, "name", tensor.name) || !ReadStringField(input, "dtype", tensor.dtype) ||
        !HasTensorData(input)) {
      return runMultiFailed("run_multi input is incomplete.");
    }
    Expected<std::vector<std::int64_t>> shape = ParseTensorShape(input, "shape");
    if (!shape) return RecodedAs(kRunMultiFailedCode, shape.error());
    tensor.shape = std::move(shape).value();
    TensorDtype dtype;
    if (!ParseTensorDtype(tensor.dtype, dtype) || !ContainsName(session->inputs, tensor.name))
      return runMultiFailed("run_multi input contract is invalid.");
    const auto start = MonotonicNow();
    const Expected<const std::vector<std::uint8_t>*> bytes = TensorDataBytes(input, tensor.decoded);
    if (timings) AddTiming(timings->base64DecodeMs, ElapsedMsSince(start));
    if (!bytes) return runMultiFailed("run_multi input contract is invalid.");
    tensor.bytes = *bytes;
    if (timings) AddTiming(timings->tensorInputBytes, static_cast<std::uint64_t>(tensor.bytes->size()));
    const Expected<std::uint64_t> byteCount = TensorByteCount(tensor.shape, dtype.elementSize);
    if (!byteCount) return RecodedAs(kRunMultiFailedCode, byteCount.error());
    if (*byteCount != tensor.bytes->size()) return runMultiFailed("run_multi input data length is invalid.");
    const bool ownsBytes = tensor.bytes == &tensor.decoded;
    decoded.push_back(std::move(tensor));
    // Short base64 arrives as text and is decoded into the tensor itself; point at the moved copy
    // (the reserve above keeps it in place).
    if (ownsBytes) decoded.back().bytes = &decoded.back().decoded;
  }
  std::vector<std::string> outputNames;
  for (const Json& name : *outputsIt) {
    if (!name.is_string()) return runMultiFailed("run_multi output names must be strings.");
    const auto& text = name.get_ref<const std::string&>();
    if (text.empty() || !ContainsName(session->outputs, text) || ContainsName(outputNames, text))
      return runMultiFailed("run_multi output names are invalid.");
    outputNames.push_back(text);
  }
  std::vector<TensorInputView> views;
  for (const auto& tensor : decoded) views.push_back({tensor.name, &tensor.shape, tensor.bytes, tensor.dtype});
  Expected<TensorResults> results = runViews(*session, views, outputNames, timings);
  if (!results) return RecodedAs(kRunMultiFailedCode, results.error());
  return results;
}

Expected<TensorResults> RunSessionTensors(const WorkerSession& session, const std::vector<TensorInputView>& inputs,
                                          const std::vector<std::string>& outputNames, RunTimings* timings) {
  if (!session.session || inputs.empty() || outputNames.empty())
    return InvalidTensor("run_multi tensor request is incomplete.");
  std::uint64_t inputBytes = 0;
  for (const auto& view : inputs) {
    TensorDtype dtype;
    const WorkerError contract = InvalidTensor("run_multi input tensor contract is invalid.");
    if (view.shape == nullptr || view.bytes == nullptr || !ParseTensorDtype(view.dtype, dtype) ||
        !ContainsName(session.inputs, view.name))
      return contract;
    const Expected<std::uint64_t> byteCount = TensorByteCount(*view.shape, dtype.elementSize);
    if (!byteCount) return byteCount.error();
    if (*byteCount != view.bytes->size()) return contract;
    inputBytes += *byteCount;
  }
  for (const auto& name : outputNames) {
    if (name.empty() || !ContainsName(session.outputs, name))
      return InvalidTensor("run_multi output tensor contract is invalid.");
  }
  if (timings) AddTiming(timings->tensorInputBytes, inputBytes);
  return runViews(session, inputs, outputNames, timings);
}

}  // namespace worker
