#include "app/features/translation/translation_history_messages.h"

#include "app/core/foundation/values/tool_input_messages.h"
#include "app/features/translation/translation_session_codec.h"

namespace app {

using common::Json;

Json translationHistorySavePayload(const TranslationState& state) {
  const auto text = [](const std::optional<QString>& value) { return value ? Json(value->toStdString()) : Json(); };
  return Json{{"kind", "translation"},
              {"title", "翻译记录"},
              {"input", state.input ? toJson(*state.input) : Json()},
              {"sourceLanguage", state.sourceLanguage.toStdString()},
              {"targetLanguage", state.targetLanguage.toStdString()},
              {"sourceText", state.recognizedSourceText.toStdString()},
              {"correctedSourceText", state.editedSourceText.toStdString()},
              {"translatedText", state.machineTranslation.toStdString()},
              {"correctedTranslationText", state.editedTranslation.toStdString()},
              {"effectiveModelId", text(state.effectiveModelId)},
              {"effectiveModelVersion", text(state.effectiveModelVersion)},
              {"fallbackUsed", state.fallbackUsed},
              {"usedFallbackModel", state.fallbackUsed},
              {"moduleState", exportTranslationSession(state)}};
}

}  // namespace app
