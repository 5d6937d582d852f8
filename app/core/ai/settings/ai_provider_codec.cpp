#include "app/core/ai/settings/ai_provider_codec.h"

#include "app/core/ai/catalog/cloud_catalog_codec.h"
#include "app/core/ai/catalog/configured_ai_catalog_codec.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

AiModel aiModelFromJson(const Json& object) {
  // Read as the gateway's catalog reads a stored model, without the preset's limits.
  const ConfiguredAiModel stored = configuredAiModelFromJson(object);
  AiModel m;
  m.id = stored.id;
  m.name = stored.name;
  m.enabled = stored.enabled;
  m.contextWindow = stored.contextWindow;
  m.maxOutputTokens = stored.maxOutputTokens;
  m.inputTypes = stored.inputTypes;
  m.outputTypes = stored.outputTypes;
  m.storedCapabilities = stored.capabilities;
  m.storedApplicationCapabilities = stored.storedApplicationCapabilities;
  m.storedAiCapabilities = stored.storedAiCapabilities;
  return m;
}

Json aiModelToJson(const AiModel& model) {
  Json out = Json::object();
  out["id"] = model.id.toStdString();
  out["name"] = model.name.toStdString();
  out["enabled"] = model.enabled;
  out["context_window"] = model.contextWindow;
  out["max_output_tokens"] = model.maxOutputTokens;
  out["input_types"] = textListJson(model.inputTypes);
  out["output_types"] = textListJson(model.outputTypes);
  out["capabilities"] = cloudCapabilityNames(model.capabilities());
  out["application_capabilities"] = cloudCapabilityNames(model.applicationCapabilities());
  out["ai_capabilities"] = cloudCapabilityNames(model.aiCapabilities());
  return out;
}

AiProvider aiProviderFromJson(const Json& object) {
  const Json* format = common::memberOf(object, "api_format");
  if (format && !format->is_string())
    throw AiProviderFormatError("provider \"" + catalogText(common::memberOf(object, "id")).toStdString() +
                                "\": api_format is not text");
  // The record's own fields are read as the gateway's catalog reads them; the models are the
  // settings' own, as stored (no preset model is added or limited here).
  const ConfiguredAiProvider record = configuredAiProviderRecordFromJson(object);
  AiProvider p;
  p.id = record.id;
  p.name = record.name;
  if (p.name.isEmpty() && !common::memberOf(object, "name") && !common::memberOf(object, "id"))
    p.name = QStringLiteral("供应商");
  p.baseUrl = record.baseUrl;
  p.apiFormat = record.apiFormat;
  p.model = record.defaultModelId;
  p.enabled = record.enabled;
  p.timeoutSeconds = record.timeoutSeconds;
  p.presetId = record.presetId;
  p.regionId = record.regionId;
  p.capabilities = record.capabilities;
  p.credentialKind = record.credentialKind;
  p.hasKey = record.hasKey;
  p.credentialReady = record.credentialReady;
  if (const Json* list = common::memberOf(object, "models"); list && list->is_array()) {
    for (const Json& entry : *list) {
      if (!entry.is_object()) continue;
      AiModel m = aiModelFromJson(entry);
      if (m.id.isEmpty() || isLegacyCloudModelId(m.id)) continue;
      p.models.push_back(std::move(m));
    }
  }
  return p;
}

Json aiProviderToJson(const AiProvider& provider) {
  Json models = Json::array();
  for (const AiModel& m : provider.models) models.push_back(aiModelToJson(m));
  return storedProviderJson(storedProviderRecord(provider, provider.model),
                            Json{{"enabled", provider.enabled},
                                 {"timeout_seconds", provider.timeoutSeconds},
                                 {"models", std::move(models)}});
}

}  // namespace app
