#include "app/features/translation/translation_state.h"

#include <array>

namespace app {

namespace {

constexpr std::array<const char*, 9> kStatusNames{"idle",    "extractingText", "detectingLanguage",
                                                  "translating", "escalating",   "success",
                                                  "packageMissing", "sourceLanguageRequired", "failed"};
constexpr std::array<const char*, 3> kModeNames{"local", "cloudSmart", "cloudFast"};

template <typename T>
void take(T& field, const std::optional<T>& value) {
  if (value) field = *value;
}
template <typename T>
void takeOptional(std::optional<T>& field, const std::optional<T>& value) {
  if (value) field = *value;
}

}  // namespace

QString translationStatusName(TranslationStatus status) {
  return QString::fromLatin1(kStatusNames[static_cast<std::size_t>(status)]);
}

std::optional<TranslationStatus> translationStatusFromName(const QString& name) {
  for (std::size_t i = 0; i < kStatusNames.size(); ++i)
    if (name == QLatin1String(kStatusNames[i])) return static_cast<TranslationStatus>(i);
  return std::nullopt;
}

QString translationModeName(TranslationMode mode) { return QString::fromLatin1(kModeNames[static_cast<std::size_t>(mode)]); }

std::optional<TranslationMode> translationModeFromName(const QString& name) {
  for (std::size_t i = 0; i < kModeNames.size(); ++i)
    if (name == QLatin1String(kModeNames[i])) return static_cast<TranslationMode>(i);
  return std::nullopt;
}

QString defaultTranslationModelId(TranslationQualityProfile profile) {
  return QString::fromLatin1(profile == TranslationQualityProfile::professional ? kProfessionalDefaultModelId
                                                                               : kRegularDefaultModelId);
}

TranslationState TranslationState::copyWith(const Changes& c) const {
  TranslationState s = *this;
  takeOptional(s.originalInput, c.originalInput);
  takeOptional(s.input, c.input);
  takeOptional(s.cropRectOnOriginal, c.cropRectOnOriginal);
  take(s.status, c.status);
  take(s.translationMode, c.translationMode);
  takeOptional(s.cloudProviderId, c.cloudProviderId);
  takeOptional(s.cloudModelId, c.cloudModelId);
  takeOptional(s.cloudModelName, c.cloudModelName);
  take(s.sourceLanguage, c.sourceLanguage);
  takeOptional(s.sourceLanguageCode, c.sourceLanguageCode);
  take(s.detectedLanguage, c.detectedLanguage);
  takeOptional(s.detectedLanguageCode, c.detectedLanguageCode);
  takeOptional(s.languageDetectionMethod, c.languageDetectionMethod);
  takeOptional(s.languageDetectionConfidence, c.languageDetectionConfidence);
  take(s.targetLanguage, c.targetLanguage);
  takeOptional(s.targetLanguageCode, c.targetLanguageCode);
  take(s.targetLanguageExplicit, c.targetLanguageExplicit);
  take(s.profile, c.profile);
  take(s.selectedModelId, c.selectedModelId);
  take(s.preferredModelIds, c.preferredModelIds);
  take(s.currentCapabilities, c.currentCapabilities);
  take(s.modelStates, c.modelStates);
  take(s.recognizedSourceText, c.recognizedSourceText);
  take(s.editedSourceText, c.editedSourceText);
  take(s.machineTranslation, c.machineTranslation);
  take(s.editedTranslation, c.editedTranslation);
  take(s.sourceRevision, c.sourceRevision);
  take(s.translatedFromRevision, c.translatedFromRevision);
  takeOptional(s.error, c.error);
  takeOptional(s.cloudFailureCode, c.cloudFailureCode);
  takeOptional(s.requestFailureStatusCode, c.requestFailureStatusCode);
  takeOptional(s.requestFailureResponseBody, c.requestFailureResponseBody);
  takeOptional(s.qualityWarning, c.qualityWarning);
  take(s.automaticallyEscalated, c.automaticallyEscalated);
  takeOptional(s.effectiveModelId, c.effectiveModelId);
  takeOptional(s.effectiveModelVersion, c.effectiveModelVersion);
  take(s.fallbackUsed, c.fallbackUsed);
  takeOptional(s.coreModelId, c.coreModelId);
  takeOptional(s.coreModelVersion, c.coreModelVersion);
  takeOptional(s.languagePackId, c.languagePackId);
  takeOptional(s.languagePackVersion, c.languagePackVersion);
  takeOptional(s.provenanceSourceLanguage, c.provenanceSourceLanguage);
  takeOptional(s.provenanceTargetLanguage, c.provenanceTargetLanguage);
  takeOptional(s.provenanceDetectionMethod, c.provenanceDetectionMethod);
  takeOptional(s.provenanceDetectionConfidence, c.provenanceDetectionConfidence);
  take(s.usedOpenCc, c.usedOpenCc);
  takeOptional(s.history, c.history);
  take(s.installedPairs, c.installedPairs);
  take(s.supportedPairs, c.supportedPairs);
  take(s.pairsLoaded, c.pairsLoaded);
  take(s.installedProfiles, c.installedProfiles);
  take(s.progressive, c.progressive);
  takeOptional(s.agentRequestId, c.agentRequestId);

  if (c.clearOriginalInput) s.originalInput.reset();
  if (c.clearInput) s.input.reset();
  if (c.clearCropRect) s.cropRectOnOriginal.reset();
  if (c.clearCloudSelection) {
    s.cloudProviderId.reset();
    s.cloudModelId.reset();
    s.cloudModelName.reset();
  }
  if (c.clearSourceLanguageCode) s.sourceLanguageCode.reset();
  if (c.clearDetectedLanguageCode) s.detectedLanguageCode.reset();
  if (c.clearTargetLanguageCode) s.targetLanguageCode.reset();
  if (c.clearError) {
    s.error.reset();
    s.cloudFailureCode.reset();
  }
  if (c.clearRequestFailure) {
    s.requestFailureStatusCode.reset();
    s.requestFailureResponseBody.reset();
  }
  if (c.clearQualityWarning) s.qualityWarning.reset();
  if (c.clearProvenance) {
    if (!c.effectiveModelId) s.effectiveModelId.reset();
    if (!c.effectiveModelVersion) s.effectiveModelVersion.reset();
    if (!c.coreModelId) s.coreModelId.reset();
    if (!c.coreModelVersion) s.coreModelVersion.reset();
    if (!c.languagePackId) s.languagePackId.reset();
    if (!c.languagePackVersion) s.languagePackVersion.reset();
    if (!c.provenanceSourceLanguage) s.provenanceSourceLanguage.reset();
    if (!c.provenanceTargetLanguage) s.provenanceTargetLanguage.reset();
    if (!c.provenanceDetectionMethod) s.provenanceDetectionMethod.reset();
    if (!c.provenanceDetectionConfidence) s.provenanceDetectionConfidence.reset();
    if (!c.usedOpenCc) s.usedOpenCc = false;
    if (!c.fallbackUsed) s.fallbackUsed = false;
  }
  if (c.clearHistory) s.history.reset();
  if (c.clearAgentRequestId) s.agentRequestId.reset();
  return s;
}

std::optional<QString> TranslationState::selectedTranslationModelKey() const {
  if (!isCloud()) return selectedModelId;
  if (!cloudProviderId || !cloudModelId) return std::nullopt;
  return QStringLiteral("cloud:") + *cloudProviderId + QLatin1Char(':') + *cloudModelId;
}

bool TranslationState::resultStale() const {
  if (machineTranslation.isEmpty() && editedTranslation.isEmpty()) return false;
  if (sourceRevision != translatedFromRevision) return true;
  const std::optional<QString> key = selectedTranslationModelKey();
  if (effectiveModelId && key && *effectiveModelId != *key) return true;
  if (provenanceSourceLanguage && sourceLanguageCode && *provenanceSourceLanguage != *sourceLanguageCode) return true;
  if (provenanceTargetLanguage && targetLanguageCode) return *provenanceTargetLanguage != *targetLanguageCode;
  return false;
}

bool TranslationState::canTranslate() const {
  if (!isCloud()) {
    if (!pairsLoaded) return false;
    const auto entry = modelStates.find(selectedModelId);
    if (entry != modelStates.end() ? !entry->second.installed : installedPairs.isEmpty()) return false;
  } else if (!cloudProviderId || !cloudModelId) {
    return false;
  }
  // A fresh result for unchanged choices cannot be translated again; nothing shown is not fresh.
  const bool nothingShown = machineTranslation.isEmpty() && editedTranslation.isEmpty();
  return nothingShown || resultStale();
}

}  // namespace app
