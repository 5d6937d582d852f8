#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "app/core/translation/messages/translation_status.h"

namespace app {

// One cloud translation of the window.
struct TranslationCloudCall {
  QString modelId;
  QString providerId;
  QString requestId;
  QString source;
  QString target;
  QString text;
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
