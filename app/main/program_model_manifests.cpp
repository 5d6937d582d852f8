#include "app/main/program_model_manifests.h"

#include "app/core/history/semantic/search_model_manifests.h"
#include "app/core/ocr/local/ocr_model_manifests.h"
#include "app/core/translation/catalog/translation_model_manifests.h"

namespace app {

ModelManifestRegistry programModelManifests() {
  ModelManifestRegistry registry;
  registerOcrManifests(registry);
  registerSearchManifests(registry);
  registerTranslationManifests(registry);
  return registry;
}

}  // namespace app
