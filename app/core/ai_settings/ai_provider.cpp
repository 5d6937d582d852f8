#include "app/core/ai_settings/ai_provider.h"

#include "app/core/ai_catalog/catalog_json.h"
#include "app/core/ai_catalog/cloud_provider_catalog.h"
#include "app/core/ai_catalog/configured_ai_catalog.h"

namespace app {

using common::Json;

QString aiApiFormatLabel(AiApiFormat format) {
  switch (format) {
    case AiApiFormat::chatCompletions: return QStringLiteral("Chat Completions");
    case AiApiFormat::responses: return QStringLiteral("OpenAI Responses");
    case AiApiFormat::anthropicMessages: return QStringLiteral("Anthropic Messages");
  }
  return {};
}

AiProvider AiProvider::fromJson(const Json& object) {
  AiProvider p;
  const Json* presetValue = catalogMember(object, "preset_id");
  p.presetId = CloudProviderCatalog::normalizePresetId(presetValue ? *presetValue : Json());
  const CloudProviderPreset& preset = CloudProviderCatalog::forId(p.presetId);

  p.id = catalogText(object, "id");
  const Json* name = catalogMember(object, "name");
  p.name = name && !name->is_null() ? catalogText(name) : p.id;
  if (p.name.isEmpty() && !name && !catalogMember(object, "id")) p.name = QStringLiteral("供应商");
  p.baseUrl = catalogText(object, "base_url");
  const Json* format = catalogMember(object, "api_format");
  if (format && !format->is_string())
    throw AiProviderFormatError("provider \"" + p.id.toStdString() + "\": api_format is not text");
  p.apiFormat = parseConfiguredAiApiFormat(format);
  p.model = catalogText(object, "model");
  const Json* enabled = catalogMember(object, "enabled");
  p.enabled = !(enabled && enabled->is_boolean() && !enabled->get<bool>());
  p.timeoutSeconds = positiveInt(catalogMember(object, "timeout_seconds"), 60);
  if (const Json* list = catalogMember(object, "models"); list && list->is_array()) {
    for (const Json& entry : *list) {
      if (!entry.is_object()) continue;
      AiModel m = AiModel::fromJson(entry);
      if (m.id.isEmpty() || isLegacyCloudModelId(m.id)) continue;
      p.models.push_back(std::move(m));
    }
  }
  const QString region = catalogText(object, "region_id");
  p.regionId = region.isEmpty() ? preset.region : region;
  if (p.presetId == QLatin1String(kCustomAiPresetId)) {
    const Json* caps = catalogMember(object, "capabilities");
    p.capabilities = cloudCapabilitiesFromJson(caps ? *caps : Json(), preset.capabilities);
  } else {
    p.capabilities = preset.capabilities;
  }
  const Json* kind = catalogMember(object, "credential_kind");
  p.credentialKind = kind ? parseCloudCredentialKind(*kind) : preset.credentialKind;
  const Json* hasKey = catalogMember(object, "has_key");
  p.hasKey = hasKey && hasKey->is_boolean() && hasKey->get<bool>();
  const Json* ready = catalogMember(object, "credential_ready");
  p.credentialReady = (ready && ready->is_boolean() && ready->get<bool>()) || p.hasKey;
  return p;
}

Json AiProvider::toJson() const {
  Json out = Json::object();
  out["id"] = id.toStdString();
  out["name"] = name.toStdString();
  out["base_url"] = baseUrl.toStdString();
  out["api_format"] = wireName(apiFormat).toStdString();
  out["model"] = model.toStdString();
  out["enabled"] = enabled;
  out["timeout_seconds"] = timeoutSeconds;
  Json list = Json::array();
  for (const AiModel& m : models) list.push_back(m.toJson());
  out["models"] = std::move(list);
  out["preset_id"] = presetId.toStdString();
  out["region_id"] = regionId.toStdString();
  out["capabilities"] = cloudCapabilityNames(capabilities);
  out["credential_kind"] = wireName(credentialKind).toStdString();
  out["credential_ready"] = credentialReady;
  return out;
}

}  // namespace app
