#include "app/core/ai/catalog/ai_gateway_targets.h"

#include <algorithm>
#include <climits>

namespace app {

namespace {

int clampToInt(std::int64_t value) { return int(std::clamp<std::int64_t>(value, 1, INT_MAX)); }

}  // namespace

ai::AiProviderTarget aiProviderTarget(const ConfiguredAiProvider& provider) {
  return {.id = provider.id,
          .name = provider.name,
          .presetId = provider.presetId,
          .baseUrl = provider.baseUrl,
          .apiFormat = provider.apiFormat,
          .timeoutSeconds = clampToInt(provider.timeoutSeconds),
          .enabled = provider.enabled};
}

ai::AiModelTarget aiModelTarget(const ConfiguredAiModel& model) {
  return {.id = model.id,
          .maxOutputTokens = clampToInt(model.maxOutputTokens),
          .enabled = model.enabled,
          .supportsTextChat = model.supportsTextChat(),
          .supportsImageChat = model.supportsImageChat(),
          .supportsTranslation = model.supportsTranslation(),
          .supportsOcr = model.supportsOcr()};
}

}  // namespace app
