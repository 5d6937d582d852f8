#include "app/core/translation/messages/translation_answer_messages.h"

#include "common/json_fields.h"

namespace app {

using common::Json;

namespace {

using common::textOf;

Json stableGatewayFailure() {
  return Json{{"ok", false},
              {"code", "inferenceUnavailable"},
              {"failureCode", "inferenceUnavailable"},
              {"failureStage", "unknown"},
              {"nativeStatus", "gateway_unavailable"},
              {"nativeReturnCode", 0},
              {"error", "翻译服务暂不可用，请重试"}};
}

TranslationTiming timingFrom(const Json& map) {
  TranslationTiming timing;
  timing.mainWindowMap = map;
  timing.stopReason = textOf(map, "stopReason");
  timing.reachedTokenLimit = common::isTrue(map, "reachedTokenLimit");
  timing.generatedTokensPerSecond = common::numberOf(map, "generatedTokensPerSecond");
  timing.actualBackend = textOf(map, "actualBackend");
  return timing;
}

}  // namespace

TranslationReply decodeTranslationReply(const Json& reply) {
  TranslationReply r;
  r.ok = common::isTrue(reply, "ok");
  r.code = textOf(reply, "code");
  r.failureCode = textOf(reply, "failureCode");
  r.error = textOf(reply, "error");
  r.text = textOf(reply, "text");
  r.translation = textOf(reply, "translation");
  r.stopReason = textOf(reply, "stopReason");
  r.reachedTokenLimit = common::isTrue(reply, "reachedTokenLimit");
  r.qualityFailureReason = textOf(reply, "qualityFailureReason");
  r.qualityWarning = textOf(reply, "qualityWarning");

  TranslationProvenance& provenance = r.provenance;
  provenance.effectiveModelId = textOf(reply, "effectiveModelId");
  provenance.effectiveModelVersion = textOf(reply, "effectiveModelVersion");
  const std::optional<bool> fallbackUsed = common::boolOf(reply, "fallbackUsed");
  provenance.fallbackUsed = fallbackUsed ? *fallbackUsed : common::isTrue(reply, "usedFallbackModel");
  provenance.coreModelId = textOf(reply, "coreModelId");
  provenance.coreModelVersion = textOf(reply, "coreModelVersion");
  provenance.sourceLanguage = textOf(reply, "sourceLanguage");
  provenance.targetLanguage = textOf(reply, "targetLanguage");
  if (const Json* detection = common::objectOf(reply, "sourceLanguageDetection")) {
    provenance.detectionMethod = textOf(*detection, "method");
    provenance.detectionConfidence = common::numberOf(*detection, "confidence");
  }
  provenance.usedOpenCc = common::isTrue(reply, "usedOpenCc");
  r.detectedSource = textOf(reply, "detectedSource");
  r.mixedSourceLanguages = common::isTrue(reply, "mixedSourceLanguages");
  r.modelId = textOf(reply, "modelId");
  r.modelVersion = textOf(reply, "modelVersion");
  r.actualModelId = textOf(reply, "actualModelId");
  r.languagePackId = textOf(reply, "languagePackId");
  r.languagePackVersion = textOf(reply, "languagePackVersion");
  r.automaticallyEscalated = common::isTrue(reply, "automaticallyEscalated");
  if (const Json* report = common::objectOf(reply, "executionReport")) {
    r.executionBackend = textOf(*report, "actual_backend");
    if (!r.executionBackend) r.executionBackend = textOf(*report, "actualBackend");
  }
  if (const Json* timing = common::objectOf(reply, "translationTiming")) r.timing = timingFrom(*timing);

  if (const Json* lines = common::arrayOf(reply, "lines"))
    for (const Json& line : *lines)
      if (const std::optional<QString> text = textOf(line, "text")) r.lineTexts.push_back(*text);
  if (const Json* breakdown = common::arrayOf(reply, "languageBreakdown"))
    for (const Json& entry : *breakdown)
      if (const std::optional<double> count = common::numberOf(entry, "count")) r.languageCounts.push_back(*count);
  r.languageReliable = common::isTrue(reply, "languageReliable");
  r.detectedLanguage = textOf(reply, "detectedLanguage");
  r.languageDetectionMethod = textOf(reply, "languageDetectionMethod");

  r.detectedSourceLanguage = textOf(reply, "detectedSourceLanguage");
  if (const Json* warnings = common::arrayOf(reply, "warnings")) {
    QStringList texts;
    for (const Json& warning : *warnings)
      if (warning.is_string() && !warning.get<std::string>().empty()) texts.push_back(QString::fromStdString(warning.get<std::string>()));
    r.warnings = texts;
  }
  if (const std::optional<double> status = common::numberOf(reply, "providerStatusCode")) r.providerStatusCode = static_cast<int>(*status);
  r.providerResponseBody = textOf(reply, "providerResponseBody");
  r.providerErrorCode = textOf(reply, "providerErrorCode");
  r.wireMap = reply;
  return r;
}

Json encodeTranslationReply(const TranslationReply& reply) { return reply.wireMap; }

TranslationReply decodeTranslateReply(const Json& reply) {
  return reply.is_object() ? decodeTranslationReply(reply) : stableGatewayReply();
}

TranslationReply decodePrewarmReply(const Json& reply) {
  return reply.is_object() ? decodeTranslationReply(reply) : badWarmUpReply();
}

TranslationReply stableGatewayReply() { return decodeTranslationReply(stableGatewayFailure()); }

TranslationReply badWarmUpReply() { return decodeTranslationReply(Json{{"ok", false}, {"code", "badResponse"}}); }

}  // namespace app
