#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "host/inference/translation_generation.h"
#include "host/inference/translation_report.h"
#include "host/inference/translation_runtime.h"

namespace host {

// What a translation load thread hands back to the GUI thread.
struct TranslationLoadCompletion {
  std::int64_t pendingId = 0;
  bool ok = false;
  std::shared_ptr<TranslationNativeRuntime> runtime;  // empty unless ok
};

// What a translation run thread hands back to the GUI thread.
struct TranslationRunCompletion {
  std::int64_t pendingId = 0;
  std::string requestKey;
  bool ok = false;
  TranslationRunOutput output;
};

// A running translation is known by "<session id>:<request id>".
std::string makeTranslationRequestKey(std::int64_t sessionId, const std::string& requestId);

// Job bodies; each fills its completion record and never throws.
void runTranslationLoadJob(const TranslationLoadRequest& request, TranslationLoadCompletion& completion);
void runTranslationRunJob(TranslationNativeRuntime& runtime, const TranslationRunRequest& request,
                          const std::atomic<bool>& cancelled, TranslationRunCompletion& completion);

}  // namespace host
