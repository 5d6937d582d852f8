#include "app/features/translation/translation_session_codec.h"

#include "app/core/foundation/values/tool_input_messages.h"
#include "app/core/translation/text/translation_languages.h"
#include "app/core/translation/catalog/translation_model_catalog.h"
#include "app/core/translation/packs/translation_session_messages.h"
#include "app/features/translation/translation_reply_rules.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

namespace {

std::string utf8(const QString& text) { return text.toStdString(); }

Json orNull(const std::optional<QString>& text) { return text ? Json(utf8(*text)) : Json(); }

std::optional<ToolInput> inputFrom(const Json& value) {
  try {
    return toolInputFromJson(value);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<QRectF> rectFromJson(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  for (const char* key : {"left", "top", "width", "height"})
    if (!value.contains(key) || !value[key].is_number()) return std::nullopt;
  return QRectF(value["left"].get<double>(), value["top"].get<double>(), value["width"].get<double>(),
                value["height"].get<double>());
}

Json rectToJson(const std::optional<QRectF>& rect) {
  if (!rect) return Json();
  return Json{{"left", rect->left()}, {"top", rect->top()}, {"width", rect->width()}, {"height", rect->height()}};
}

}  // namespace

Json exportTranslationSession(const TranslationState& s) {
  return Json{{"sessionId", utf8(s.sessionId)},
              {"originalInput", s.originalInput ? toJson(*s.originalInput) : Json()},
              {"input", s.input ? toJson(*s.input) : Json()},
              {"cropRect", rectToJson(s.cropRectOnOriginal)},
              {"status", utf8(translationStatusName(s.status))},
              {"translationMode", utf8(translationModeName(s.translationMode))},
              {"cloudProviderId", orNull(s.cloudProviderId)},
              {"cloudModelId", orNull(s.cloudModelId)},
              {"cloudModelName", orNull(s.cloudModelName)},
              {"sourceLanguage", utf8(s.sourceLanguage)},
              {"detectedLanguage", utf8(s.detectedLanguage)},
              {"detectedLanguageCode", orNull(s.detectedLanguageCode)},
              {"languageDetectionMethod", orNull(s.languageDetectionMethod)},
              {"targetLanguage", utf8(s.targetLanguage)},
              {"targetLanguageExplicit", s.targetLanguageExplicit},
              {"profile", utf8(translationProfileName(s.profile))},
              {"selectedModelId", utf8(s.selectedModelId)},
              {"sourceLanguageCode", orNull(s.sourceLanguageCode)},
              {"targetLanguageCode", orNull(s.targetLanguageCode)},
              {"recognizedSourceText", utf8(s.recognizedSourceText)},
              {"editedSourceText", utf8(s.editedSourceText)},
              {"machineTranslation", utf8(s.machineTranslation)},
              {"editedTranslation", utf8(s.editedTranslation)},
              {"sourceRevision", s.sourceRevision},
              {"translatedFromRevision", s.translatedFromRevision},
              {"error", orNull(s.error)},
              {"qualityWarning", orNull(s.qualityWarning)},
              {"automaticallyEscalated", s.automaticallyEscalated},
              {"effectiveModelId", orNull(s.effectiveModelId)},
              {"effectiveModelVersion", orNull(s.effectiveModelVersion)},
              {"coreModelId", orNull(s.coreModelId)},
              {"coreModelVersion", orNull(s.coreModelVersion)},
              {"languagePackId", orNull(s.languagePackId)},
              {"languagePackVersion", orNull(s.languagePackVersion)},
              {"provenanceSourceLanguage", orNull(s.provenanceSourceLanguage)},
              {"provenanceTargetLanguage", orNull(s.provenanceTargetLanguage)},
              {"provenanceDetectionMethod", orNull(s.provenanceDetectionMethod)},
              {"provenanceDetectionConfidence",
               s.provenanceDetectionConfidence ? Json(*s.provenanceDetectionConfidence) : Json()},
              {"usedOpenCc", s.usedOpenCc},
              {"fallbackUsed", s.fallbackUsed},
              {"usedFallbackModel", s.fallbackUsed},
              {"history", s.history ? toJson(*s.history) : Json()}};
}

TranslationState decodeTranslationSession(const Json& stored, const TranslationState& current) {
  const Json map = TranslationMigration::migrateSession(stored);
  TranslationState s;
  s.sessionId = common::textOf(map, "sessionId").value_or(current.sessionId);
  s.originalInput = inputFrom(common::memberOrNull(map, "originalInput"));
  s.input = inputFrom(common::memberOrNull(map, "input"));
  s.cropRectOnOriginal = rectFromJson(map.value("cropRect", Json()));
  s.status = translationStatusFromName(common::textOf(map, "status").value_or(QString())).value_or(TranslationStatus::idle);
  s.sourceLanguage = common::textOf(map, "sourceLanguage").value_or(current.sourceLanguage);
  s.detectedLanguage = common::textOf(map, "detectedLanguage").value_or(current.detectedLanguage);
  s.detectedLanguageCode =
      common::textOf(map, "detectedLanguageCode") ? common::textOf(map, "detectedLanguageCode") : current.detectedLanguageCode;
  s.languageDetectionMethod =
      common::textOf(map, "languageDetectionMethod") ? common::textOf(map, "languageDetectionMethod")
                                                     : current.languageDetectionMethod;
  QString target = common::textOf(map, "targetLanguage").value_or(current.targetLanguage);
  const bool automaticTarget = target == QString::fromUtf8(kTranslationAutoTarget);
  if (automaticTarget) target = QStringLiteral("英语");
  s.targetLanguage = target;
  const std::optional<bool> explicitFlag = common::boolOf(map, "targetLanguageExplicit");
  s.targetLanguageExplicit = automaticTarget ? false : explicitFlag.value_or(true);
  s.profile = TranslationModelCatalog::parseProfile(common::textOf(map, "profile"));
  s.selectedModelId = common::textOf(map, "selectedModelId").value_or(current.selectedModelId);
  s.sourceLanguageCode = common::textOf(map, "sourceLanguageCode");
  if (automaticTarget) s.targetLanguageCode = QStringLiteral("en");
  else if (const std::optional<QString> code = common::textOf(map, "targetLanguageCode")) s.targetLanguageCode = code;
  else s.targetLanguageCode = TranslationLanguages::codeForLabel(target);
  s.recognizedSourceText = common::textOf(map, "recognizedSourceText").value_or(QString());
  s.editedSourceText = common::textOf(map, "editedSourceText").value_or(QString());
  s.machineTranslation = common::textOf(map, "machineTranslation").value_or(QString());
  s.editedTranslation = common::textOf(map, "editedTranslation").value_or(QString());
  s.sourceRevision = common::truncatedIntegerOf(map, "sourceRevision").value_or(0);
  s.translatedFromRevision = common::truncatedIntegerOf(map, "translatedFromRevision").value_or(0);
  s.error = common::textOf(map, "error");
  s.qualityWarning = common::textOf(map, "qualityWarning");
  s.automaticallyEscalated = common::boolOf(map, "automaticallyEscalated").value_or(false);
  s.effectiveModelId = firstString(common::textOf(map, "effectiveModelId"), common::textOf(map, "modelId"));
  s.effectiveModelVersion =
      firstString(common::textOf(map, "effectiveModelVersion"), common::textOf(map, "modelVersion"));
  s.coreModelId = common::textOf(map, "coreModelId");
  s.coreModelVersion = common::textOf(map, "coreModelVersion");
  s.languagePackId = common::textOf(map, "languagePackId");
  s.languagePackVersion = common::textOf(map, "languagePackVersion");
  s.provenanceSourceLanguage = common::textOf(map, "provenanceSourceLanguage");
  s.provenanceTargetLanguage = common::textOf(map, "provenanceTargetLanguage");
  s.provenanceDetectionMethod = common::textOf(map, "provenanceDetectionMethod");
  if (const auto confidence = map.find("provenanceDetectionConfidence"); confidence != map.end() && confidence->is_number())
    s.provenanceDetectionConfidence = confidence->get<double>();
  s.usedOpenCc = common::boolOf(map, "usedOpenCc").value_or(false);
  const std::optional<bool> fallback = common::boolOf(map, "fallbackUsed");
  s.fallbackUsed = fallback ? *fallback : common::boolOf(map, "usedFallbackModel").value_or(false);
  try {
    s.history = historyToolContextFromJson(map.value("history", Json()));
  } catch (const std::exception&) {
    s.history.reset();
  }
  return s;
}

}  // namespace app
