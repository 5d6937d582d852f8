#pragma once

#include "app/core/ai/catalog/configured_ai_catalog.h"
#include "app/core/ai/gateway/ai_provider_target.h"

namespace app {

// What the gateway needs of a configured provider and model for one send.
ai::AiProviderTarget aiProviderTarget(const ConfiguredAiProvider& provider);
ai::AiModelTarget aiModelTarget(const ConfiguredAiModel& model);

}  // namespace app
