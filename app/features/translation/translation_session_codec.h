#pragma once
// The translation window's session map: what the tool-group window keeps of the tab and what a
// history record stores as its module state.

#include "app/features/translation/translation_state.h"
#include "common/json.h"

namespace app {

common::Json exportTranslationSession(const TranslationState& state);
// The state a stored map (of any earlier format) describes; what it does not name comes from `current`.
TranslationState decodeTranslationSession(const common::Json& stored, const TranslationState& current);

}  // namespace app
