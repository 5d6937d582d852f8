#include "app/core/translation/catalog/translation_model_types.h"

namespace app {

QString translationProfileName(TranslationQualityProfile profile) {
  return profile == TranslationQualityProfile::professional ? QStringLiteral("professional") : QStringLiteral("regular");
}

QString translationBackendName(TranslationBackendKind backend) {
  return backend == TranslationBackendKind::llamaCpp ? QStringLiteral("llamaCpp") : QStringLiteral("small100Onnx");
}

QString translationPromptFamilyName(TranslationPromptFamily family) {
  return family == TranslationPromptFamily::hyMt2 ? QStringLiteral("hyMt2") : QStringLiteral("translateGemma");
}

}  // namespace app
