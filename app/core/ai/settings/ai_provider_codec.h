#pragma once

#include "app/core/ai/settings/ai_model.h"
#include "app/core/ai/settings/ai_provider.h"
#include "common/json.h"

namespace app {

// The settings' entries of "settings.aiProviders" as stored.

// Read as the gateway's catalog reads a stored model, without the preset's limits.
AiModel aiModelFromJson(const common::Json& object);
// Writes all three capability lists, derived ones included.
common::Json aiModelToJson(const AiModel& model);

// Throws AiProviderFormatError for an "api_format" that is present and not text.
AiProvider aiProviderFromJson(const common::Json& object);
common::Json aiProviderToJson(const AiProvider& provider);

}  // namespace app
