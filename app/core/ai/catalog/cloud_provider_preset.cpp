#include "app/core/ai/catalog/cloud_provider_preset.h"

namespace app {

using common::Json;

QString wireName(CloudProviderMarket value) {
  switch (value) {
    case CloudProviderMarket::domestic: return QStringLiteral("domestic");
    case CloudProviderMarket::international: return QStringLiteral("international");
    case CloudProviderMarket::gateway: return QStringLiteral("gateway");
  }
  return {};
}

QString wireName(CloudApiFormat value) {
  switch (value) {
    case CloudApiFormat::openAiChatCompletions: return QStringLiteral("openai-chat-completions");
    case CloudApiFormat::openAiResponses: return QStringLiteral("openai-responses");
    case CloudApiFormat::anthropicMessages: return QStringLiteral("anthropic-messages");
    case CloudApiFormat::tencentCloudApi: return QStringLiteral("tencent-cloud-api");
  }
  return {};
}

QString wireName(CloudCredentialKind value) {
  return value == CloudCredentialKind::accessKeyPair ? QStringLiteral("accessKeyPair") : QStringLiteral("apiKey");
}

QString wireName(CloudModelDiscoveryMode value) {
  switch (value) {
    case CloudModelDiscoveryMode::remote: return QStringLiteral("remote");
    case CloudModelDiscoveryMode::bundled: return QStringLiteral("bundled");
    case CloudModelDiscoveryMode::manual: return QStringLiteral("manual");
  }
  return {};
}

CloudCredentialKind parseCloudCredentialKind(const Json& value) {
  if (value.is_string() && value.get<std::string>() == "accessKeyPair") return CloudCredentialKind::accessKeyPair;
  return CloudCredentialKind::apiKey;
}

Json CloudCredentialField::toJson() const {
  Json out = Json::object();
  out["id"] = id.toStdString();
  out["label"] = label.toStdString();
  out["secret"] = secret;
  out["required"] = required;
  return out;
}

const CloudModelDescriptor* CloudProviderPreset::bundledModel(const QString& modelId) const {
  for (const CloudModelDescriptor& model : bundledModels)
    if (model.id == modelId) return &model;
  return nullptr;
}

Json CloudProviderPreset::toJson() const {
  Json out = Json::object();
  out["preset_id"] = presetId.toStdString();
  out["display_name"] = displayName.toStdString();
  out["region"] = region.toStdString();
  out["base_url"] = baseUrl.toStdString();
  out["api_format"] = wireName(apiFormat).toStdString();
  out["credential_kind"] = wireName(credentialKind).toStdString();
  Json fields = Json::array();
  for (const CloudCredentialField& field : credentialFields) fields.push_back(field.toJson());
  out["credential_fields"] = std::move(fields);
  out["capabilities"] = cloudCapabilityNames(capabilities);
  out["create_key_url"] = createKeyUrl.toStdString();
  out["billing_url"] = billingUrl.toStdString();
  out["documentation_url"] = documentationUrl.toStdString();
  out["model_discovery_mode"] = wireName(modelDiscoveryMode).toStdString();
  Json models = Json::array();
  for (const CloudModelDescriptor& model : bundledModels) models.push_back(model.toJson(CloudModelCatalogSource::bundled));
  out["bundled_models"] = std::move(models);
  out["market"] = wireName(market).toStdString();
  if (!serviceBaseUrls.empty()) {
    Json urls = Json::object();
    for (const auto& [service, url] : serviceBaseUrls) urls[service.toStdString()] = url.toStdString();
    out["service_base_urls"] = std::move(urls);
  }
  return out;
}

}  // namespace app
