#include "app/core/translation/text/translation_provenance.h"

namespace app {

namespace {
common::Json orNull(const std::optional<QString>& text) {
  return text ? common::Json(text->toStdString()) : common::Json(nullptr);
}
}  // namespace

void TranslationProvenance::writeInto(common::Json& object) const {
  object["effectiveModelId"] = orNull(effectiveModelId);
  object["effectiveModelVersion"] = orNull(effectiveModelVersion);
  object["fallbackUsed"] = fallbackUsed;
  object["profile"] = orNull(profile);
  object["coreModelId"] = orNull(coreModelId);
  object["coreModelVersion"] = orNull(coreModelVersion);
  object["languagePackId"] = nullptr;
  object["languagePackVersion"] = nullptr;
  object["sourceLanguage"] = orNull(sourceLanguage);
  object["targetLanguage"] = orNull(targetLanguage);
  object["detectionMethod"] = orNull(detectionMethod);
  object["detectionConfidence"] = detectionConfidence ? common::Json(*detectionConfidence) : common::Json(nullptr);
  object["usedOpenCc"] = usedOpenCc;
  object["modelId"] = orNull(effectiveModelId);
  object["modelVersion"] = orNull(effectiveModelVersion);
  object["usedFallbackModel"] = fallbackUsed;
}

common::Json TranslationProvenance::toJson() const {
  common::Json object = common::Json::object();
  writeInto(object);
  return object;
}

}  // namespace app
