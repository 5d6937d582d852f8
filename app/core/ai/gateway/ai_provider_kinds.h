#pragma once

#include <QString>

#include "app/core/ai/gateway/ai_provider_target.h"

namespace app::ai {

// Provider kinds by substring of the provider's signature (id, name, preset id, base URL).
bool isDeepSeekProvider(const AiProviderTarget& provider);
bool isMiniMaxProvider(const AiProviderTarget& provider);
// Reasoning split: the base URL or the model id names MiniMax.
bool supportsReasoningSplit(const AiProviderTarget& provider, const QString& modelId);

// The URL a call of the provider's format posts to.
QString aiEndpoint(const AiProviderTarget& provider);

// Keys never travel in clear: https, or plain http to a loopback host only.
bool isAllowedProviderUrl(const QString& url);

}  // namespace app::ai
