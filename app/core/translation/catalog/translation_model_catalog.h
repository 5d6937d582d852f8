#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "app/core/translation/catalog/translation_model_definition.h"

namespace app {

// The fixed list of local translation models, the two profiles' defaults and the preference key of
// each profile's choice. Built once per process; callers get copies.
class TranslationModelCatalog {
 public:
  // The five built-in specs in catalog order, then the extra ones.
  static std::vector<TranslationModelSpec> candidates();
  // The production-verified specs (the same list).
  static std::vector<TranslationModelSpec> verified();
  // Models configured beside the built-in ones, appended once at start before any other thread
  // reads the catalog; the defaults stay the built-in ones.
  static void addExtraSpecs(std::vector<TranslationModelSpec> specs);
  static TranslationModelSpec specFor(TranslationQualityProfile profile);
  static std::optional<TranslationModelSpec> specForModelId(const QString& modelId);
  // professional only for exactly "professional".
  static TranslationQualityProfile parseProfile(const std::optional<QString>& text);
  // "translation.selectedModelId.regular" / ".professional".
  static QString selectedModelPreferenceKeyFor(TranslationQualityProfile profile);
  // The selected id when it names a spec of that profile, else the profile's default id.
  static QString selectableModelIdFor(TranslationQualityProfile profile,
                                      const std::optional<QString>& selectedModelId = std::nullopt);
};

// The download address of one file of a catalog model's source repository ("account/name") at a
// revision, on the hub the catalog's artifacts come from.
QString translationHubFileUrl(const QString& sourceRepo, const QString& revision, const QString& filePath);

}  // namespace app
