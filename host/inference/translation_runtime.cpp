#include "host/inference/translation_runtime.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "host/inference/llama_backend.h"
#include "host/inference/translation_prompt.h"

// llama.cpp's staging API (src/llama-ext.h, which is not among its public headers): the devices
// a loaded model uses.
LLAMA_API int32_t llama_model_n_devices(const struct llama_model* model);
LLAMA_API ggml_backend_dev_t llama_model_get_device(const struct llama_model* model, int i);

namespace host {

namespace {

constexpr std::uint32_t kDefaultContextTokens = 8192;
constexpr std::uint32_t kBatchTokens = 2048;
constexpr std::uint32_t kMicroBatchTokens = 512;

class LoadFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

double millisSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

int hardwareThreads() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

// The model file: `path` itself when it is a regular file, else "model.gguf" inside it. A path
// that does not exist or cannot name a file counts as missing; other file-system errors throw.
std::filesystem::path resolveModelFile(const std::string& path) {
  auto isRegularFile = [](const std::filesystem::path& candidate) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(candidate, error);
    if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory &&
        error != std::errc::filename_too_long && error != std::errc::invalid_argument) {
      throw std::filesystem::filesystem_error("model file check failed", candidate, error);
    }
    return !error && std::filesystem::is_regular_file(status);
  };
  const std::filesystem::path given(path);
  if (isRegularFile(given)) return given;
  std::filesystem::path inside = given / "model.gguf";
  if (isRegularFile(inside)) return inside;
  throw LoadFailure("translationRuntimeFilesMissing");
}

bool usesVulkanDevice(const llama_model* model) {
  for (int32_t i = 0; i < llama_model_n_devices(model); ++i) {
    ggml_backend_dev_t device = llama_model_get_device(model, i);
    const char* backend = device != nullptr ? ggml_backend_reg_name(ggml_backend_dev_backend_reg(device)) : nullptr;
    if (backend != nullptr && std::strcmp(backend, "Vulkan") == 0) return true;
  }
  return false;
}

struct ModelFree {
  void operator()(llama_model* model) const { llama_model_free(model); }
};
using ModelPtr = std::unique_ptr<llama_model, ModelFree>;

ModelPtr loadModelFile(const std::string& file, ggml_backend_dev_t device, TranslationExecutionReport& report) {
  llama_model_params params = llama_model_default_params();
  params.use_extra_bufts = false;
  // A null-terminated one-device list.
  std::array<ggml_backend_dev_t, 2> devices{device, nullptr};
  if (device != nullptr) {
    params.n_gpu_layers = -1;
    params.split_mode = LLAMA_SPLIT_MODE_NONE;
    params.devices = devices.data();
  } else {
    params.n_gpu_layers = 0;
  }
  const auto start = std::chrono::steady_clock::now();
  ModelPtr model(llama_model_load_from_file(file.c_str(), params));
  report.modelLoadMs += millisSince(start);
  return model;
}

void reportCpu(TranslationExecutionReport& report) {
  report.actualBackend = "cpu";
  report.provider = "llama.cpp CPU";
  report.device = "cpu";
  report.actualGpuLayers = 0;
}

llama_context_params contextParams(const TranslationLoadRequest& request) {
  llama_context_params params = llama_context_default_params();
  const int ceiling = hardwareThreads();
  const int threads = request.cpuThreads > 0 ? request.cpuThreads : std::max(1, ceiling / 2);
  const int batchThreads = request.cpuBatchThreads > 0 ? request.cpuBatchThreads : threads;
  params.n_ctx = request.contextTokens > 0 ? static_cast<std::uint32_t>(request.contextTokens) : kDefaultContextTokens;
  params.n_batch = kBatchTokens;
  params.n_ubatch = kMicroBatchTokens;
  params.n_seq_max = 1;
  params.n_threads = std::clamp(threads, 1, ceiling);
  params.n_threads_batch = std::clamp(batchThreads, 1, ceiling);
  return params;
}

std::unique_ptr<TranslationNativeRuntime> makeRuntime(ModelPtr model, const TranslationLoadRequest& request,
                                                      TranslationExecutionReport report) {
  auto runtime = std::make_unique<TranslationNativeRuntime>(model.release(), request.modelId, request.promptFamily,
                                                            std::move(report));
  const auto start = std::chrono::steady_clock::now();
  const bool created = runtime->createContext(contextParams(request));
  runtime->report.contextInitMs = millisSince(start);
  if (!created) return nullptr;
  return runtime;
}

