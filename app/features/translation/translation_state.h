#pragma once

#include <QRectF>
#include <QSet>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "app/core/history/history_query.h"
#include "app/core/foundation/values/tool_input.h"
#include "app/core/translation/catalog/translation_model_capabilities.h"
#include "app/core/translation/catalog/translation_model_types.h"
#include "app/core/translation/planning/translation_progressive_state.h"
#include "app/shared/picture_input/picture_input_change.h"

namespace app {

// The order is the values' index; sessions store the names.
enum class TranslationStatus {
  idle,
  extractingText,
  detectingLanguage,
  translating,
  escalating,
  success,
  packageMissing,
  sourceLanguageRequired,
  failed
};
enum class TranslationMode { local, cloudSmart, cloudFast };

QString translationStatusName(TranslationStatus status);
std::optional<TranslationStatus> translationStatusFromName(const QString& name);
QString translationModeName(TranslationMode mode);
std::optional<TranslationMode> translationModeFromName(const QString& name);

inline constexpr const char* kTranslationAutoSource = "自动检测";
inline constexpr const char* kTranslationAutoTarget = "自动";
inline constexpr const char* kRegularDefaultModelId = "translation/hy-mt2-1.8b-q4";
inline constexpr const char* kProfessionalDefaultModelId = "translation/hy-mt2-7b-q4";

// The default model of a profile.
QString defaultTranslationModelId(TranslationQualityProfile profile);

// Install and download status of one local translation model.
struct TranslationModelState {
  QString modelId;
  bool installed = false;
  QString downloadState = QStringLiteral("notInstalled");
  double progress = 0.0;
  std::int64_t remainingSeconds = 0;
  std::optional<QString> errorCode;
  std::optional<QString> errorMessage;
  bool operator==(const TranslationModelState&) const = default;
};

using SharedTranslationCapabilities = std::shared_ptr<const TranslationModelCapabilities>;

// Everything the translation window shows, as one immutable value.
struct TranslationState {
  QString sessionId;
  std::optional<ToolInput> originalInput;
  std::optional<ToolInput> input;
  std::optional<QRectF> cropRectOnOriginal;
  TranslationStatus status = TranslationStatus::idle;
  TranslationMode translationMode = TranslationMode::local;
  std::optional<QString> cloudProviderId;
  std::optional<QString> cloudModelId;
  std::optional<QString> cloudModelName;
  QString sourceLanguage = QString::fromUtf8(kTranslationAutoSource);
  std::optional<QString> sourceLanguageCode;
  QString detectedLanguage = QStringLiteral("简体中文");
  std::optional<QString> detectedLanguageCode;
  std::optional<QString> languageDetectionMethod;
  std::optional<double> languageDetectionConfidence;
  QString targetLanguage = QStringLiteral("英语");
  std::optional<QString> targetLanguageCode = QStringLiteral("en");
  bool targetLanguageExplicit = false;
  TranslationQualityProfile profile = TranslationQualityProfile::regular;
  QString selectedModelId = QString::fromLatin1(kRegularDefaultModelId);
  std::map<TranslationQualityProfile, QString> preferredModelIds{
      {TranslationQualityProfile::regular, QString::fromLatin1(kRegularDefaultModelId)},
      {TranslationQualityProfile::professional, QString::fromLatin1(kProfessionalDefaultModelId)}};
  SharedTranslationCapabilities currentCapabilities;
  std::map<QString, TranslationModelState> modelStates;
  QString recognizedSourceText;
  QString editedSourceText;
  QString machineTranslation;
  QString editedTranslation;
  std::int64_t sourceRevision = 0;
  std::int64_t translatedFromRevision = 0;
  std::optional<QString> error;
  std::optional<QString> cloudFailureCode;
  std::optional<int> requestFailureStatusCode;
  std::optional<QString> requestFailureResponseBody;
  std::optional<QString> qualityWarning;
  bool automaticallyEscalated = false;
  std::optional<QString> effectiveModelId;
  std::optional<QString> effectiveModelVersion;
  bool fallbackUsed = false;
  std::optional<QString> coreModelId;
  std::optional<QString> coreModelVersion;
  std::optional<QString> languagePackId;
  std::optional<QString> languagePackVersion;
  std::optional<QString> provenanceSourceLanguage;
  std::optional<QString> provenanceTargetLanguage;
  std::optional<QString> provenanceDetectionMethod;
  std::optional<double> provenanceDetectionConfidence;
  bool usedOpenCc = false;
  std::optional<HistoryToolContext> history;
  QSet<QString> installedPairs;
  QSet<QString> supportedPairs;
  bool pairsLoaded = false;
  std::set<TranslationQualityProfile> installedProfiles;
  TranslationProgressiveState progressive = TranslationProgressiveState::idle();
  std::optional<QString> agentRequestId;

