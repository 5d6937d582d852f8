#pragma once
// The translation window's "history.saveRequested" payload.

#include "app/features/translation/translation_state.h"
#include "common/json.h"

namespace app {

// The record of a window state with a shown input: texts, languages, the model that answered and
// the session map; the saver adds the history context.
common::Json translationHistorySavePayload(const TranslationState& state);

}  // namespace app
