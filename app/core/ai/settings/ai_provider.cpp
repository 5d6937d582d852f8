#include "app/core/ai/settings/ai_provider.h"

#include "app/core/ai/catalog/catalog_json.h"
#include "app/core/ai/catalog/configured_ai_catalog.h"
#include "common/json_fields.h"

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
  const Json* format = common::memberOf(object, "api_format");
  if (format && !format->is_string())
    throw AiProviderFormatError("provider \"" + catalogText(common::memberOf(object, "id")).toStdString() +
                                "\": api_format is not text");
  // The record's own fields are read as the gateway's catalog reads them; the models are the
  // settings' own, as stored (no preset model is added or limited here).
  const ConfiguredAiProvider record = ConfiguredAiProvider::recordFromJson(object);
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
      AiModel m = AiModel::fromJson(entry);
      if (m.id.isEmpty() || isLegacyCloudModelId(m.id)) continue;
      p.models.push_back(std::move(m));
    }
  }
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
