#include "app/core/models/translation_model_catalog.h"

#include <algorithm>

#include "app/core/models/built_in_model_sources.h"

namespace app {

namespace {

std::optional<TranslationModelSpec> findIn(const std::vector<TranslationModelSpec>& specs, const QString& modelId) {
  const auto found = std::find_if(specs.begin(), specs.end(), [&](const auto& spec) { return spec.modelId == modelId; });
  if (found == specs.end()) return std::nullopt;
  return *found;
}

TranslationModelSpec ggufSpec(const char* modelId, TranslationQualityProfile profile, const char* license) {
  const auto& source = ggufSource(QString::fromLatin1(modelId));
  TranslationArtifactMetadata artifact{source.file.sha256, source.file.size, QString::fromLatin1(license),
                                       source.domesticUrl, source.domesticUrl};
  return {QString::fromLatin1(modelId), profile, source.revision, artifact};
}

}  // namespace

const std::vector<TranslationModelSpec>& TranslationModelCatalog::builtInSpecs() {
  static const std::vector<TranslationModelSpec> specs = {
      ggufSpec("translation/hy-mt2-1.8b-q4", TranslationQualityProfile::regular, "Tencent Hunyuan Community License"),
      ggufSpec("translation/translategemma-4b-q4-k-m", TranslationQualityProfile::regular, "Gemma Terms of Use"),
      ggufSpec("translation/hy-mt2-7b-q4", TranslationQualityProfile::professional, "Tencent Hunyuan Community License"),
      ggufSpec("translation/translategemma-12b-q4-k-m", TranslationQualityProfile::professional, "Gemma Terms of Use"),
      {QStringLiteral("translation/core/small100-int8"), TranslationQualityProfile::regular, small100Revision(),
       std::nullopt},
  };
  return specs;
}

TranslationModelSpec TranslationModelCatalog::specFor(TranslationQualityProfile profile) const {
  const QString defaultId = profile == TranslationQualityProfile::regular ? QStringLiteral("translation/hy-mt2-1.8b-q4")
                                                                          : QStringLiteral("translation/hy-mt2-7b-q4");
  if (auto spec = findIn(verified_, defaultId)) return *spec;
  if (auto spec = findIn(builtInSpecs(), defaultId)) return *spec;
  for (const auto& spec : builtInSpecs())
    if (spec.profile == profile) return spec;
  throw TranslationCatalogError("The translation catalog has no model for the requested quality profile.");
}

std::optional<TranslationModelSpec> TranslationModelCatalog::specForModelId(const QString& modelId) const {
  if (auto spec = findIn(builtInSpecs(), modelId)) return spec;
  return findIn(verified_, modelId);
}

}  // namespace app
