#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "app/core/ai/catalog/cloud_capability.h"
#include "app/core/ai/catalog/cloud_model_descriptor.h"
#include "app/core/ai/catalog/cloud_provider_preset.h"
#include "app/core/ai/gateway/ai_provider_target.h"

namespace app {

// The gateway's own enumeration: the catalog stores what the gateway posts in.
using ai::ConfiguredAiApiFormat;
QString wireName(ConfiguredAiApiFormat value);

struct ConfiguredAiModel {
  QString id;
  QString name;
  std::int64_t contextWindow = 1000000;
  std::int64_t maxOutputTokens = 128000;
  QStringList inputTypes{QStringLiteral("文本")};
  QStringList outputTypes{QStringLiteral("文本")};
  bool enabled = true;
  CloudModelCapabilitySet capabilities;
  std::optional<CloudCapabilities> storedApplicationCapabilities;
  std::optional<AiModelCapabilities> storedAiCapabilities;
  // From the preset's built-in model of the same id, never from JSON.
  CloudCapabilities blockedApplicationCapabilities;
  AiModelCapabilities blockedAiCapabilities;

  CloudCapabilities applicationCapabilities() const;
  AiModelCapabilities aiCapabilities() const;
  bool supportsTextChat() const;
  bool supportsImageChat() const;
  bool supportsToolCalling() const;
  bool supportsTranslation() const;
  bool supportsOcr() const;
};

struct ConfiguredAiProvider {
  QString id;
  QString name;
  QString baseUrl;
  ConfiguredAiApiFormat apiFormat = ConfiguredAiApiFormat::chatCompletions;
  QString defaultModelId;
  std::vector<ConfiguredAiModel> models;
  std::int64_t timeoutSeconds = 60;
  bool enabled = true;
  bool hasKey = false;
  QString presetId = QStringLiteral("custom-ai");
  QString regionId;
  CloudCapabilities capabilities;
  CloudCredentialKind credentialKind = CloudCredentialKind::apiKey;
  bool credentialReady = false;

  // The first enabled model with this id, or nullptr.
  const ConfiguredAiModel* modelById(const QString& modelId) const;
};

// The configured providers and the active one, as the settings pages set them up.
struct ConfiguredAiCatalog {
  std::vector<ConfiguredAiProvider> providers;
  QString activeProviderId;

  // The first provider with this id, or nullptr.
  const ConfiguredAiProvider* providerById(const QString& providerId) const;
};

bool looksLikeImage(const QString& text);
ConfiguredAiModel applyOfficialModelCapabilities(const ConfiguredAiModel& model, const CloudModelDescriptor* descriptor);

}  // namespace app
