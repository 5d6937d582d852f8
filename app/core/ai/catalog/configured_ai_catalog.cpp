#include "app/core/ai/catalog/configured_ai_catalog.h"

#include "app/core/ai/catalog/catalog_json.h"
#include "app/core/ai/catalog/cloud_provider_catalog.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

namespace {

Json stringsJson(const QStringList& list) {
  Json out = Json::array();
  for (const QString& s : list) out.push_back(s.toStdString());
  return out;
}

QString nameOr(const Json& object, const QString& id) {
  const Json* name = common::memberOf(object, "name");
  return name && !name->is_null() ? catalogText(name) : id;
}

bool declaresImageType(const QStringList& types) {
  for (const QString& type : types) {
    if (type.trimmed().toLower() == QLatin1String("image") || type == QStringLiteral("图片")) return true;
  }
  return false;
}

}  // namespace

QString wireName(ConfiguredAiApiFormat value) {
  switch (value) {
    case ConfiguredAiApiFormat::chatCompletions: return QStringLiteral("chat-completions");
    case ConfiguredAiApiFormat::responses: return QStringLiteral("responses");
    case ConfiguredAiApiFormat::anthropicMessages: return QStringLiteral("anthropic-messages");
  }
  return {};
}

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

bool looksLikeImage(const QString& text) {
  return text.toLower().contains(QLatin1String("image")) || text.contains(QStringLiteral("图片"));
}

CloudCapabilities ConfiguredAiModel::applicationCapabilities() const {
  return storedApplicationCapabilities ? *storedApplicationCapabilities : legacyApplications(capabilities);
}

AiModelCapabilities ConfiguredAiModel::aiCapabilities() const {
  return storedAiCapabilities ? *storedAiCapabilities : legacyAiCapabilities(capabilities);
}

bool ConfiguredAiModel::supportsTextChat() const {
  return enabled && applicationCapabilities().contains(CloudCapability::aiChat) &&
         aiCapabilities().contains(AiModelCapability::textInput);
}

bool ConfiguredAiModel::supportsImageChat() const {
  if (!supportsTextChat() || blockedAiCapabilities.contains(AiModelCapability::imageInput)) return false;
  return aiCapabilities().contains(AiModelCapability::imageInput) || capabilities.contains(CloudModelCapability::imageInput) ||
         declaresImageType(inputTypes);
}

bool ConfiguredAiModel::supportsToolCalling() const {
  return enabled && applicationCapabilities().contains(CloudCapability::aiChat) &&
         aiCapabilities().contains(AiModelCapability::toolCalling) &&
         !blockedAiCapabilities.contains(AiModelCapability::toolCalling);
}

bool ConfiguredAiModel::supportsTranslation() const {
  return enabled && applicationCapabilities().contains(CloudCapability::translation);
}

bool ConfiguredAiModel::supportsOcr() const {
  if (!enabled || blockedApplicationCapabilities.contains(CloudCapability::ocr) ||
      blockedAiCapabilities.contains(AiModelCapability::imageInput) || !applicationCapabilities().contains(CloudCapability::ocr))
    return false;
  if (capabilities.contains(CloudModelCapability::imageInput) || aiCapabilities().contains(AiModelCapability::imageInput))
    return true;
  for (const QString& type : inputTypes)
    if (looksLikeImage(type)) return true;
  return false;
}