  // Every field but the session id; an unset member keeps the field. A clear flag wins over a value
  // for its fields, except clearProvenance, which yields to provenance values given with it.
  struct Changes {
    PictureInputChange picture;
    std::optional<TranslationStatus> status;
    std::optional<TranslationMode> translationMode;
    std::optional<QString> cloudProviderId;
    std::optional<QString> cloudModelId;
    std::optional<QString> cloudModelName;
    std::optional<QString> sourceLanguage;
    std::optional<QString> sourceLanguageCode;
    std::optional<QString> detectedLanguage;
    std::optional<QString> detectedLanguageCode;
    std::optional<QString> languageDetectionMethod;
    std::optional<double> languageDetectionConfidence;
    std::optional<QString> targetLanguage;
    std::optional<QString> targetLanguageCode;
    std::optional<bool> targetLanguageExplicit;
    std::optional<TranslationQualityProfile> profile;
    std::optional<QString> selectedModelId;
    std::optional<std::map<TranslationQualityProfile, QString>> preferredModelIds;
    std::optional<SharedTranslationCapabilities> currentCapabilities;
    std::optional<std::map<QString, TranslationModelState>> modelStates;
    std::optional<QString> recognizedSourceText;
    std::optional<QString> editedSourceText;
    std::optional<QString> machineTranslation;
    std::optional<QString> editedTranslation;
    std::optional<std::int64_t> sourceRevision;
    std::optional<std::int64_t> translatedFromRevision;
    std::optional<QString> error;
    std::optional<QString> cloudFailureCode;
    std::optional<int> requestFailureStatusCode;
    std::optional<QString> requestFailureResponseBody;
    std::optional<QString> qualityWarning;
    std::optional<bool> automaticallyEscalated;
    std::optional<QString> effectiveModelId;
    std::optional<QString> effectiveModelVersion;
    std::optional<bool> fallbackUsed;
    std::optional<QString> coreModelId;
    std::optional<QString> coreModelVersion;
    std::optional<QString> languagePackId;
    std::optional<QString> languagePackVersion;
    std::optional<QString> provenanceSourceLanguage;
    std::optional<QString> provenanceTargetLanguage;
    std::optional<QString> provenanceDetectionMethod;
    std::optional<double> provenanceDetectionConfidence;
    std::optional<bool> usedOpenCc;
    std::optional<HistoryToolContext> history;
    std::optional<QSet<QString>> installedPairs;
    std::optional<QSet<QString>> supportedPairs;
    std::optional<bool> pairsLoaded;
    std::optional<std::set<TranslationQualityProfile>> installedProfiles;
    std::optional<TranslationProgressiveState> progressive;
    std::optional<QString> agentRequestId;
    bool clearCloudSelection = false;
    bool clearSourceLanguageCode = false;
    bool clearDetectedLanguageCode = false;
    bool clearTargetLanguageCode = false;
    bool clearError = false;
    bool clearRequestFailure = false;
    bool clearQualityWarning = false;
    bool clearProvenance = false;
    bool clearHistory = false;
    bool clearAgentRequestId = false;
  };

  TranslationState copyWith(const Changes& changes) const;

  bool isCloud() const { return translationMode != TranslationMode::local; }
  // The local model id, or "cloud:<provider>:<model>" in a cloud mode (none without both ids).
  std::optional<QString> selectedTranslationModelKey() const;
  // The shown translation no longer matches the current choices.
  bool resultStale() const;
  // Ready, and no fresh result for the current choices is shown.
  bool canTranslate() const;
};

}  // namespace app
