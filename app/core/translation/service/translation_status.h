#pragma once

#include "app/core/translation/catalog/translation_model_types.h"
#include "app/core/translation/text/translation_directions.h"

namespace app {

// One product direction of a profile: whether it can run and whether its model is installed.
struct TranslationPairStatus {
  TranslationPair pair;
  bool available = false;
  bool installed = false;
  bool direct = false;  // the core model serves it itself
};

// One quality profile: whether its model's spec is verified and whether it is installed.
struct TranslationProfileStatus {
  TranslationQualityProfile profile = TranslationQualityProfile::regular;
  bool specVerified = false;
  bool installed = false;
};

}  // namespace app