std::unique_ptr<TranslationNativeRuntime> load(const TranslationLoadRequest& request) {
  if (request.modelId.empty() || (request.promptFamily != "hyMt2" && request.promptFamily != "translateGemma")) {
    throw LoadFailure("translationModelContractMismatch");
  }
  const std::string file = resolveModelFile(request.path).string();
  const std::string& backend = request.requestedBackend;
  if (backend != "auto" && backend != "cpu" && backend != "vulkan") throw LoadFailure("translation_backend_mismatch");

  TranslationExecutionReport report;
  report.requestId = request.planRequestId;
  report.taskKind = request.taskKind.empty() ? "translation" : request.taskKind;
  report.modelId = request.modelId;
  report.promptPolicyId = kPromptPolicyId;
  report.promptFamily = request.promptFamily;
  report.requestedBackend = backend;
  report.requestedPriority = request.requestedPriority.empty() ? "interactive" : request.requestedPriority;

  ensureLlamaBackend();
  const VulkanProbeResult probe = backend == "cpu" ? VulkanProbeResult{} : probeVulkanBackend();
  const bool probed = probe.device != nullptr;
  if (backend == "vulkan" && !probed) throw LoadFailure("translationVulkanBackendUnavailable");
  report.requestedGpuLayers = probed ? -1 : 0;
  report.fallbackReason = backend == "auto" && !probed ? probe.reason : "";

  ModelPtr model = loadModelFile(file, probe.device, report);
  bool onVulkan = false;
  if (model && probed) {
    onVulkan = usesVulkanDevice(model.get());
    if (onVulkan) {
      report.actualBackend = "vulkan";
      report.provider = "llama.cpp Vulkan";
      report.device = probe.deviceDescription;
      report.actualGpuLayers = llama_model_n_layer(model.get()) + 1;
    } else {
      model.reset();
      report.fallbackReason = "vulkan_no_offload";
    }
  } else if (!model && probed) {
    report.fallbackReason = "vulkan_model_load_failed";
  }
  if (!model) {
    if (backend == "vulkan") throw LoadFailure("translationVulkanBackendUnavailable");
    model = loadModelFile(file, nullptr, report);
    if (!model) throw LoadFailure("translationModelLoadFailed");
  }
  if (!onVulkan) {
    reportCpu(report);
    if (report.fallbackReason.empty() && backend != "cpu") report.fallbackReason = "vulkan_not_selected";
  }

  TranslationExecutionReport loaded = report;
  std::unique_ptr<TranslationNativeRuntime> runtime = makeRuntime(std::move(model), request, std::move(report));
  if (!runtime && onVulkan && backend == "auto") {
    // The Vulkan runtime and its model are gone; the model is loaded once more for the CPU.
    ModelPtr cpuModel = loadModelFile(file, nullptr, loaded);
    if (cpuModel) {
      reportCpu(loaded);
      loaded.requestedGpuLayers = -1;
      loaded.fallbackReason = "vulkan_context_create_failed";
      runtime = makeRuntime(std::move(cpuModel), request, std::move(loaded));
    }
  }
  if (!runtime) throw LoadFailure("translationContextCreateFailed");
  return runtime;
}

bool abortWhenStopped(void* data) {
  const auto* slot = static_cast<const std::atomic<const TranslationStopCheck*>*>(data);
  const TranslationStopCheck* check = slot->load();
  return check != nullptr && check->shouldStop();
}

}  // namespace

bool TranslationStopCheck::deadlinePassed() const {
  if (deadlineAtMs <= 0) return false;
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return now.count() >= deadlineAtMs;
}

TranslationNativeRuntime::TranslationNativeRuntime(llama_model* model, std::string modelId, std::string promptFamily,
                                                   TranslationExecutionReport report)
    : report(std::move(report)), model_(model), modelId_(std::move(modelId)), promptFamily_(std::move(promptFamily)) {}

TranslationNativeRuntime::~TranslationNativeRuntime() {
  if (context_ != nullptr) llama_free(context_);
  if (model_ != nullptr) llama_model_free(model_);
}

bool TranslationNativeRuntime::createContext(llama_context_params params) {
  params.abort_callback = abortWhenStopped;
  params.abort_callback_data = &activeStopCheck;
  context_ = llama_init_from_model(model_, params);
  return context_ != nullptr;
}

common::Error translationFailure(const std::string& failureCode) {
  const QString code = QString::fromStdString(failureCode);
  return common::Error{code, code, nullptr};
}

common::Expected<std::unique_ptr<TranslationNativeRuntime>> loadTranslationModel(const TranslationLoadRequest& request) {
  std::string failure;
  try {
    return load(request);
  } catch (const LoadFailure& error) {
    failure = error.what();
  } catch (const std::exception& error) {
    failure = nativeStatusForFailure(error.what(), "unknown");
  } catch (...) {
    failure = "native_runtime_failed";
  }
  return translationFailure(failure);
}

std::string nativeStatusForFailure(const std::string& failureCode, const std::string& stage) {
  static const std::array<std::pair<const char*, const char*>, 13> kStatuses{{
      {"translationCancelled", "cancelled"},
      {"translationDeadlineExceeded", "deadline_exceeded"},
      {"translationDecodingConfigInvalid", "invalid_config"},
      {"translationTokenizeFailed", "tokenize_failed"},
      {"translationPromptDecodeFailed", "prompt_decode_failed"},
      {"translationDecodeFailed", "token_decode_failed"},
      {"translationBadResult", "invalid_result"},
      {"translationContextCreateFailed", "context_init_failed"},
      {"translationVulkanBackendUnavailable", "vulkan_backend_unavailable"},
      {"translationModelLoadFailed", "model_load_failed"},
      {"translationLightweightQuantUnsupported", "lightweight_quant_unsupported"},
      {"translationRuntimeFilesMissing", "files_missing"},
      {"translationModelContractMismatch", "contract_mismatch"},
  }};
  for (const auto& [code, status] : kStatuses) {
    if (failureCode == code) return status;
  }
  if (stage == "sample") return "sample_failed";
  if (stage == "detokenize") return "detokenize_failed";
  return "native_runtime_failed";
}

}  // namespace host
