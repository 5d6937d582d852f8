#pragma once

#include "app/core/translation/catalog/translation_model_types.h"

namespace app {

// The model a quality profile's request asks for, as its replies and status rows name it.
inline const char* requestedTranslationModelIdFor(TranslationQualityProfile profile) {
  return profile == TranslationQualityProfile::professional ? "translation/hy-mt2-7b-q4" : "translation/hy-mt2-1.8b-q4";
}

}  // namespace app
