#pragma once

#include <optional>

#include <QString>

#include "app/core/translation/pipelines/translation_pipeline_cache.h"
#include "common/json.h"

namespace app {

// The model "translation.filePrefetchRequested" names: its "modelId" text, else none.
std::optional<QString> decodePrefetchModelId(const common::Json& payload);

// {"ok": false, "code": "packageMissing", "stage": "disk"} for a model that is not installed, else
// {"ok" (every file present), "stage": "disk", "modelId"}.
common::Json encodePrefetchOutcome(const TranslationPrefetchOutcome& outcome);

}  // namespace app
