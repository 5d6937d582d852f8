#include "app/core/translation/text/translation_reply_messages.h"

namespace app {

namespace {
common::Json orNull(const std::optional<QString>& text) {
  return text ? common::Json(text->toStdString()) : common::Json(nullptr);
}
}  // namespace

common::Json encodeTranslationFailure(const TranslationFailure& failure,
                                      const std::optional<LanguageDetectionResult>& sourceLanguageDetection) {
  common::Json reply = common::Json::object();
  reply["ok"] = false;
  reply["code"] = failure.code().toStdString();
  reply["error"] = failure.userMessage().toStdString();
  if (sourceLanguageDetection) reply["sourceLanguageDetection"] = encodeLanguageDetection(*sourceLanguageDetection);
  writeTranslationProvenance(TranslationProvenance(), reply);
  return reply;
}

common::Json encodeLanguageDetection(const LanguageDetectionResult& detection) {
  return common::Json{{"language", orNull(detection.language)},
                      {"confidence", detection.confidence},
                      {"method", languageDetectionMethodName(detection.method).toStdString()},
                      {"reliable", detection.reliable}};
}

void writeTranslationProvenance(const TranslationProvenance& provenance, common::Json& object) {
  object["effectiveModelId"] = orNull(provenance.effectiveModelId);
  object["effectiveModelVersion"] = orNull(provenance.effectiveModelVersion);
  object["fallbackUsed"] = provenance.fallbackUsed;
  object["profile"] = orNull(provenance.profile);
  object["coreModelId"] = orNull(provenance.coreModelId);
  object["coreModelVersion"] = orNull(provenance.coreModelVersion);
  object["languagePackId"] = nullptr;
  object["languagePackVersion"] = nullptr;
  object["sourceLanguage"] = orNull(provenance.sourceLanguage);
  object["targetLanguage"] = orNull(provenance.targetLanguage);
  object["detectionMethod"] = orNull(provenance.detectionMethod);
  object["detectionConfidence"] =
      provenance.detectionConfidence ? common::Json(*provenance.detectionConfidence) : common::Json(nullptr);
  object["usedOpenCc"] = provenance.usedOpenCc;
  object["modelId"] = orNull(provenance.effectiveModelId);
  object["modelVersion"] = orNull(provenance.effectiveModelVersion);
  object["usedFallbackModel"] = provenance.fallbackUsed;
}

common::Json encodeTranslationProvenance(const TranslationProvenance& provenance) {
  common::Json object = common::Json::object();
  writeTranslationProvenance(provenance, object);
  return object;
}

common::Json encodeTextLanguageStatistics(const TextLanguageStatistics& statistics) {
  common::Json list = common::Json::array();
  for (const TextLanguageCount& n : statistics.counts())
    list.push_back({{"code", n.code.toStdString()}, {"label", n.label.toStdString()}, {"count", n.count}});
  return list;
}

}  // namespace app