ConfiguredAiModel ConfiguredAiModel::fromJson(const Json& object, CloudCapabilities blockedApplication,
                                              AiModelCapabilities blockedAi) {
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

Json ConfiguredAiModel::toJson() const {
  Json out = Json::object();
  out["id"] = id.toStdString();
  out["name"] = name.toStdString();
  out["context_window"] = contextWindow;
  out["max_output_tokens"] = maxOutputTokens;
  out["input_types"] = stringsJson(inputTypes);
  out["output_types"] = stringsJson(outputTypes);
  out["enabled"] = enabled;
  out["capabilities"] = cloudCapabilityNames(capabilities);
  out["application_capabilities"] = cloudCapabilityNames(applicationCapabilities());
  out["ai_capabilities"] = cloudCapabilityNames(aiCapabilities());
  return out;
}

ConfiguredAiModel applyOfficialModelCapabilities(const ConfiguredAiModel& model, const CloudModelDescriptor* descriptor) {
  if (!descriptor || !descriptor->aiCapabilities().contains(AiModelCapability::toolCalling)) return model;
  if (model.aiCapabilities().contains(AiModelCapability::toolCalling)) return model;
  ConfiguredAiModel copy = model;
  copy.storedApplicationCapabilities = model.applicationCapabilities();
  AiModelCapabilities ai = model.aiCapabilities();
  ai.insert(AiModelCapability::toolCalling);
  copy.storedAiCapabilities = std::move(ai);
  return copy;
}

std::vector<ConfiguredAiModel> configuredModels(const Json& provider, const QString& defaultModelId,
                                                const CloudProviderPreset& preset) {
  std::vector<ConfiguredAiModel> models;
  const Json* list = common::memberOf(provider, "models");
  if (list && list->is_array()) {
    for (const Json& entry : *list) {
      if (!entry.is_object()) continue;
      const CloudModelDescriptor* descriptor = preset.bundledModel(catalogText(common::memberOf(entry, "id")));
      ConfiguredAiModel m = ConfiguredAiModel::fromJson(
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

const ConfiguredAiModel* ConfiguredAiProvider::modelById(const QString& modelId) const {
  for (const ConfiguredAiModel& m : models)
    if (m.id == modelId && m.enabled) return &m;
  return nullptr;
}

ConfiguredAiProvider ConfiguredAiProvider::fromJson(const Json& object) {
  ConfiguredAiProvider p = recordFromJson(object);
  p.models = configuredModels(object, p.defaultModelId, CloudProviderCatalog::forId(p.presetId));
  return p;
}

ConfiguredAiProvider ConfiguredAiProvider::recordFromJson(const Json& object) {
  ConfiguredAiProvider p;
  p.defaultModelId = catalogText(common::memberOf(object, "model"));
  const Json* presetValue = common::memberOf(object, "preset_id");
  p.presetId = CloudProviderCatalog::normalizePresetId(presetValue ? *presetValue : Json());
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

Json ConfiguredAiProvider::toJson() const {
  Json out = Json::object();
  out["id"] = id.toStdString();
  out["name"] = name.toStdString();
  out["base_url"] = baseUrl.toStdString();
  out["api_format"] = wireName(apiFormat).toStdString();
  out["model"] = defaultModelId.toStdString();
  Json list = Json::array();
  for (const ConfiguredAiModel& m : models) list.push_back(m.toJson());
  out["models"] = std::move(list);
  out["timeout_seconds"] = timeoutSeconds;
  out["enabled"] = enabled;
  out["has_key"] = hasKey;
  out["preset_id"] = presetId.toStdString();
  out["region_id"] = regionId.toStdString();
  out["capabilities"] = cloudCapabilityNames(capabilities);
  out["credential_kind"] = wireName(credentialKind).toStdString();
  out["credential_ready"] = credentialReady;
  return out;
}

const ConfiguredAiProvider* ConfiguredAiCatalog::providerById(const QString& providerId) const {
  for (const ConfiguredAiProvider& p : providers)
    if (p.id == providerId) return &p;
  return nullptr;
}

ConfiguredAiCatalog ConfiguredAiCatalog::fromJson(const Json& object) {
  ConfiguredAiCatalog catalog;
  const Json* list = common::memberOf(object, "providers");
  if (list && list->is_array())
    for (const Json& entry : *list)
      if (entry.is_object()) catalog.providers.push_back(ConfiguredAiProvider::fromJson(entry));
  const Json* active = common::memberOf(object, "active_provider_id");
  if (active && active->is_string()) catalog.activeProviderId = QString::fromStdString(active->get<std::string>());
  return catalog;
}

Json ConfiguredAiCatalog::toJson() const {
  Json out = Json::object();
  Json list = Json::array();
  for (const ConfiguredAiProvider& p : providers) list.push_back(p.toJson());
  out["providers"] = std::move(list);
  out["active_provider_id"] = activeProviderId.toStdString();
  return out;
}

}  // namespace app
