#pragma once
// The translation window's "history.saveRequested" request.

#include "app/core/history/history_save_request.h"
#include "app/features/translation/translation_state.h"

namespace app {

// The record of a window state with a shown input: texts, languages, the model that answered and
// the session map; the saver adds the history context.
HistorySaveRequest translationHistorySaveRequest(const TranslationState& state);

}  // namespace app
