#include "host/inference/translation_jobs.h"

#include <exception>

namespace host {

std::string makeTranslationRequestKey(std::int64_t sessionId, const std::string& requestId) {
  return std::to_string(sessionId) + ":" + requestId;
}

void runTranslationLoadJob(const TranslationLoadRequest& request, TranslationLoadCompletion& completion) {
  try {
    common::Expected<std::unique_ptr<TranslationNativeRuntime>> runtime = loadTranslationModel(request);
    completion.ok = runtime && *runtime != nullptr;
    completion.runtime = runtime ? std::move(*runtime) : nullptr;
  } catch (...) {
    completion.ok = false;
    completion.runtime.reset();
  }
}

void runTranslationRunJob(TranslationNativeRuntime& runtime, const TranslationRunRequest& request,
                          const std::atomic<bool>& cancelled, TranslationRunCompletion& completion) {
  try {
    completion.ok = generateTranslation(runtime, request, [&cancelled] { return cancelled.load(); },
                                        &completion.output)
                        .hasValue();
  } catch (...) {
    completion.ok = false;
    completion.output.report.failureStage = "unknown";
    completion.output.report.nativeStatus = "native_runtime_failed";
  }
}

}  // namespace host
