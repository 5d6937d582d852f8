#pragma once

#include "app/core/translation/catalog/translation_artifact_metadata.h"
#include "app/core/translation/catalog/translation_model_capabilities.h"
#include "app/core/translation/catalog/translation_model_definition.h"
#include "app/core/translation/catalog/translation_model_types.h"
#include "common/json.h"

namespace app {

// The maps of the catalog's values in replies and in the host runtime's load and run arguments.

common::Json encodeTranslationDecodingConfig(const TranslationDecodingConfig& config);
// {code, label, promptCode, promptName}.
common::Json encodeTranslationLanguageOption(const TranslationLanguageOption& option);
common::Json encodeTranslationArtifact(const TranslationArtifactMetadata& artifact);
// Code sets sorted; "explicitDirections" always empty.
common::Json encodeTranslationCapabilities(const TranslationModelCapabilities& capabilities);
// Language and backend sets sorted; "artifact" only when the model names one.
common::Json encodeTranslationModelSpec(const TranslationModelSpec& spec);

}  // namespace app
