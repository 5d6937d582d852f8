// Model choice, profile, languages and the stored choices.
#include "app/core/translation/cloud/cloud_translation_language_catalog.h"
#include "app/core/ocr/local/ocr_model_catalog.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/core/translation/text/translation_languages.h"
#include "app/core/translation/catalog/translation_model_catalog.h"
#include "app/features/translation/translation_controller.h"

namespace app {

namespace {

const QString kProfileKey = QStringLiteral("translation.qualityProfile");
const QString kSelectedModelKey = QStringLiteral("translation.selectedModelId");
const QString kCloudModeKey = QStringLiteral("translation.cloudMode");
const QString kCloudProviderKey = QStringLiteral("translation.cloudProviderId");
const QString kCloudModelKey = QStringLiteral("translation.cloudModelId");
const QString kCloudModelNameKey = QStringLiteral("translation.cloudModelName");
const QString kRememberedTargetKey = QStringLiteral("translation.lastExplicitNonChineseTarget");

SharedTranslationCapabilities share(TranslationModelCapabilities capabilities) {
  return std::make_shared<const TranslationModelCapabilities>(std::move(capabilities));
}

QCoro::Task<std::optional<QString>> readPreference(Prefs* prefs, QString key) {
  if (!prefs) co_return std::nullopt;
  try {
    std::optional<QString> value = co_await prefs->getString(std::move(key));
    co_return value;
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

bool blank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

}  // namespace

void TranslationController::writePreference(QString key, std::optional<QString> value) {
  if (!d_.prefs) return;
  detach([](Prefs* prefs, QString k, std::optional<QString> v) -> QCoro::Task<void> {
    try {
      if (v) co_await prefs->setString(k, *v);
      else co_await prefs->remove(k);
    } catch (const std::exception&) {
      // Preference errors are not the user's to see; the choice stays in the window.
    }
  }(d_.prefs, std::move(key), std::move(value)));
}

QCoro::Task<void> TranslationController::restorePreferences() {
  if (!d_.prefs) co_return;
  const auto alive = alive_;
  Prefs* prefs = d_.prefs;
  const TranslationQualityProfile profile = TranslationModelCatalog::parseProfile(co_await readPreference(prefs, kProfileKey));
  std::map<TranslationQualityProfile, QString> preferred;
  for (TranslationQualityProfile each : {TranslationQualityProfile::regular, TranslationQualityProfile::professional}) {
    const QString key = TranslationModelCatalog::selectedModelPreferenceKeyFor(each);
    const std::optional<QString> stored = co_await readPreference(prefs, key);
    const QString resolved = TranslationModelCatalog::selectableModelIdFor(each, stored);
    preferred[each] = resolved;
    if (stored != resolved && *alive) writePreference(key, resolved);
  }
  const QString selected = preferred[profile];
  const TranslationMode storedMode =
      translationModeFromName((co_await readPreference(prefs, kCloudModeKey)).value_or(QString())).value_or(TranslationMode::local);
  const std::optional<QString> providerId = co_await readPreference(prefs, kCloudProviderKey);
  const std::optional<QString> modelId = co_await readPreference(prefs, kCloudModelKey);
  const std::optional<QString> modelName = co_await readPreference(prefs, kCloudModelNameKey);
  const bool cloudValid = storedMode != TranslationMode::local && !blank(providerId) && !blank(modelId);
  const std::optional<QString> remembered = co_await readPreference(prefs, kRememberedTargetKey);
  if (!*alive) co_return;
  const auto spec = TranslationModelCatalog::specForModelId(selected);
  std::optional<TranslationLanguageOption> rememberedOption;
  if (spec && remembered) {
    const TranslationModelCapabilities capabilities = spec->capabilities();
    for (const TranslationLanguageOption& option : capabilities.languages())
      if (option.code == *remembered) rememberedOption = option;
  }
  TranslationState::Changes c{.translationMode = cloudValid ? storedMode : TranslationMode::local,
                              .targetLanguage = rememberedOption ? rememberedOption->label : QStringLiteral("英语"),
                              .targetLanguageCode = rememberedOption ? rememberedOption->code : QStringLiteral("en"),
                              .targetLanguageExplicit = rememberedOption.has_value(),
                              .profile = profile,
                              .selectedModelId = selected,
                              .preferredModelIds = preferred};
  if (cloudValid) {
    c.cloudProviderId = providerId;
    c.cloudModelId = modelId;
    if (!blank(modelName)) c.cloudModelName = modelName;
    c.currentCapabilities = share(CloudTranslationLanguageCatalog::forModel(*modelId, *providerId));
  } else if (spec) {
    c.currentCapabilities = share(spec->capabilities());
  }
  update(c);
}

void TranslationController::persistSelectedModel(TranslationQualityProfile profile, const QString& modelId) {
  writePreference(TranslationModelCatalog::selectedModelPreferenceKeyFor(profile), modelId);
  writePreference(kSelectedModelKey, modelId);
}

void TranslationController::clearCloudSelectionPreference() {
  writePreference(kCloudModeKey, QStringLiteral("local"));
  writePreference(kCloudProviderKey, std::nullopt);
  writePreference(kCloudModelKey, std::nullopt);
  writePreference(kCloudModelNameKey, std::nullopt);
}

QCoro::Task<void> TranslationController::persistCloudSelection(TranslationMode mode, QString providerId, QString modelId,
                                                               QString modelName) {
  writePreference(kCloudModeKey, translationModeName(mode));
  writePreference(kCloudProviderKey, providerId);
  writePreference(kCloudModelKey, modelId);
  writePreference(kCloudModelNameKey, modelName.isEmpty() ? std::nullopt : std::optional<QString>(modelName));
  co_return;
}

TranslationController::LanguageSelection TranslationController::reconcileLanguages(
    const TranslationModelCapabilities& capabilities, const std::optional<QString>& sourceCode,
    const std::optional<QString>& targetCode) const {
  LanguageSelection selection;
  if (sourceCode && capabilities.sourceCodes().contains(*sourceCode)) selection.sourceCode = sourceCode;
  const std::vector<TranslationLanguageOption> targets = capabilities.targetsFor(selection.sourceCode);
  std::vector<std::optional<QString>> candidates{targetCode, targetCode, QStringLiteral("zh-Hans"), QStringLiteral("en")};
  for (const TranslationLanguageOption& option : targets) candidates.emplace_back(option.code);
  for (const std::optional<QString>& candidate : candidates) {
    if (!candidate) continue;
    if (std::none_of(targets.begin(), targets.end(), [&](const TranslationLanguageOption& o) { return o.code == *candidate; }))
      continue;
    if (selection.sourceCode && (*candidate == *selection.sourceCode || !capabilities.targetCodes().contains(*candidate)))
      continue;
    selection.targetCode = candidate;
    break;
  }
  const auto sourceOption = selection.sourceCode ? capabilities.optionFor(*selection.sourceCode) : std::nullopt;
  const auto targetOption = selection.targetCode ? capabilities.optionFor(*selection.targetCode) : std::nullopt;
  selection.sourceLabel = sourceOption ? sourceOption->label : QString::fromUtf8(kTranslationAutoSource);
  selection.targetLabel = targetOption ? targetOption->label : QStringLiteral("英语");
  return selection;
}

QCoro::Task<void> TranslationController::selectModel(QString modelId) {
  const auto spec = TranslationModelCatalog::specForModelId(modelId);
  if (!spec) co_return;
  if (const auto known = state_.modelStates.find(modelId); known != state_.modelStates.end() && !known->second.installed) co_return;
  if (modelId == state_.selectedModelId && !state_.isCloud()) co_return;
  const int ticket = ++modelSelectionGeneration_;
  ++selectionGeneration_;
  supersede();
  nextRequestId_.reset();
  std::map<TranslationQualityProfile, QString> preferred = state_.preferredModelIds;
  preferred[spec->profile()] = modelId;
  const TranslationModelCapabilities capabilities = spec->capabilities();
  const LanguageSelection languages = reconcileLanguages(capabilities, state_.sourceLanguageCode, state_.targetLanguageCode);
  update({.status = TranslationStatus::idle,
          .translationMode = TranslationMode::local,
          .sourceLanguage = languages.sourceLabel,
          .sourceLanguageCode = languages.sourceCode,
          .targetLanguage = languages.targetLabel,
          .targetLanguageCode = languages.targetCode,
          .profile = spec->profile(),
          .selectedModelId = modelId,
          .preferredModelIds = preferred,
          .currentCapabilities = share(capabilities),
          .automaticallyEscalated = false,
          .clearCloudSelection = true,
          .clearSourceLanguageCode = !languages.sourceCode,
          .clearTargetLanguageCode = !languages.targetCode,
          .clearError = true,
          .clearQualityWarning = true});
  cloudConsentGiven_ = false;
  clearCloudSelectionPreference();
  persistSelectedModel(spec->profile(), modelId);
  detach(finishModelSelection(ticket));
}

QCoro::Task<void> TranslationController::finishModelSelection(int ticket) {
  const auto alive = alive_;
  co_await cancelActiveTranslation();
  if (*alive && ticket == modelSelectionGeneration_ && !state_.editedSourceText.trimmed().isEmpty())
    co_await translate(TranslationTrigger::manualRetry);
}

QCoro::Task<void> TranslationController::selectCloudModel(QString providerId, QString modelId, std::optional<QString> modelName,
                                                          TranslationMode mode) {
  providerId = providerId.trimmed();
  modelId = modelId.trimmed();
  if (providerId.isEmpty() || modelId.isEmpty() || mode == TranslationMode::local) co_return;
  if (state_.isCloud() && state_.cloudProviderId == providerId && state_.cloudModelId == modelId && state_.translationMode == mode)
    co_return;
  const auto alive = alive_;
  supersede();
  const int generation = translationGeneration_;
  ++selectionGeneration_;
  pendingSourceEdit_ = false;
  nextRequestId_.reset();
  QCoro::Task<void> cancel = cancelActiveTranslation();
  const QString name = modelName && !modelName->trimmed().isEmpty() ? modelName->trimmed() : modelId;
  update({.status = TranslationStatus::idle,
          .translationMode = mode,
          .cloudProviderId = providerId,
          .cloudModelId = modelId,
          .cloudModelName = name,
          .currentCapabilities = share(CloudTranslationLanguageCatalog::forModel(modelId, providerId)),
          .translatedFromRevision = 0,
          .automaticallyEscalated = false,
          .clearError = true,
          .clearQualityWarning = true,
          .clearProvenance = true});
  cloudConsentGiven_ = true;
  co_await persistCloudSelection(mode, providerId, modelId, modelName ? modelName->trimmed() : QString());
  co_await std::move(cancel);
  if (*alive && generation == translationGeneration_ && !state_.editedSourceText.trimmed().isEmpty())
    co_await translate(TranslationTrigger::manualRetry);
}

QCoro::Task<void> TranslationController::setProfile(TranslationQualityProfile profile) {
  if (profile == state_.profile) co_return;
  const auto alive = alive_;
  ++selectionGeneration_;
  supersede();
  pendingSourceEdit_ = false;
  const int generation = translationGeneration_;
  nextRequestId_.reset();
  QCoro::Task<void> cancel = cancelActiveTranslation();
  update({.status = TranslationStatus::idle,
          .profile = profile,
          .machineTranslation = QString(),
          .editedTranslation = QString(),
          .translatedFromRevision = 0,
          .automaticallyEscalated = false,
          .clearError = true,
          .clearQualityWarning = true,
          .clearProvenance = true});
  co_await std::move(cancel);
  if (!*alive || generation != translationGeneration_) co_return;
  writePreference(kProfileKey, translationProfileName(profile));
  co_await refreshStatus();
  if (*alive && generation == translationGeneration_ && !state_.editedSourceText.trimmed().isEmpty())
    co_await translate(TranslationTrigger::manualRetry);
}

QCoro::Task<void> TranslationController::changeLanguages(std::optional<QString> sourceLanguage,
                                                         std::optional<QString> targetLanguage) {
  const bool sourceChanges = sourceLanguage && *sourceLanguage != state_.sourceLanguage;
  const bool targetChanges = targetLanguage && *targetLanguage != state_.targetLanguage;
  if (!sourceChanges && !targetChanges) co_return;
  const auto alive = alive_;
  supersede();
  const int generation = translationGeneration_;
  pendingSourceEdit_ = false;
  nextRequestId_.reset();
  const SharedTranslationCapabilities caps = currentCapabilities();
  const bool hasSource = !state_.editedSourceText.trimmed().isEmpty();
  TranslationState::Changes c{.translatedFromRevision = 0,
                              .automaticallyEscalated = false,
                              .progressive = TranslationProgressiveState::idle(),
                              .clearError = true,
                              .clearQualityWarning = true,
                              .clearProvenance = true};
  // Without a source there is nothing to translate: the window rests instead of showing work.
  c.status = hasSource ? TranslationStatus::translating : TranslationStatus::idle;
  if (sourceChanges) {
    c.sourceLanguage = *sourceLanguage;
    std::optional<QString> code = caps ? caps->codeFor(*sourceLanguage) : std::nullopt;
    if (!code) code = OcrLanguageCatalog::codeForLabel(*sourceLanguage);
    if (!code) code = TranslationLanguages::codeForLabel(*sourceLanguage);
    if (*sourceLanguage == QString::fromUtf8(kTranslationAutoSource) || !code) c.clearSourceLanguageCode = true;
    else c.sourceLanguageCode = code;
  }
  if (targetChanges) {
    c.targetLanguage = *targetLanguage;
    const std::optional<QString> code = targetCodeFor(*targetLanguage);
    if (*targetLanguage == QString::fromUtf8(kTranslationAutoTarget) || !code) c.clearTargetLanguageCode = true;
    else c.targetLanguageCode = code;
    c.targetLanguageExplicit = *targetLanguage != QString::fromUtf8(kTranslationAutoTarget);
  }
  if (!state_.isCloud()) {
    c.machineTranslation = QString();
    c.editedTranslation = QString();
  }
  update(c);
  co_await cancelActiveTranslation();
  if (!*alive || generation != translationGeneration_) co_return;
  if (targetChanges) co_await rememberExplicitTarget(*targetLanguage);
  if (*alive && generation == translationGeneration_ && !state_.editedSourceText.trimmed().isEmpty())
    co_await translate(TranslationTrigger::languageSwitch);
}

QCoro::Task<void> TranslationController::setSourceLanguage(QString label) {
  if (label == state_.sourceLanguage) return []() -> QCoro::Task<void> { co_return; }();
  return changeLanguages(std::move(label), std::nullopt);
}

QCoro::Task<void> TranslationController::setTargetLanguage(QString label) {
  if (label == state_.targetLanguage) return []() -> QCoro::Task<void> { co_return; }();
  return changeLanguages(std::nullopt, std::move(label));
}

QCoro::Task<void> TranslationController::swapLanguages() {
  if (state_.sourceLanguage == state_.targetLanguage || state_.targetLanguage == QString::fromUtf8(kTranslationAutoTarget))
    return []() -> QCoro::Task<void> { co_return; }();
  const QString newTarget =
      state_.sourceLanguage == QString::fromUtf8(kTranslationAutoSource) ? state_.detectedLanguage : state_.sourceLanguage;
  return changeLanguages(state_.targetLanguage, newTarget);
}

QCoro::Task<void> TranslationController::rememberExplicitTarget(QString label) {
  if (label == QString::fromUtf8(kTranslationAutoTarget)) co_return;
  const std::optional<QString> code = targetCodeFor(label);
  if (code && *code != QLatin1String("zh-Hans")) writePreference(kRememberedTargetKey, *code);
}

std::optional<QString> TranslationController::targetCodeFor(const QString& label) const {
  const SharedTranslationCapabilities caps = currentCapabilities();
  if (caps)
    if (std::optional<QString> code = caps->codeFor(label)) return code;
  return TranslationLanguages::codeForLabel(label);
}

QCoro::Task<std::optional<QString>> TranslationController::readRememberedTarget() {
  return readPreference(d_.prefs, kRememberedTargetKey);
}

}  // namespace app
