#include "app/core/ai/catalog/configured_ai_catalog_codec.h"

#include "app/core/ai/catalog/cloud_catalog_codec.h"
#include "app/core/ai/catalog/cloud_provider_catalog.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

namespace {

QString nameOr(const Json& object, const QString& id) {
  const Json* name = common::memberOf(object, "name");
  return name && !name->is_null() ? catalogText(name) : id;
}

}  // namespace

ConfiguredAiApiFormat parseConfiguredAiApiFormat(const Json* value) {
  if (value && value->is_string()) {
    const std::string& s = value->get_ref<const std::string&>();
    if (s == "responses" || s == "openai-responses") return ConfiguredAiApiFormat::responses;
    if (s == "anthropic-messages") return ConfiguredAiApiFormat::anthropicMessages;
  }
  return ConfiguredAiApiFormat::chatCompletions;
}

std::int64_t positiveInt(const Json* value, std::int64_t fallback) { return catalogPositiveInt(value).value_or(fallback); }

QStringList stringList(const Json* value) {
  QStringList out;
  if (value && value->is_array()) {
    for (const Json& entry : *value) {
      const QString text = catalogText(&entry);
      if (!text.isEmpty()) out << text;
    }
  }
  if (out.isEmpty()) out << QStringLiteral("文本");
  return out;
}

Json textListJson(const QStringList& list) {
  Json out = Json::array();
  for (const QString& s : list) out.push_back(s.toStdString());
  return out;
}

ConfiguredAiModel configuredAiModelFromJson(const Json& object, CloudCapabilities blockedApplication, AiModelCapabilities blockedAi) {
  ConfiguredAiModel m;
  m.inputTypes = stringList(common::memberOf(object, "input_types"));
  CloudModelCapabilitySet fallback{CloudModelCapability::textInput, CloudModelCapability::aiChat};
  for (const QString& type : m.inputTypes)
    if (looksLikeImage(type)) fallback.insert(CloudModelCapability::imageInput);
  const Json* caps = common::memberOf(object, "capabilities");
  m.capabilities = normalizeCloudModelCapabilities(cloudModelCapabilitiesFromJson(caps ? *caps : Json(), fallback), m.inputTypes);
  m.id = catalogText(common::memberOf(object, "id"));
  m.name = nameOr(object, m.id);
  m.contextWindow = positiveInt(common::memberOf(object, "context_window"), 1000000);
  m.maxOutputTokens = positiveInt(common::memberOf(object, "max_output_tokens"), 128000);
  m.outputTypes = stringList(common::memberOf(object, "output_types"));
  const Json* enabled = common::memberOf(object, "enabled");
  m.enabled = !(enabled && enabled->is_boolean() && !enabled->get<bool>());
  if (const Json* v = common::memberOf(object, "application_capabilities"))
    m.storedApplicationCapabilities = cloudCapabilitiesFromJson(*v);
  if (const Json* v = common::memberOf(object, "ai_capabilities")) m.storedAiCapabilities = aiModelCapabilitiesFromJson(*v);
  m.blockedApplicationCapabilities = std::move(blockedApplication);
  m.blockedAiCapabilities = std::move(blockedAi);
  return m;
}

Json configuredAiModelToJson(const ConfiguredAiModel& model) {
  Json out = Json::object();
  out["id"] = model.id.toStdString();
  out["name"] = model.name.toStdString();
  out["context_window"] = model.contextWindow;
  out["max_output_tokens"] = model.maxOutputTokens;
  out["input_types"] = textListJson(model.inputTypes);
  out["output_types"] = textListJson(model.outputTypes);
  out["enabled"] = model.enabled;
  out["capabilities"] = cloudCapabilityNames(model.capabilities);
  out["application_capabilities"] = cloudCapabilityNames(model.applicationCapabilities());
  out["ai_capabilities"] = cloudCapabilityNames(model.aiCapabilities());
  return out;
}

std::vector<ConfiguredAiModel> configuredModels(const Json& provider, const QString& defaultModelId,
                                                const CloudProviderPreset& preset) {
  std::vector<ConfiguredAiModel> models;
  const Json* list = common::memberOf(provider, "models");
  if (list && list->is_array()) {
    for (const Json& entry : *list) {
      if (!entry.is_object()) continue;
      const CloudModelDescriptor* descriptor = preset.bundledModel(catalogText(common::memberOf(entry, "id")));
      ConfiguredAiModel m = configuredAiModelFromJson(
          entry, descriptor ? descriptor->blockedApplicationCapabilities.value_or(CloudCapabilities{}) : CloudCapabilities{},
          descriptor ? descriptor->blockedAiCapabilities.value_or(AiModelCapabilities{}) : AiModelCapabilities{});
      m = applyOfficialModelCapabilities(m, descriptor);
      if (m.id.isEmpty() || isLegacyCloudModelId(m.id)) continue;
      models.push_back(std::move(m));
    }
  }
  if (!models.empty() || defaultModelId.isEmpty() || isLegacyCloudModelId(defaultModelId)) return models;
  ConfiguredAiModel m;
  m.id = defaultModelId;
  m.name = defaultModelId;
  m.capabilities = {CloudModelCapability::textInput, CloudModelCapability::aiChat};
  if (const CloudModelDescriptor* descriptor = preset.bundledModel(defaultModelId)) {
    m.storedApplicationCapabilities = descriptor->applicationCapabilities();
    m.storedAiCapabilities = descriptor->aiCapabilities();
    m.blockedApplicationCapabilities = descriptor->blockedApplicationCapabilities.value_or(CloudCapabilities{});
    m.blockedAiCapabilities = descriptor->blockedAiCapabilities.value_or(AiModelCapabilities{});
  }
  models.push_back(std::move(m));
  return models;
}

