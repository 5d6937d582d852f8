#include "app/features/translation/translation_state.h"

#include <array>

#include "common/field_changes.h"

namespace app {

namespace {

constexpr std::array<const char*, 9> kStatusNames{"idle",    "extractingText", "detectingLanguage",
                                                  "translating", "escalating",   "success",
                                                  "packageMissing", "sourceLanguageRequired", "failed"};
constexpr std::array<const char*, 3> kModeNames{"local", "cloudSmart", "cloudFast"};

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
  using common::applyChange;
  TranslationState s = *this;
  c.picture.applyTo(s.originalInput, s.input, s.cropRectOnOriginal);
  applyChange(s.status, c.status);
  applyChange(s.translationMode, c.translationMode);
  applyChange(s.cloudProviderId, c.cloudProviderId);
  applyChange(s.cloudModelId, c.cloudModelId);
  applyChange(s.cloudModelName, c.cloudModelName);
  applyChange(s.sourceLanguage, c.sourceLanguage);
  applyChange(s.sourceLanguageCode, c.sourceLanguageCode);
  applyChange(s.detectedLanguage, c.detectedLanguage);
  applyChange(s.detectedLanguageCode, c.detectedLanguageCode);
  applyChange(s.languageDetectionMethod, c.languageDetectionMethod);
  applyChange(s.languageDetectionConfidence, c.languageDetectionConfidence);
  applyChange(s.targetLanguage, c.targetLanguage);
  applyChange(s.targetLanguageCode, c.targetLanguageCode);
  applyChange(s.targetLanguageExplicit, c.targetLanguageExplicit);
  applyChange(s.profile, c.profile);
  applyChange(s.selectedModelId, c.selectedModelId);
  applyChange(s.preferredModelIds, c.preferredModelIds);
  applyChange(s.currentCapabilities, c.currentCapabilities);
  applyChange(s.modelStates, c.modelStates);
  applyChange(s.recognizedSourceText, c.recognizedSourceText);
  applyChange(s.editedSourceText, c.editedSourceText);
  applyChange(s.machineTranslation, c.machineTranslation);
  applyChange(s.editedTranslation, c.editedTranslation);
  applyChange(s.sourceRevision, c.sourceRevision);
  applyChange(s.translatedFromRevision, c.translatedFromRevision);
  applyChange(s.error, c.error);
  applyChange(s.cloudFailureCode, c.cloudFailureCode);
  applyChange(s.requestFailureStatusCode, c.requestFailureStatusCode);
  applyChange(s.requestFailureResponseBody, c.requestFailureResponseBody);
  applyChange(s.qualityWarning, c.qualityWarning);
  applyChange(s.automaticallyEscalated, c.automaticallyEscalated);
  applyChange(s.effectiveModelId, c.effectiveModelId);
  applyChange(s.effectiveModelVersion, c.effectiveModelVersion);
  applyChange(s.fallbackUsed, c.fallbackUsed);
  applyChange(s.coreModelId, c.coreModelId);
  applyChange(s.coreModelVersion, c.coreModelVersion);
  applyChange(s.languagePackId, c.languagePackId);
  applyChange(s.languagePackVersion, c.languagePackVersion);
  applyChange(s.provenanceSourceLanguage, c.provenanceSourceLanguage);
  applyChange(s.provenanceTargetLanguage, c.provenanceTargetLanguage);
  applyChange(s.provenanceDetectionMethod, c.provenanceDetectionMethod);
  applyChange(s.provenanceDetectionConfidence, c.provenanceDetectionConfidence);
  applyChange(s.usedOpenCc, c.usedOpenCc);
  applyChange(s.history, c.history);
  applyChange(s.installedPairs, c.installedPairs);
  applyChange(s.supportedPairs, c.supportedPairs);
  applyChange(s.pairsLoaded, c.pairsLoaded);
  applyChange(s.installedProfiles, c.installedProfiles);
  applyChange(s.progressive, c.progressive);
  applyChange(s.agentRequestId, c.agentRequestId);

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
