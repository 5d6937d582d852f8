#include "app/core/translation/timing/translation_ledger_fields.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_set>

#include <QString>

#include "common/json_fields.h"

namespace app {

namespace {

const std::unordered_set<std::string_view>& admittedKeys() {
  static const std::unordered_set<std::string_view> keys{
      "requestId", "attemptId", "event", "trigger", "parentRequestId", "buildMode", "modelId", "requestedModelId",
      "actualModelId", "modelVersion", "promptFamily", "quantization", "inputUtf8Bytes", "inputSha256", "fixtureId",
      "outputUtf8Bytes", "nativeOutputUtf8Bytes", "acceptedOutputUtf8Bytes", "nativeGeneratedTokens",
      "acceptedOutput", "translationOutputSha256", "generatedTokens", "promptTokens", "promptTokensPerSecond",
      "generatedTokensPerSecond", "totalTokensPerSecond", "stopReason", "repetitionDetected", "reachedTokenLimit",
      "formattedPromptTokens", "eosTokenId", "sampledFinalTokenId", "sampledFinalTokenIsEog", "chatTemplatePresent",
      "addGenerationPrompt", "promptVariant", "promptPolicyId", "translationContextApplied", "contextTokenEstimate",
      "requestedBackend", "actualBackend", "provider", "device", "actualGpuLayers", "fallbackReason",
      "pipelineCacheHit", "registryVerifyMs", "resourceQueueWaitMs", "pipelineResolveMs", "modelLoadMs",
      "contextInitMs", "tokenizerMs", "promptDecodeMs", "decoderMs", "detokenizeMs", "nativeRunMs", "totalElapsedMs",
      "failureCode", "failureStage", "nativeStatus", "nativeReturnCode", "prewarmStarted", "prewarmCompleted",
      "cacheHit", "queueWaitMs", "dockClickToOcrServiceResultMs", "dockClickToWindowReadyMs",
      "windowReadyToOcrStartMs", "ocrServiceMs", "ocrResultToTranslationStartMs", "translationServiceMs",
      "dockClickToRenderedMs", "ocrServiceResultToTranslationStartMs", "translationResultToRenderedFrameMs",
      "dockOcrClickToTranslationRenderedMs", "success", "qualityFailureReason", "missingCriticalTokens",
      "changedNumericTokens", "numericWarnings", "finalGateResult", "guardResult", "workloadClass", "modelStrategy",
      "sourceTokenCount", "segmentCount", "segmentIndex", "segmentElapsedMs", "firstSegmentRenderedMs",
      "allSegmentsRenderedMs", "segmentationMs", "guardMs", "assembleMs", "modelLoadCount",
      "inferenceHostStartCount", "failureReason"};
  return keys;
}

bool isTokenListKey(std::string_view key) {
  return key == "missingCriticalTokens" || key == "changedNumericTokens" || key == "numericWarnings";
}

constexpr std::size_t kListLimit = 32;

bool isAdmittedScalar(const common::Json& value) {
  if (value.is_number_float()) return std::isfinite(value.get<double>());
  return value.is_null() || value.is_string() || value.is_number() || value.is_boolean();
}

}  // namespace

std::string translationLedgerEntryKey(const common::Json& event) {
  std::string key;
  const auto requestId = event.find("requestId");
  if (requestId != event.end() && requestId->is_string()) key = requestId->get<std::string>();
  key.push_back('\0');
  key += common::nonEmptyText(event, "attemptId") ? event["attemptId"].get<std::string>() : std::string("workflow");
  key.push_back('\0');
  key += common::nonEmptyText(event, "event") ? event["event"].get<std::string>() : std::string("state");
  return key;
}

common::Json sanitizeTranslationLedgerEvent(const common::Json& event) {
  common::Json kept = common::Json::object();
  if (!event.is_object()) return kept;
  for (const auto& [key, value] : event.items()) {
    if (!admittedKeys().contains(key)) continue;
    if (isAdmittedScalar(value)) {
      kept[key] = value;
    } else if (isTokenListKey(key) && value.is_array() &&
               std::all_of(value.begin(), value.end(), [](const common::Json& item) { return item.is_string(); })) {
      common::Json list = common::Json::array();
      for (std::size_t i = 0; i < value.size() && i < kListLimit; ++i) list.push_back(value[i]);
      kept[key] = std::move(list);
    }
  }
  return kept;
}

bool isUsableLedgerRequestId(const common::Json& value) {
  return value.is_string() && !QString::fromStdString(value.get<std::string>()).trimmed().isEmpty();
}

}  // namespace app
