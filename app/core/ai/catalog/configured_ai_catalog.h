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
#include "common/json.h"

namespace app {

// The gateway's own enumeration: the catalog stores what the gateway posts in.
using ai::ConfiguredAiApiFormat;
QString wireName(ConfiguredAiApiFormat value);
// "openai-responses" also reads as responses; every other value as chat completions.
ConfiguredAiApiFormat parseConfiguredAiApiFormat(const common::Json* value);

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

  static ConfiguredAiModel fromJson(const common::Json& object, CloudCapabilities blockedApplication = {},
                                    AiModelCapabilities blockedAi = {});
  common::Json toJson() const;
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

  static ConfiguredAiProvider fromJson(const common::Json& object);
  // The stored record's own fields, without its models: what every reader of
  // "settings.aiProviders" takes the same way.
  static ConfiguredAiProvider recordFromJson(const common::Json& object);
  common::Json toJson() const;
};

// The configured providers and the active one, as the settings pages set them up.
struct ConfiguredAiCatalog {
  std::vector<ConfiguredAiProvider> providers;
  QString activeProviderId;

  // The first provider with this id, or nullptr.
  const ConfiguredAiProvider* providerById(const QString& providerId) const;

  static ConfiguredAiCatalog fromJson(const common::Json& object);
  common::Json toJson() const;
};

std::int64_t positiveInt(const common::Json* value, std::int64_t fallback);
QStringList stringList(const common::Json* value);
bool looksLikeImage(const QString& text);
std::vector<ConfiguredAiModel> configuredModels(const common::Json& provider, const QString& defaultModelId,
                                                const CloudProviderPreset& preset);
ConfiguredAiModel applyOfficialModelCapabilities(const ConfiguredAiModel& model, const CloudModelDescriptor* descriptor);

}  // namespace app
