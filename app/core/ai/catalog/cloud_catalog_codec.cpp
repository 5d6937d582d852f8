#include "app/core/ai/catalog/cloud_catalog_codec.h"

#include <cmath>
#include <string>

#include "app/core/ai/catalog/cloud_provider_catalog.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

namespace {

template <typename E>
std::optional<E> fromText(std::optional<E> (*byName)(const QString&), const Json& value) {
  if (!value.is_string()) return std::nullopt;
  return byName(QString::fromStdString(value.get<std::string>()).trimmed());
}

template <typename E>
CapabilitySet<E> setFromJson(std::optional<E> (*byName)(const QString&), const Json& value, const CapabilitySet<E>& fallback) {
  if (!value.is_array()) return fallback;
  CapabilitySet<E> set;
  for (const Json& entry : value)
    if (const auto parsed = fromText(byName, entry)) set.insert(*parsed);
  return set;
}

QString isoUtc(const QDateTime& time) { return time.toUTC().toString(Qt::ISODateWithMs); }

std::optional<QDateTime> parseTime(const Json* value) {
  if (!value || !value->is_string()) return std::nullopt;
  const QString text = QString::fromStdString(value->get<std::string>()).trimmed();
  QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!time.isValid()) time = QDateTime::fromString(text, Qt::ISODate);
  if (!time.isValid()) return std::nullopt;
  return time.toUTC();
}

Json credentialFieldJson(const CloudCredentialField& field) {
  Json out = Json::object();
  out["id"] = field.id.toStdString();
  out["label"] = field.label.toStdString();
  out["secret"] = field.secret;
  out["required"] = field.required;
  return out;
}

}  // namespace

QString catalogText(const Json* value) {
  if (!value || value->is_null()) return {};
  if (value->is_string()) return QString::fromStdString(value->get<std::string>()).trimmed();
  if (value->is_number_integer() || value->is_boolean()) return QString::fromStdString(value->dump());
  if (value->is_number_float()) {
    const double d = value->get<double>();
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) return QString::number(static_cast<qint64>(d));
    return QString::number(d, 'g', 17);
  }
  return QString::fromStdString(value->dump()).trimmed();
}

