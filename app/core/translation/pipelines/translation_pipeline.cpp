#include "app/core/translation/pipelines/translation_pipeline.h"

namespace app {

bool isFallbackTranslationModel(const QString& modelId) {
  return modelId == QLatin1String("translation/opus-mt-zh-en") || modelId == QLatin1String("translation/opus-mt-en-zh");
}

}  // namespace app
