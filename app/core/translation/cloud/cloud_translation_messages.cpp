#include "app/core/translation/cloud/cloud_translation_messages.h"

#include "app/core/translation/cloud/cloud_translation_wire.h"

namespace app {

using common::Json;

namespace {

std::string text(const QString& value) { return value.toStdString(); }

Json timingOf(const CloudTranslationOutcome& outcome) {
  const CloudTranslationTiming& t = outcome.timing;
  Json timing{{"requestId", text(outcome.request.requestId)},
              {"durationMs", t.durationMs},
              {"totalElapsedMs", t.totalElapsedMs},
              {"segmentCount", t.segmentCount},
              {"repairUsed", t.repairUsed},
              {"success", !outcome.failure}};
  if (t.promptTokens) timing["promptTokens"] = *t.promptTokens;
  if (t.completionTokens) timing["completionTokens"] = *t.completionTokens;
  if (t.promptTokens && t.completionTokens) timing["totalTokens"] = *t.promptTokens + *t.completionTokens;
  return timing;
}

}  // namespace

Json encodeCloudTranslationOutcome(const CloudTranslationOutcome& outcome) {
  const CloudTranslationRequest& request = outcome.request;
  Json timing = timingOf(outcome);
  if (!outcome.failure) {
    const CloudTranslationResult& result = *outcome.result;
    Json warnings = Json::array();
    for (const QString& warning : result.warnings) warnings.push_back(text(warning));
    return Json{{"ok", true},
                {"text", text(result.text)},
                {"detectedSourceLanguage", text(result.detectedSourceLanguage)},
                {"sourceLanguage", text(result.detectedSourceLanguage)},
                {"targetLanguage", text(request.targetLanguage)},
                {"providerId", text(request.providerId)},
                {"modelId", text(request.modelId)},
                {"cloudMode", "smart"},
                {"warnings", warnings},
                {"translationTiming", timing}};
  }
  const CloudTranslationFailure& failure = *outcome.failure;
  const std::string code = text(cloudTranslationFailureCodeName(failure.code()));
  timing["failureCode"] = code;
  Json map{{"ok", false},
           {"code", code},
           {"failureCode", code},
           {"error", text(failure.userMessage())},
           {"requestId", text(request.requestId)},
           {"providerId", text(request.providerId)},
           {"modelId", text(request.modelId)}};
  if (const auto& provider = failure.providerFailure()) {
    if (provider->statusCode()) map["providerStatusCode"] = *provider->statusCode();
    if (provider->providerResponseBody()) map["providerResponseBody"] = text(*provider->providerResponseBody());
  }
  const Json metadata = cloudProviderFailureMetadata(failure.providerFailure());
  for (const auto& [key, value] : metadata.items()) map[key] = value;
  map["cloudMode"] = "smart";
  map["translationTiming"] = timing;
  return map;
}

}  // namespace app