std::optional<std::int64_t> catalogPositiveInt(const Json* value) {
  if (!value) return std::nullopt;
  std::optional<std::int64_t> parsed;
  if (value->is_number_integer()) {
    if (value->is_number_unsigned() && value->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
      return std::nullopt;
    parsed = value->get<std::int64_t>();
  } else if (value->is_number_float()) {
    const double d = value->get<double>();
    if (!std::isfinite(d) || std::fabs(d) > 9.0e18) return std::nullopt;
    parsed = static_cast<std::int64_t>(std::trunc(d));
  } else if (value->is_string()) {
    bool ok = false;
    const qlonglong n = QString::fromStdString(value->get<std::string>()).trimmed().toLongLong(&ok);
    if (ok) parsed = n;
  }
  if (!parsed || *parsed < 1) return std::nullopt;
  return parsed;
}

std::optional<CloudCapability> tryParseCloudCapability(const Json& value) { return fromText(cloudCapabilityFromName, value); }
std::optional<CloudModelCapability> tryParseCloudModelCapability(const Json& value) {
  return fromText(cloudModelCapabilityFromName, value);
}
std::optional<AiModelCapability> tryParseAiModelCapability(const Json& value) {
  return fromText(aiModelCapabilityFromName, value);
}

CloudCapabilities cloudCapabilitiesFromJson(const Json& value, const CloudCapabilities& fallback) {
  return setFromJson(cloudCapabilityFromName, value, fallback);
}

CloudModelCapabilitySet cloudModelCapabilitiesFromJson(const Json& value, const CloudModelCapabilitySet& fallback) {
  return setFromJson(cloudModelCapabilityFromName, value, fallback);
}

AiModelCapabilities aiModelCapabilitiesFromJson(const Json& value) { return setFromJson(aiModelCapabilityFromName, value, {}); }

CloudCredentialKind parseCloudCredentialKind(const Json& value) {
  if (value.is_string() && value.get<std::string>() == "accessKeyPair") return CloudCredentialKind::accessKeyPair;
  return CloudCredentialKind::apiKey;
}

QString presetIdFromJson(const Json& value) {
  return CloudProviderCatalog::normalizePresetId(value.is_string() ? std::optional(QString::fromStdString(value.get<std::string>()))
                                                                   : std::nullopt);
}

CloudModelDescriptor cloudModelDescriptorFromJson(const Json& object) {
  CloudModelDescriptor d;
  d.id = catalogText(common::memberOf(object, "id"));
  d.capabilities = cloudModelCapabilitiesFromJson(common::memberOf(object, "capabilities") ? object.at("capabilities") : Json(),
                                                  {CloudModelCapability::textInput});
  const Json* name = common::memberOf(object, "display_name");
  d.displayName = name && !name->is_null() ? catalogText(name) : d.id;
  if (const Json* url = common::memberOf(object, "official_source_url"); url && url->is_string())
    d.officialSourceUrl = QString::fromStdString(url->get<std::string>()).trimmed();
  d.contextWindow = catalogPositiveInt(common::memberOf(object, "context_window"));
  d.maxOutputTokens = catalogPositiveInt(common::memberOf(object, "max_output_tokens"));
  if (const Json* v = common::memberOf(object, "application_capabilities"))
    d.declaredApplicationCapabilities = cloudCapabilitiesFromJson(*v);
  if (const Json* v = common::memberOf(object, "ai_capabilities")) d.declaredAiCapabilities = aiModelCapabilitiesFromJson(*v);
  if (const Json* v = common::memberOf(object, "blocked_application_capabilities"))
    d.blockedApplicationCapabilities = cloudCapabilitiesFromJson(*v);
  if (const Json* v = common::memberOf(object, "blocked_ai_capabilities"))
    d.blockedAiCapabilities = aiModelCapabilitiesFromJson(*v);
  return d;
}

Json cloudModelDescriptorToJson(const CloudModelDescriptor& d, CloudModelCatalogSource source) {
  Json out = Json::object();
  out["id"] = d.id.toStdString();
  out["display_name"] = d.displayName.toStdString();
  out["capabilities"] = cloudCapabilityNames(d.capabilities);
  out["application_capabilities"] = cloudCapabilityNames(d.applicationCapabilities());
  out["ai_capabilities"] = cloudCapabilityNames(d.aiCapabilities());
  out["blocked_application_capabilities"] = cloudCapabilityNames(d.blockedApplicationCapabilities.value_or(CloudCapabilities{}));
  out["blocked_ai_capabilities"] = cloudCapabilityNames(d.blockedAiCapabilities.value_or(AiModelCapabilities{}));
  out["source"] = capabilityName(source).toStdString();
  if (d.officialSourceUrl) out["official_source_url"] = d.officialSourceUrl->toStdString();
  if (d.contextWindow) out["context_window"] = *d.contextWindow;
  if (d.maxOutputTokens) out["max_output_tokens"] = *d.maxOutputTokens;
  return out;
}

Json cloudProviderPresetToJson(const CloudProviderPreset& preset) {
  Json out = Json::object();
  out["preset_id"] = preset.presetId.toStdString();
  out["display_name"] = preset.displayName.toStdString();
  out["region"] = preset.region.toStdString();
  out["base_url"] = preset.baseUrl.toStdString();
  out["api_format"] = wireName(preset.apiFormat).toStdString();
  out["credential_kind"] = wireName(preset.credentialKind).toStdString();
  Json fields = Json::array();
  for (const CloudCredentialField& field : preset.credentialFields) fields.push_back(credentialFieldJson(field));
  out["credential_fields"] = std::move(fields);
  out["capabilities"] = cloudCapabilityNames(preset.capabilities);
  out["create_key_url"] = preset.createKeyUrl.toStdString();
  out["billing_url"] = preset.billingUrl.toStdString();
  out["documentation_url"] = preset.documentationUrl.toStdString();
  out["model_discovery_mode"] = wireName(preset.modelDiscoveryMode).toStdString();
  Json models = Json::array();
  for (const CloudModelDescriptor& model : preset.bundledModels) models.push_back(cloudModelDescriptorToJson(model, CloudModelCatalogSource::bundled));
  out["bundled_models"] = std::move(models);
  out["market"] = wireName(preset.market).toStdString();
  if (!preset.serviceBaseUrls.empty()) {
    Json urls = Json::object();
    for (const auto& [service, url] : preset.serviceBaseUrls) urls[service.toStdString()] = url.toStdString();
    out["service_base_urls"] = std::move(urls);
  }
  return out;
}

std::optional<CloudModelCatalogCache> cloudModelCatalogCacheFromJson(const Json& value) {
  const std::optional<QDateTime> fetched = parseTime(common::memberOf(value, "fetched_at"));
  const std::optional<QDateTime> expires = parseTime(common::memberOf(value, "expires_at"));
  const Json* models = common::memberOf(value, "models");
  if (!fetched || !expires || !models || !models->is_array()) return std::nullopt;
  CloudModelCatalogCache cache;
  cache.version = catalogPositiveInt(common::memberOf(value, "version")).value_or(CloudModelCatalogCache::kVersion);
  cache.fetchedAt = *fetched;
  cache.expiresAt = *expires;
  for (const Json& entry : *models)
    if (entry.is_object()) cache.models.push_back(cloudModelDescriptorFromJson(entry));
  return cache;
}

Json cloudModelCatalogCacheToJson(const CloudModelCatalogCache& cache) {
  Json out = Json::object();
  out["version"] = cache.version;
  out["fetched_at"] = isoUtc(cache.fetchedAt).toStdString();
  out["expires_at"] = isoUtc(cache.expiresAt).toStdString();
  Json list = Json::array();
  for (const CloudModelDescriptor& model : cache.models) list.push_back(cloudModelDescriptorToJson(model, CloudModelCatalogSource::remote));
  out["models"] = std::move(list);
  return out;
}

}  // namespace app
