// Inputs, transfers, agent requests, edits and the session restore.
#include "app/core/translation/text/translation_languages.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/core/translation/catalog/translation_model_catalog.h"
#include "app/core/translation/packs/translation_session_messages.h"
#include "app/features/translation/translation_controller.h"
#include "app/features/translation/translation_session_codec.h"
#include "app/features/translation/translation_reply_rules.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

namespace {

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

// A new source: its text stands as recognised and edited, and no result, error or provenance of
// the one before stays.
TranslationState::Changes newSource(PictureInputChange picture, TranslationStatus status, const QString& text,
                                    std::int64_t revision) {
  return {.picture = std::move(picture),
          .status = status,
          .recognizedSourceText = text,
          .editedSourceText = text,
          .machineTranslation = QString(),
          .editedTranslation = QString(),
          .sourceRevision = revision,
          .translatedFromRevision = 0,
          .automaticallyEscalated = false,
          .clearError = true,
          .clearQualityWarning = true,
          .clearProvenance = true};
}

}  // namespace

void TranslationController::acceptTransfer(const ToolTransfer& transfer) {
  pendingSourceEdit_ = false;
  const Json& payload = transfer.modulePayload;
  if (const auto moduleState = payload.find("moduleState"); moduleState != payload.end() && moduleState->is_object()) {
    restoreSession(decodeTranslationSession(*moduleState, state_));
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
  // An agent's transfer names the model and languages it wants.
  if (agentRequestId)
    applyAgentTransferOptions({.modelId = common::textOf(payload, "modelId"),
                               .profile = common::textOf(payload, "profile"),
                               .source = common::textOf(payload, "source").value_or(QString()),
                               .target = common::textOf(payload, "target").value_or(QString())});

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
  TranslationState::Changes changes = newSource({.originalInput = input, .input = input, .clearCropRect = true},
                                                TranslationStatus::idle, sourceText, input->revision);
  changes.history = transfer.history;
  changes.agentRequestId = agentRequestId;
  changes.clearAgentRequestId = !agentRequestId;
  update(changes);
  if (!state_.editedSourceText.isEmpty()) detach(translate(TranslationTrigger::initial));
}

void TranslationController::applyAgentTransferOptions(const AgentTransferOptions& options) {
  const std::optional<QString>& modelId = options.modelId;
  const std::optional<TranslationModelSpec> spec = modelId ? TranslationModelCatalog::specForModelId(*modelId) : std::nullopt;
  const SharedTranslationCapabilities caps =
      spec ? std::make_shared<const TranslationModelCapabilities>(spec->capabilities()) : currentCapabilities();
  TranslationQualityProfile profile = state_.profile;
  if (options.profile) profile = TranslationModelCatalog::parseProfile(options.profile);
  else if (spec) profile = spec->profile();
  const QString rawSource = options.source.trimmed();
  const QString rawTarget = options.target.trimmed();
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
  TranslationState::Changes changes =
      newSource({.originalInput = input, .input = input, .clearCropRect = true},
                isText ? TranslationStatus::idle : TranslationStatus::extractingText, text, input.revision);
  changes.agentRequestId = agentRequestId;
  changes.clearHistory = true;
  changes.clearAgentRequestId = !agentRequestId;
  update(changes);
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
  update(newSource({.input = input, .cropRectOnOriginal = rectOnOriginal}, TranslationStatus::extractingText, QString(),
                   input.revision));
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
  update(newSource({.input = original, .clearCropRect = true}, TranslationStatus::extractingText, QString(),
                   original.revision));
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
  TranslationState::Changes changes = newSource({.clearOriginalInput = true, .clearInput = true, .clearCropRect = true},
                                                TranslationStatus::idle, QString(), 0);
  changes.progressive = TranslationProgressiveState::idle();
  changes.clearDetectedLanguageCode = true;
  changes.clearAgentRequestId = true;
  update(changes);
}

void TranslationController::clearAgentRequestId() {
  if (state_.agentRequestId) update({.clearAgentRequestId = true});
}

void TranslationController::restoreSession(TranslationState restored) {
  supersede();
  ++selectionGeneration_;
  // The restored window starts afresh: the request of the old session is stopped, not only ignored.
  detach(cancelActiveTranslation());
  setState(std::move(restored));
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
