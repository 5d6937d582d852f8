#pragma once
// What the agent's visual translation receives from the translation window.

#include <QString>

#include "app/features/translation/translation_state.h"
#include "common/json.h"

namespace app {

// The "agent.translationResult" payload of a window state for an agent request.
common::Json agentTranslationResultPayload(const TranslationState& state, const QString& agentRequestId);

}  // namespace app
