#include "host/inference/onnx_session.h"

#include <algorithm>
#include <exception>

#include "common/expected.h"
#include "common/json_fields.h"
#include "host/inference/channel_arguments.h"
#include "platform/onnx_runtime/ort_api.h"
#include "host/inference/tensor_bytes.h"
#include "worker/ocr_rec_run.h"

namespace host {

namespace {

constexpr char kOrtLogId[] = "tolvane";

// Releases what a job created in ONNX Runtime on every path.
struct OrtReleaser {
  void operator()(OrtValue* value) const { platform::GetOrtApi()->ReleaseValue(value); }
  void operator()(OrtMemoryInfo* info) const { platform::GetOrtApi()->ReleaseMemoryInfo(info); }
  void operator()(OrtSessionOptions* options) const { platform::GetOrtApi()->ReleaseSessionOptions(options); }
  void operator()(OrtTensorTypeAndShapeInfo* info) const { platform::GetOrtApi()->ReleaseTensorTypeAndShapeInfo(info); }
};
template <class T>
using OrtPtr = std::unique_ptr<T, OrtReleaser>;

struct CopiedTensor {
  std::string dtype;
  std::vector<std::int64_t> shape;
  std::vector<std::uint8_t> data;
};

// Empty on success, else the failure text.
std::string copyOutputTensor(const OrtValue* value, bool float32Required, CopiedTensor& out) {
  const OrtApi* api = platform::GetOrtApi();
  if (value == nullptr) return "runtime returned a null output tensor.";
  OrtTensorTypeAndShapeInfo* rawInfo = nullptr;
  if (OrtStatus* status = api->GetTensorTypeAndShape(value, &rawInfo)) return platform::OrtStatusMessage(status);
  OrtPtr<OrtTensorTypeAndShapeInfo> info(rawInfo);
  std::size_t rank = 0;
  if (OrtStatus* status = api->GetDimensionsCount(info.get(), &rank)) return platform::OrtStatusMessage(status);
  std::vector<std::int64_t> shape(rank);
  if (OrtStatus* status = api->GetDimensions(info.get(), shape.data(), rank)) return platform::OrtStatusMessage(status);
  ONNXTensorElementDataType elementType = ONNX_TENSOR_ELEMENT_DATA_TYPE_UNDEFINED;
  if (OrtStatus* status = api->GetTensorElementType(info.get(), &elementType)) return platform::OrtStatusMessage(status);
  info.reset();

  std::optional<TensorDtype> dtype = tensorDtypeOf(elementType);
  if (!dtype) return "unsupported output dtype.";
  if (float32Required && dtype->elementType != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT) {
    return "run requires a float32 output tensor.";
  }
  TensorByteCountResult count = tensorByteCount(shape, dtype->elementSize);
  if (!count.error.empty()) return count.error;
  void* data = nullptr;
  if (OrtStatus* status = api->GetTensorMutableData(const_cast<OrtValue*>(value), &data)) {
    return platform::OrtStatusMessage(status);
  }
  if (count.bytes > 0 && data == nullptr) return "runtime returned a null output buffer.";
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out.data.assign(bytes, bytes + count.bytes);
  out.shape = std::move(shape);
  out.dtype = std::string(dtype->text);
  return {};
}

common::Error ortFailure(const char* code, const std::string& message) {
  return common::Error{QLatin1String(code), QString::fromStdString(message), nullptr};
}

// Where a run's tensors live; an error ("ortUnavailable" or "ortRefused") when the runtime is
// missing or refuses.
common::Expected<OrtPtr<OrtMemoryInfo>> createCpuMemoryInfo() {
  const OrtApi* api = platform::GetOrtApi();
  if (api == nullptr) return ortFailure("ortUnavailable", "ONNX Runtime API unavailable.");
  OrtMemoryInfo* info = nullptr;
  OrtStatus* status = api->CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &info);
  OrtPtr<OrtMemoryInfo> owned(info);
  if (status != nullptr) return ortFailure("ortRefused", platform::OrtStatusMessage(status));
  return owned;
}

// The data as a tensor of the runtime; an error ("ortRefused") when it refuses.
common::Expected<OrtPtr<OrtValue>> wrapTensor(const OrtMemoryInfo* memory, std::vector<std::uint8_t>& data,
                                              const std::vector<std::int64_t>& shape, ONNXTensorElementDataType type) {
  OrtValue* value = nullptr;
  OrtStatus* status = platform::GetOrtApi()->CreateTensorWithDataAsOrtValue(memory, data.data(), data.size(), shape.data(),
                                                                            shape.size(), type, &value);
  OrtPtr<OrtValue> owned(value);
  if (status != nullptr) return ortFailure("ortRefused", platform::OrtStatusMessage(status));
  return owned;
}

std::vector<std::string> sessionNames(OrtSession* session, OrtAllocator* allocator, bool inputs) {
  const OrtApi* api = platform::GetOrtApi();
  std::size_t count = 0;
  OrtStatus* status = inputs ? api->SessionGetInputCount(session, &count) : api->SessionGetOutputCount(session, &count);
  if (status != nullptr) {
    api->ReleaseStatus(status);
    return {};
  }
  std::vector<std::string> names;
  for (std::size_t index = 0; index < count; ++index) {
    char* name = nullptr;
    status = inputs ? api->SessionGetInputName(session, index, allocator, &name)
                    : api->SessionGetOutputName(session, index, allocator, &name);
    if (status != nullptr) {
      api->ReleaseStatus(status);
      continue;
    }
    if (name == nullptr) continue;
    names.emplace_back(name);
    if (OrtStatus* ignored = api->AllocatorFree(allocator, name)) api->ReleaseStatus(ignored);
  }
  return names;
}

void loadSessionSteps(const std::string& path, int intraOpThreads, OnnxLoadCompletion& completion,
                      OrtSessionOptions*& options, OrtSession*& looseSession) {
  const OrtApi* api = platform::GetOrtApi();
  if (api == nullptr) {
    completion.failure = "ONNX Runtime API unavailable.";
    return;
  }
  OrtEnv* env = platform::CreateOrtEnvironment(kOrtLogId);
  if (env == nullptr) {
    completion.failure = "OrtEnv creation failed.";
    return;
  }
  if (OrtStatus* status = api->CreateSessionOptions(&options)) {
    completion.failure = "CreateSessionOptions: " + platform::OrtStatusMessage(status);
    return;
  }
  OrtStatus* status = api->SetIntraOpNumThreads(options, intraOpThreads);
  if (status == nullptr) status = api->SetInterOpNumThreads(options, 1);
  // Denormals flushed to zero on the pool threads (see FlushDenormalsOnThisThread).
  if (status == nullptr) status = api->AddSessionConfigEntry(options, platform::kOrtDenormalAsZeroKey, "1");
  // Pool threads block between tasks (see kOrtIntraOpSpinningKey).
  if (status == nullptr) status = api->AddSessionConfigEntry(options, platform::kOrtIntraOpSpinningKey, "0");
  if (status == nullptr) status = api->SetSessionExecutionMode(options, ORT_SEQUENTIAL);
  if (status != nullptr) {
    completion.failure = "ConfigureSession: " + platform::OrtStatusMessage(status);
    return;
  }
  if (OrtStatus* ignored = api->DisableCpuMemArena(options)) api->ReleaseStatus(ignored);
  if (OrtStatus* ignored = api->SetSessionGraphOptimizationLevel(options, ORT_ENABLE_ALL)) api->ReleaseStatus(ignored);

  if (OrtStatus* failed = api->CreateSession(env, path.c_str(), options, &looseSession)) {
    looseSession = nullptr;
    completion.failure = "CreateSession: " + platform::OrtStatusMessage(failed);
    return;
  }
  completion.entry = std::make_shared<SessionEntry>();
  completion.entry->session = std::exchange(looseSession, nullptr);
  completion.entry->intraOpThreads = intraOpThreads;

  OrtAllocator* allocator = nullptr;
  if (OrtStatus* failed = api->GetAllocatorWithDefaultOptions(&allocator)) {
    completion.failure = "GetAllocator: " + platform::OrtStatusMessage(failed);
    completion.entry.reset();
    return;
  }
  completion.entry->inputNames = sessionNames(completion.entry->session, allocator, true);
  completion.entry->outputNames = sessionNames(completion.entry->session, allocator, false);
  completion.ok = true;
}

}  // namespace

