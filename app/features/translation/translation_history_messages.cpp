#include "app/features/translation/translation_history_messages.h"

#include "app/features/translation/translation_session_codec.h"

namespace app {

HistorySaveRequest translationHistorySaveRequest(const TranslationState& state) {
  return HistorySaveRequest{.kind = HistoryRecordKind::translation,
                            .title = QStringLiteral("翻译记录"),
                            .input = NullableMember<ToolInput>::of(state.input),
                            .sourceLanguage = state.sourceLanguage,
                            .targetLanguage = state.targetLanguage,
                            .sourceText = state.recognizedSourceText,
                            .correctedSourceText = state.editedSourceText,
                            .translatedText = state.machineTranslation,
                            .correctedTranslationText = state.editedTranslation,
                            .effectiveModelId = NullableMember<QString>::of(state.effectiveModelId),
                            .effectiveModelVersion = NullableMember<QString>::of(state.effectiveModelVersion),
                            .fallbackUsed = state.fallbackUsed,
                            .usedFallbackModel = state.fallbackUsed,
                            .moduleState = exportTranslationSession(state)};
}

}  // namespace app
