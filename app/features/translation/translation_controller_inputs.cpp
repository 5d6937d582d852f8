// Inputs, transfers, agent requests, edits and the session map.
#include "app/core/translation/text/translation_languages.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/core/translation/catalog/translation_model_catalog.h"
#include "app/core/translation/packs/translation_session_messages.h"
#include "app/features/translation/translation_controller.h"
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

QString normalizeAgentLanguage(const QString& text) {
  const QString folded = text.trimmed().toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
  if (folded.isEmpty() || folded == QLatin1String("auto") || folded == QLatin1String("automatic") ||
      folded == QStringLiteral("自动") || folded == QStringLiteral("自动检测"))
    return QStringLiteral("auto");
  if (folded == QLatin1String("zh-cn") || folded == QLatin1String("zh-sg") || folded == QLatin1String("zh"))
    return QStringLiteral("zh-Hans");
  if (folded == QLatin1String("zh-tw") || folded == QLatin1String("zh-hk")) return QStringLiteral("zh-Hant");
  return TranslationLanguages::canonicalizeLegacyCode(text.trimmed());
}

}  // namespace

void TranslationController::acceptTransfer(const ToolTransfer& transfer) {
  pendingSourceEdit_ = false;
  const Json& payload = transfer.modulePayload;
  if (const auto moduleState = payload.find("moduleState"); moduleState != payload.end() && moduleState->is_object()) {
    restoreSession(*moduleState);
    if (transfer.history) update({.history = transfer.history});
    return;
  }
  const QString text = transfer.text.value_or(QString()).trimmed();
  parentRequestId_ = common::textOf(payload, "parentRequestId");
  const std::optional<QString> agentRequestId = common::nonEmptyText(payload, "agentRequestId");
  const std::optional<QString> translationRequestId = common::textOf(payload, "translationRequestId");
  nextRequestId_ = translationRequestId ? translationRequestId : agentRequestId;
  lastWorkflowRequestId_.reset();
  lastTranslationTiming_.reset();
  applyAgentTransferOptions(payload);

  if (transfer.input && transfer.input->text.value_or(QString()).trimmed().isEmpty() && text.isEmpty()) {
    detach(acceptInput(*transfer.input, parentRequestId_, nextRequestId_, agentRequestId));
    return;
  }
  std::optional<ToolInput> input = transfer.input;
  QString sourceText = text;
  if (input) {
    if (sourceText.isEmpty()) sourceText = input->text.value_or(QString());
  } else if (!text.isEmpty()) {
    ToolInput typed;
    typed.assetId = QStringLiteral("text-") + QString::number(d_.clock->wallMicros());
    typed.kind = ToolInputKind::text;
    typed.revision = state_.sourceRevision + 1;
    typed.text = text;
    input = typed;
  } else {
    return;
  }
  supersede();
  update({.originalInput = input,
          .input = input,
          .status = TranslationStatus::idle,
          .recognizedSourceText = sourceText,
          .editedSourceText = sourceText,
          .machineTranslation = QString(),
          .editedTranslation = QString(),
          .sourceRevision = input->revision,
          .translatedFromRevision = 0,
          .automaticallyEscalated = false,
          .history = transfer.history,
          .agentRequestId = agentRequestId,
          .clearCropRect = true,
          .clearError = true,
          .clearQualityWarning = true,
          .clearProvenance = true,
          .clearAgentRequestId = !agentRequestId});
  if (!state_.editedSourceText.isEmpty()) detach(translate(TranslationTrigger::initial));
}