SessionEntry::~SessionEntry() {
  if (session != nullptr) platform::GetOrtApi()->ReleaseSession(session);
}

int intraOpThreadCount(const common::Json* executionPlan, int logicalProcessors) {
  const int processors = std::max(logicalProcessors, 1);
  if (executionPlan != nullptr && executionPlan->is_object()) {
    const common::Json* threads = common::memberOf(*executionPlan, "cpu_threads");
    if (isIntegerValue(threads)) {
      const std::int64_t value = threads->get<std::int64_t>();
      if (value >= 1 && value <= processors) return static_cast<int>(value);
    }
  }
  return processors > 3 ? processors / 2 : 1;
}

void loadOnnxSession(const std::string& path, int intraOpThreads, OnnxLoadCompletion& completion) {
  OrtSessionOptions* options = nullptr;
  OrtSession* looseSession = nullptr;
  try {
    loadSessionSteps(path, intraOpThreads, completion, options, looseSession);
  } catch (const std::exception&) {
    completion.failure = "native_runtime_failed";
  } catch (...) {
    completion.failure = "inferenceLoadFailed";
  }
  if (!completion.ok) {
    completion.entry.reset();
    if (looseSession != nullptr) platform::GetOrtApi()->ReleaseSession(looseSession);
  }
  if (options != nullptr) platform::GetOrtApi()->ReleaseSessionOptions(options);
}

