#pragma once

#include <llama.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "common/expected.h"
#include "host/inference/translation_report.h"

namespace host {

// What stops a running generation: the request's cancel flag, or its deadline (Unix epoch
// milliseconds; 0 or below means none).
struct TranslationStopCheck {
  std::function<bool()> isCancelled;
  std::int64_t deadlineAtMs = 0;

  bool deadlinePassed() const;
  bool shouldStop() const { return (isCancelled && isCancelled()) || deadlinePassed(); }
};

// One loaded GGUF translation model: the llama.cpp model, its context and how it was loaded.
// Shared by the host's session map and the jobs that use it; generations take turns on runLock.
class TranslationNativeRuntime {
 public:
  TranslationNativeRuntime(llama_model* model, std::string modelId, std::string promptFamily,
                           TranslationExecutionReport report);
  ~TranslationNativeRuntime();
  TranslationNativeRuntime(const TranslationNativeRuntime&) = delete;
  TranslationNativeRuntime& operator=(const TranslationNativeRuntime&) = delete;

  // Creates the context with the runtime's abort callback; false when llama.cpp gives none.
  bool createContext(llama_context_params params);

  llama_model* model() const { return model_; }
  llama_context* context() const { return context_; }
  const std::string& modelId() const { return modelId_; }
  const std::string& promptFamily() const { return promptFamily_; }

  TranslationExecutionReport report;
  std::mutex runLock;
  // Set by the running generation, read by llama.cpp's abort callback during a decode.
  std::atomic<const TranslationStopCheck*> activeStopCheck{nullptr};

 private:
  llama_model* model_;
  llama_context* context_ = nullptr;
  std::string modelId_;
  std::string promptFamily_;
};

struct TranslationLoadRequest {
  std::string path;  // the model file, or its folder holding "model.gguf"
  std::string modelId;
  std::string promptFamily;     // "hyMt2" or "translateGemma"
  std::int32_t cpuThreads = 0;  // 0 or below: not set
  std::int32_t cpuBatchThreads = 0;
  std::int32_t contextTokens = 0;
  std::string planRequestId;
  std::string taskKind;
  std::string requestedBackend;  // "auto", "cpu" or "vulkan"
  std::string requestedPriority;
};

// Loads the model on Vulkan or the CPU as the request and the machine allow; an error on failure
// whose code is the failure code (its message is the same text: the runtime gives no other). Never
// throws.
common::Expected<std::unique_ptr<TranslationNativeRuntime>> loadTranslationModel(const TranslationLoadRequest& request);

// A failure code of the runtime as an error: the code, and the same text as its message.
common::Error translationFailure(const std::string& failureCode);

// The native status of a failure code at a run stage.
std::string nativeStatusForFailure(const std::string& failureCode, const std::string& stage);

}  // namespace host