void TranslationController::applyAgentTransferOptions(const Json& payload) {
  if (!common::nonEmptyText(payload, "agentRequestId")) return;
  const std::optional<QString> modelId = common::textOf(payload, "modelId");
  const std::optional<TranslationModelSpec> spec = modelId ? TranslationModelCatalog::specForModelId(*modelId) : std::nullopt;
  const SharedTranslationCapabilities caps =
      spec ? std::make_shared<const TranslationModelCapabilities>(spec->capabilities()) : currentCapabilities();
  TranslationQualityProfile profile = state_.profile;
  if (const std::optional<QString> named = common::textOf(payload, "profile"))
    profile = TranslationModelCatalog::parseProfile(named);
  else if (spec) profile = spec->profile();
  const QString rawSource = common::textOf(payload, "source").value_or(QString()).trimmed();
  const QString rawTarget = common::textOf(payload, "target").value_or(QString()).trimmed();
  const QString source = normalizeAgentLanguage(rawSource);
  const QString target = normalizeAgentLanguage(rawTarget);
  const bool sourceAuto = source.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0;
  const auto sourceOption = !sourceAuto && caps ? caps->optionForCode(source) : std::nullopt;
  const auto targetOption = caps ? caps->optionForCode(target) : std::nullopt;
  TranslationState::Changes c{.translationMode = TranslationMode::local,
                              .targetLanguageExplicit = !rawTarget.isEmpty(),
                              .profile = profile,
                              .clearCloudSelection = true,
                              .clearError = true,
                              .clearQualityWarning = true,
                              .clearProvenance = true};
  if (spec) c.selectedModelId = spec->modelId();
  if (caps) c.currentCapabilities = caps;
  if (sourceOption) {
    c.sourceLanguage = sourceOption->label;
    c.sourceLanguageCode = sourceOption->code;
  } else {
    c.sourceLanguage = sourceAuto ? QString::fromUtf8(kTranslationAutoSource) : rawSource;
    c.clearSourceLanguageCode = true;
  }
  if (targetOption) {
    c.targetLanguage = targetOption->label;
    c.targetLanguageCode = targetOption->code;
  } else {
    c.targetLanguage = rawTarget.isEmpty() ? state_.targetLanguage : rawTarget;
    c.clearTargetLanguageCode = true;
  }
  update(c);
}

QCoro::Task<void> TranslationController::acceptInput(ToolInput input, std::optional<QString> parentRequestId,
                                                     std::optional<QString> requestId, std::optional<QString> agentRequestId) {
  const auto alive = alive_;
  pendingSourceEdit_ = false;
  supersede();
  const int generation = translationGeneration_;
  parentRequestId_ = std::move(parentRequestId);
  nextRequestId_ = std::move(requestId);
  lastWorkflowRequestId_.reset();
  lastTranslationTiming_.reset();
  QCoro::Task<void> cancel = cancelActiveTranslation();
  const bool isText = input.kind == ToolInputKind::text;
  const QString text = input.text.value_or(QString());
  update({.originalInput = input,
          .input = input,
          .status = isText ? TranslationStatus::idle : TranslationStatus::extractingText,
          .recognizedSourceText = text,
          .editedSourceText = text,
          .machineTranslation = QString(),
          .editedTranslation = QString(),
          .sourceRevision = input.revision,
          .translatedFromRevision = 0,
          .automaticallyEscalated = false,
          .agentRequestId = agentRequestId,
          .clearCropRect = true,
          .clearError = true,
          .clearQualityWarning = true,
          .clearProvenance = true,
          .clearHistory = true,
          .clearAgentRequestId = !agentRequestId});
  co_await std::move(cancel);
  if (*alive && generation == translationGeneration_ && !isText) co_await translate(TranslationTrigger::initial);
}

QCoro::Task<void> TranslationController::acceptCroppedInput(ToolInput input, QRectF rectOnOriginal) {
  const auto alive = alive_;
  pendingSourceEdit_ = false;
  supersede();
  const int generation = translationGeneration_;
  parentRequestId_.reset();
  nextRequestId_.reset();
  lastWorkflowRequestId_.reset();
  lastTranslationTiming_.reset();
  QCoro::Task<void> cancel = cancelActiveTranslation();
  update({.input = input,
          .cropRectOnOriginal = rectOnOriginal,
          .status = TranslationStatus::extractingText,
          .recognizedSourceText = QString(),
          .editedSourceText = QString(),
          .machineTranslation = QString(),
          .editedTranslation = QString(),
          .sourceRevision = input.revision,
          .translatedFromRevision = 0,
          .automaticallyEscalated = false,
          .clearError = true,
          .clearQualityWarning = true,
          .clearProvenance = true});
  co_await std::move(cancel);
  if (*alive && generation == translationGeneration_) co_await translate(TranslationTrigger::initial);
}

