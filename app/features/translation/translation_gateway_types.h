#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "app/core/translation/planning/translation_context.h"
#include "app/core/translation/text/translation_trigger.h"

namespace app {

// The named inputs of one translation request with its segment fields.
struct TranslationSegmentRequest {
  QString modelId;
  std::optional<QString> profile;
  QString requestId;
  QString source;
  QString target;
  QString text;
  std::optional<QString> attemptId;
  std::optional<qint64> deadlineAtMs;
  std::optional<QString> lastExplicitNonChineseTarget;
  std::optional<QString> parentRequestId;
  TranslationTrigger trigger = TranslationTrigger::initial;
  std::optional<TranslationContext> translationContext;
  std::optional<int> segmentIndex;
  std::optional<int> segmentCount;
  std::optional<QString> workloadClass;
  std::optional<QString> modelStrategy;
};

// One cloud translation of the window.
struct TranslationCloudCall {
  QString modelId;
  QString providerId;
  QString requestId;
  QString source;
  QString target;
  QString text;
};

// One model's status as the main window reports it: an entry of "translation.modelsRequested" or
// one "translation.statusChanged".
struct TranslationModelStatusEntry {
  std::optional<QString> modelId;
  std::optional<QString> id;
  std::optional<bool> installed;
  std::optional<QString> downloadState;
  std::optional<double> progress;          // finite
  std::optional<double> remainingSeconds;  // finite
  std::optional<QString> errorCode;
  std::optional<QString> errorMessage;
};

// A language pair of "translation.pairsRequested"; missing names read as empty.
struct TranslationPairEntry {
  QString source;
  QString target;
  bool installed = false;
  bool available = false;
};

// A quality profile of "translation.profilesRequested".
struct TranslationProfileEntry {
  std::optional<QString> code;
  bool installed = false;
};

// One "translation.statusChanged": the whole list of models, or the change of one.
struct TranslationModelStatusUpdate {
  std::optional<std::vector<TranslationModelStatusEntry>> models;
  TranslationModelStatusEntry change;
  // Names neither a model list nor a download state: the window asks for the whole status again.
  bool asksForRefresh = false;
};

// A provider's model the translation picker may offer.
struct TranslationCloudModelRow {
  std::optional<QString> id;
  std::optional<QString> name;
  std::optional<bool> supportsTranslation;  // none: its capabilities tell
  QStringList capabilities;
  bool operator==(const TranslationCloudModelRow&) const = default;
};

// A configured cloud provider as the translation picker lists it.
struct TranslationCloudProviderRow {
  std::optional<QString> providerId;
  std::optional<QString> providerName;
  std::optional<QString> presetId;
  std::optional<QString> region;
  bool credentialReady = false;
  QStringList capabilities;
  std::vector<TranslationCloudModelRow> models;
};

}  // namespace app
