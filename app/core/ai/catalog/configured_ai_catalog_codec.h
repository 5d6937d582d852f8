#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

#include "app/core/ai/catalog/configured_ai_catalog.h"
#include "common/json.h"

namespace app {

// The JSON forms of the configured catalog: the entries of "settings.aiProviders" and the
// catalog map the main window hands to other windows. Readers never fail: what cannot be read
// takes its default.

// "openai-responses" also reads as responses; every other value as chat completions.
ConfiguredAiApiFormat parseConfiguredAiApiFormat(const common::Json* value);
std::int64_t positiveInt(const common::Json* value, std::int64_t fallback);
// The non-blank texts of a list; "文本" alone when there are none.
QStringList stringList(const common::Json* value);
common::Json textListJson(const QStringList& list);

// `blocked*` come from the preset's built-in model of the same id, never from JSON.
ConfiguredAiModel configuredAiModelFromJson(const common::Json& object, CloudCapabilities blockedApplication = {},
                                            AiModelCapabilities blockedAi = {});
common::Json configuredAiModelToJson(const ConfiguredAiModel& model);
// The readable models of a stored provider; with none, its default model alone.
std::vector<ConfiguredAiModel> configuredModels(const common::Json& provider, const QString& defaultModelId,
                                                const CloudProviderPreset& preset);

// The entries of a stored provider record that the catalog and the settings write alike.
struct StoredProviderRecord {
  QString id;
  QString name;
  QString baseUrl;
  ConfiguredAiApiFormat apiFormat = ConfiguredAiApiFormat::chatCompletions;
  QString model;
  QString presetId;
  QString regionId;
  CloudCapabilities capabilities;
  CloudCredentialKind credentialKind = CloudCredentialKind::apiKey;
  bool credentialReady = false;
};
// The common entries of either provider type, the catalog's or the settings', with `model` its
// default model.
template <class Provider>
StoredProviderRecord storedProviderRecord(const Provider& p, QString model) {
  return {p.id,       p.name,     p.baseUrl,      p.apiFormat,      std::move(model),
          p.presetId, p.regionId, p.capabilities, p.credentialKind, p.credentialReady};
}
// "id", "name", "base_url", "api_format" and "model", then the entries of `middle` in their order,
// then "preset_id", "region_id", "capabilities", "credential_kind" and "credential_ready": the two
// writers differ only in between.
common::Json storedProviderJson(const StoredProviderRecord& record, const common::Json& middle);

ConfiguredAiProvider configuredAiProviderFromJson(const common::Json& object);
// The stored record's own fields, without its models: what every reader of
// "settings.aiProviders" takes the same way.
ConfiguredAiProvider configuredAiProviderRecordFromJson(const common::Json& object);
common::Json configuredAiProviderToJson(const ConfiguredAiProvider& provider);

ConfiguredAiCatalog configuredAiCatalogFromJson(const common::Json& object);
common::Json configuredAiCatalogToJson(const ConfiguredAiCatalog& catalog);

}  // namespace app