QCoro::Task<void> TranslationController::restoreOriginalInput() {
  if (!state_.originalInput) co_return;
  const auto alive = alive_;
  pendingSourceEdit_ = false;
  supersede();
  const int generation = translationGeneration_;
  nextRequestId_.reset();
  QCoro::Task<void> cancel = cancelActiveTranslation();
  const ToolInput original = *state_.originalInput;
  update({.input = original,
          .status = TranslationStatus::extractingText,
          .recognizedSourceText = QString(),
          .editedSourceText = QString(),
          .machineTranslation = QString(),
          .editedTranslation = QString(),
          .sourceRevision = original.revision,
          .translatedFromRevision = 0,
          .automaticallyEscalated = false,
          .clearCropRect = true,
          .clearError = true,
          .clearQualityWarning = true,
          .clearProvenance = true});
  co_await std::move(cancel);
  if (*alive && generation == translationGeneration_) co_await translate(TranslationTrigger::initial);
}

const TranslationState& TranslationController::editSource(QString text) {
  supersede();
  pendingSourceEdit_ = true;
  nextRequestId_.reset();
  detach(cancelActiveTranslation());
  update({.status = TranslationStatus::success,
          .editedSourceText = std::move(text),
          .sourceRevision = state_.sourceRevision + 1,
          .progressive = TranslationProgressiveState::idle(),
          .clearProvenance = true,
          .clearAgentRequestId = true});
  sourceEditDebounce_.start();
  return state_;
}

const TranslationState& TranslationController::editTranslation(QString text) {
  update({.editedTranslation = std::move(text)});
  return state_;
}

const TranslationState& TranslationController::restoreMachineTranslation() {
  update({.editedTranslation = state_.machineTranslation});
  return state_;
}

void TranslationController::clearInput() {
  detach(cancelActiveTranslation());
  supersede();
  pendingSourceEdit_ = false;
  nextRequestId_.reset();
  update({.status = TranslationStatus::idle,
          .recognizedSourceText = QString(),
          .editedSourceText = QString(),
          .machineTranslation = QString(),
          .editedTranslation = QString(),
          .sourceRevision = 0,
          .translatedFromRevision = 0,
          .automaticallyEscalated = false,
          .progressive = TranslationProgressiveState::idle(),
          .clearOriginalInput = true,
          .clearInput = true,
          .clearCropRect = true,
          .clearDetectedLanguageCode = true,
          .clearError = true,
          .clearQualityWarning = true,
          .clearProvenance = true,
          .clearAgentRequestId = true});
}

void TranslationController::clearAgentRequestId() {
  if (state_.agentRequestId) update({.clearAgentRequestId = true});
}

Json TranslationController::exportSession() const {
  const TranslationState& s = state_;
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

void TranslationController::restoreSession(const Json& stored) {
  const Json map = TranslationMigration::migrateSession(stored);
  supersede();
  ++selectionGeneration_;
  // The restored window starts afresh: the request of the old session is stopped, not only ignored.
  detach(cancelActiveTranslation());
  const TranslationState& current = state_;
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
  s.effectiveModelId = firstString(common::memberOrNull(map, "effectiveModelId"), common::memberOrNull(map, "modelId"));
  s.effectiveModelVersion =
      firstString(common::memberOrNull(map, "effectiveModelVersion"), common::memberOrNull(map, "modelVersion"));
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
  setState(std::move(s));
  cloudConsentGiven_ = false;
}

ToolTransfer TranslationController::toAiChat() const {
  ToolTransfer transfer;
  transfer.transferId = QStringLiteral("translation-") + QString::number(d_.clock->wallMicros());
  transfer.target = DesktopWindowKind::aiChat;
  transfer.input = state_.input;
  transfer.text = state_.editedTranslation;
  transfer.sourceLabel = QStringLiteral("翻译草稿");
  return transfer;
}

}  // namespace app
