#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "app/core/models/local_model_manifest.h"
#include "app/core/models/translation_model_catalog.h"

namespace app {

LocalModelManifest ocrPpOcrV6Small();
LocalModelManifest ocrPpOcrV5Server();
LocalModelManifest ocrPpOcrV6Medium();
LocalModelManifest semanticMultilingualE5Small();
LocalModelManifest translationSmall100Fast(const TranslationModelCatalog& catalog);
LocalModelManifest translationHyMt2Regular(const TranslationModelCatalog& catalog);
LocalModelManifest translationTranslateGemmaRegular(const TranslationModelCatalog& catalog);
LocalModelManifest translationHyMt2Professional(const TranslationModelCatalog& catalog);
LocalModelManifest translationTranslateGemmaProfessional(const TranslationModelCatalog& catalog);

using ManifestFactory = std::function<LocalModelManifest()>;
// Model id -> manifest, for the five translation models, in their fixed order.
std::vector<std::pair<QString, ManifestFactory>> translationFactories(const TranslationModelCatalog& catalog);

}  // namespace app
