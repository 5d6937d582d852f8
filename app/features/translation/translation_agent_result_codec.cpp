#include "app/features/translation/translation_agent_result_codec.h"

namespace app {

using common::Json;

namespace {

std::string utf8(const QString& text) { return text.toStdString(); }

}  // namespace

Json agentTranslationResultPayload(const TranslationState& state, const QString& agentRequestId) {
  // A partial result keeps its text for the window, but the agent must not take it for a whole translation.
  const bool partial = state.status == TranslationStatus::success && state.qualityWarning &&
                       state.qualityWarning->split(QLatin1Char(';')).contains(QStringLiteral("partial_segment_retained"));
  Json payload = {{"agentRequestId", utf8(agentRequestId)},
                  {"ok", state.status == TranslationStatus::success && !partial},
                  {"text", utf8(state.editedTranslation)},
                  {"status", utf8(translationStatusName(state.status))}};
  if (state.error) payload["error"] = utf8(*state.error);
  if (partial) payload["code"] = "partialTranslation";
  else if (state.status == TranslationStatus::packageMissing) payload["code"] = "packageMissing";
  else if (state.status == TranslationStatus::sourceLanguageRequired) payload["code"] = "sourceLanguageRequired";
  else if (state.status == TranslationStatus::failed) payload["code"] = "translationFailed";
  return payload;
}

}  // namespace app
