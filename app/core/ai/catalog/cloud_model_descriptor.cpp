#include "app/core/ai/catalog/cloud_model_descriptor.h"

#include "app/core/ai/catalog/catalog_json.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

CloudCapabilities CloudModelDescriptor::applicationCapabilities() const {
  return declaredApplicationCapabilities ? *declaredApplicationCapabilities : legacyApplications(capabilities);
}

AiModelCapabilities CloudModelDescriptor::aiCapabilities() const {
  return declaredAiCapabilities ? *declaredAiCapabilities : legacyAiCapabilities(capabilities);
}

CloudModelDescriptor CloudModelDescriptor::fromJson(const Json& object) {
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

Json CloudModelDescriptor::toJson(CloudModelCatalogSource source) const {
  Json out = Json::object();
  out["id"] = id.toStdString();
  out["display_name"] = displayName.toStdString();
  out["capabilities"] = cloudCapabilityNames(capabilities);
  out["application_capabilities"] = cloudCapabilityNames(applicationCapabilities());
  out["ai_capabilities"] = cloudCapabilityNames(aiCapabilities());
  out["blocked_application_capabilities"] = cloudCapabilityNames(blockedApplicationCapabilities.value_or(CloudCapabilities{}));
  out["blocked_ai_capabilities"] = cloudCapabilityNames(blockedAiCapabilities.value_or(AiModelCapabilities{}));
  out["source"] = capabilityName(source).toStdString();
  if (officialSourceUrl) out["official_source_url"] = officialSourceUrl->toStdString();
  if (contextWindow) out["context_window"] = *contextWindow;
  if (maxOutputTokens) out["max_output_tokens"] = *maxOutputTokens;
  return out;
}

}  // namespace app