void runOnnxSession(const SessionEntry& entry, const std::string& inputName, const std::string& outputName,
                    const std::vector<std::int64_t>& shape, std::vector<std::uint8_t>& data, bool compact,
                    OnnxRunCompletion& completion) {
  if (platform::GetOrtApi() == nullptr) {
    completion.failure = "ONNX Runtime API unavailable.";
    return;
  }
  const worker::SessionInput input{entry.session, inputName.c_str(), outputName.c_str(), shape, data.data(), data.size()};
  if (compact) {
    // The recogniser's full scores stay here: the caller needs only each step's best class.
    worker::OcrCompactOutput reduced;
    if (const auto done = worker::RunCompactRecogniser(input, entry.intraOpThreads, entry.rowItems, reduced, nullptr); !done) {
      completion.failure = done.error().message;
      return;
    }
    completion.compact = common::Json::parse(worker::BuildOcrCompactPayload(reduced).dump());
    completion.ok = true;
    return;
  }
  auto outputs = worker::RunInPieces(input, worker::RowPieces(input, 1), nullptr);
  if (!outputs) {
    completion.failure = outputs.error().message;
    return;
  }
  CopiedTensor copied;
  completion.failure = copyOutputTensor(outputs->front().get(), true, copied);
  if (!completion.failure.empty()) return;
  completion.shape = std::move(copied.shape);
  completion.data = std::move(copied.data);
  completion.ok = true;
}

void runOnnxSessionMulti(const SessionEntry& entry, std::vector<HostTensor>& inputs,
                         const std::vector<std::string>& outputNames, OnnxRunMultiCompletion& completion) {
  common::Expected<OrtPtr<OrtMemoryInfo>> memoryInfo = createCpuMemoryInfo();
  if (!memoryInfo) completion.failure = memoryInfo.error().message.toStdString();
  if (!memoryInfo || !*memoryInfo) return;
  OrtPtr<OrtMemoryInfo> memory = std::move(*memoryInfo);
  const OrtApi* api = platform::GetOrtApi();
  std::vector<OrtPtr<OrtValue>> inputValues;
  std::vector<const OrtValue*> inputPointers;
  std::vector<const char*> inputNamePointers;
  for (HostTensor& tensor : inputs) {
    std::optional<TensorDtype> dtype = parseTensorDtype(tensor.dtype);
    if (!dtype) {
      completion.failure = "runMulti input dtype is not supported.";
      return;
    }
    common::Expected<OrtPtr<OrtValue>> wrapped = wrapTensor(memory.get(), tensor.data, tensor.shape, dtype->elementType);
    if (!wrapped) completion.failure = wrapped.error().message.toStdString();
    if (!wrapped || !*wrapped) return;
    inputValues.push_back(std::move(*wrapped));
    inputPointers.push_back(inputValues.back().get());
    inputNamePointers.push_back(tensor.name.c_str());
  }
  std::vector<const char*> outputNamePointers;
  for (const std::string& name : outputNames) outputNamePointers.push_back(name.c_str());
  std::vector<OrtValue*> rawOutputs(outputNames.size(), nullptr);
  platform::FlushDenormalsOnThisThread();
  OrtStatus* status = api->Run(entry.session, nullptr, inputNamePointers.data(), inputPointers.data(),
                               inputPointers.size(), outputNamePointers.data(), outputNamePointers.size(),
                               rawOutputs.data());
  std::vector<OrtPtr<OrtValue>> outputs;
  for (OrtValue* value : rawOutputs) outputs.emplace_back(value);
  if (status != nullptr) {
    completion.failure = platform::OrtStatusMessage(status);
    return;
  }
  for (std::size_t index = 0; index < outputs.size(); ++index) {
    CopiedTensor copied;
    completion.failure = copyOutputTensor(outputs[index].get(), false, copied);
    if (!completion.failure.empty()) {
      completion.outputs.clear();
      return;
    }
    completion.outputs.push_back({outputNames[index], std::move(copied.dtype), std::move(copied.shape),
                                  std::move(copied.data)});
  }
  completion.ok = true;
}

}  // namespace host