ConfiguredAiProvider configuredAiProviderFromJson(const Json& object) {
  ConfiguredAiProvider p = configuredAiProviderRecordFromJson(object);
  p.models = configuredModels(object, p.defaultModelId, CloudProviderCatalog::forId(p.presetId));
  return p;
}

ConfiguredAiProvider configuredAiProviderRecordFromJson(const Json& object) {
  ConfiguredAiProvider p;
  p.defaultModelId = catalogText(common::memberOf(object, "model"));
  const Json* presetValue = common::memberOf(object, "preset_id");
  p.presetId = presetIdFromJson(presetValue ? *presetValue : Json());
  const CloudProviderPreset& preset = CloudProviderCatalog::forId(p.presetId);
  const QString region = catalogText(common::memberOf(object, "region_id"));
  p.regionId = region.isEmpty() ? preset.region : region;
  p.id = catalogText(common::memberOf(object, "id"));
  p.name = nameOr(object, p.id);
  p.baseUrl = catalogText(common::memberOf(object, "base_url"));
  p.apiFormat = parseConfiguredAiApiFormat(common::memberOf(object, "api_format"));
  p.timeoutSeconds = positiveInt(common::memberOf(object, "timeout_seconds"), 60);
  const Json* enabled = common::memberOf(object, "enabled");
  p.enabled = !(enabled && enabled->is_boolean() && !enabled->get<bool>());
  const Json* hasKey = common::memberOf(object, "has_key");
  p.hasKey = hasKey && hasKey->is_boolean() && hasKey->get<bool>();
  if (p.presetId == QLatin1String(kCustomAiPresetId)) {
    const Json* caps = common::memberOf(object, "capabilities");
    p.capabilities = cloudCapabilitiesFromJson(caps ? *caps : Json(), preset.capabilities);
  } else {
    p.capabilities = preset.capabilities;
  }
  const Json* kind = common::memberOf(object, "credential_kind");
  p.credentialKind = kind ? parseCloudCredentialKind(*kind) : preset.credentialKind;
  const Json* ready = common::memberOf(object, "credential_ready");
  p.credentialReady = (ready && ready->is_boolean() && ready->get<bool>()) || p.hasKey;
  return p;
}

Json storedProviderJson(const StoredProviderRecord& record, const Json& middle) {
  Json out = Json::object();
  out["id"] = record.id.toStdString();
  out["name"] = record.name.toStdString();
  out["base_url"] = record.baseUrl.toStdString();
  out["api_format"] = wireName(record.apiFormat).toStdString();
  out["model"] = record.model.toStdString();
  for (const auto& [key, value] : middle.items()) out[key] = value;
  out["preset_id"] = record.presetId.toStdString();
  out["region_id"] = record.regionId.toStdString();
  out["capabilities"] = cloudCapabilityNames(record.capabilities);
  out["credential_kind"] = wireName(record.credentialKind).toStdString();
  out["credential_ready"] = record.credentialReady;
  return out;
}

Json configuredAiProviderToJson(const ConfiguredAiProvider& provider) {
  Json models = Json::array();
  for (const ConfiguredAiModel& m : provider.models) models.push_back(configuredAiModelToJson(m));
  return storedProviderJson(storedProviderRecord(provider, provider.defaultModelId),
                            Json{{"models", std::move(models)},
                                 {"timeout_seconds", provider.timeoutSeconds},
                                 {"enabled", provider.enabled},
                                 {"has_key", provider.hasKey}});
}

ConfiguredAiCatalog configuredAiCatalogFromJson(const Json& object) {
  ConfiguredAiCatalog catalog;
  const Json* list = common::memberOf(object, "providers");
  if (list && list->is_array())
    for (const Json& entry : *list)
      if (entry.is_object()) catalog.providers.push_back(configuredAiProviderFromJson(entry));
  const Json* active = common::memberOf(object, "active_provider_id");
  if (active && active->is_string()) catalog.activeProviderId = QString::fromStdString(active->get<std::string>());
  return catalog;
}

Json configuredAiCatalogToJson(const ConfiguredAiCatalog& catalog) {
  Json out = Json::object();
  Json list = Json::array();
  for (const ConfiguredAiProvider& p : catalog.providers) list.push_back(configuredAiProviderToJson(p));
  out["providers"] = std::move(list);
  out["active_provider_id"] = catalog.activeProviderId.toStdString();
  return out;
}

}  // namespace app
