#include "app/core/translation/pipelines/translation_pipeline.h"

namespace app {

common::Json TranslationExecutionPolicy::toJson() const {
  common::Json json = common::Json::object();
  if (deadlineAtMs) json["deadlineAtMs"] = std::int64_t{*deadlineAtMs};
  if (allowExperimentalModel) json["allowExperimentalModel"] = true;
  json["trigger"] = translationTriggerName(trigger).toStdString();
  return json;
}

bool isFallbackTranslationModel(const QString& modelId) {
  return modelId == QLatin1String("translation/opus-mt-zh-en") || modelId == QLatin1String("translation/opus-mt-en-zh");
}

}  // namespace app
