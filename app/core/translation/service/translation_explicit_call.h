#pragma once

#include "app/core/translation/service/translation_inference_service.h"

namespace app {

// A request that names its model, as the request path hands it to the explicit-model path.
struct TranslationInferenceService::ExplicitCall {
  TranslationRequest request;
  QString modelId;
  QString requestedModelId;
  TranslationExecutionPolicy policy;
  InferencePriority priority = InferencePriority::interactive;
  TranslationQualityProfile profile = TranslationQualityProfile::regular;
  QString sourceLabel;
  QString targetLabel;
  QString text;  // trimmed
};

}  // namespace app
